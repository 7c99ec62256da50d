#!/usr/bin/env python3
"""Generate Sonvella's design document, resources/design.json.

The document is the node tree every screen of the editor is drawn from: the
main view (the top-level object itself) and, under "additional_states", one
1280 x 720 root frame per further view state.  Everything is laid out here in
code; texts that the design shows as outlines (the tag line, "— or —" and the
back links) are turned into SVG path data from the Inter font with fontTools.

Usage, from the repository root:

    python3 tools/design/generate_design.py [out.json]

Without an argument the document is written to resources/design.json (found
from the script's own location, so the working directory does not matter).  The
output is deterministic: running the script again yields the same bytes, so
the committed file can be compared against a fresh run.

Needs Debian's python3-fonttools and fonts-inter packages.
"""

import json
import os
import subprocess
import sys

try:
    from fontTools.ttLib import TTFont
except ImportError:  # another interpreter ahead of Debian's on PATH
    sys.path.append("/usr/lib/python3/dist-packages")
    from fontTools.ttLib import TTFont
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_OUTPUT = os.path.join(REPO_ROOT, "resources", "design.json")

FONT_FAMILY = "Inter"
FONT_DIRS = ("/usr/share/fonts/opentype/inter", "/usr/share/fonts/truetype/inter")

CANVAS_W = 1280
CANVAS_H = 720

# ---------------------------------------------------------------------------
# Palette


def rgb(r, g, b, a=255):
    return {"r": r, "g": g, "b": b, "a": a}


BACKGROUND = rgb(26, 26, 46)
PANEL = rgb(34, 34, 68)
RAISED = rgb(58, 58, 94)
FIELD = rgb(40, 40, 64)
ACCENT = rgb(68, 136, 255)
RECORD_RED = rgb(204, 68, 68)
SUCCESS = rgb(86, 180, 100)
WARNING = rgb(255, 170, 0)
WHITE = rgb(255, 255, 255)
TEXT_PRIMARY = rgb(240, 240, 240)
TEXT_SECONDARY = rgb(160, 160, 180)
TEXT_LINK = rgb(130, 170, 255)
TEXT_ON_LIGHT = rgb(40, 40, 64)
OUTLINE = rgb(72, 72, 112)
CHECK_ON = rgb(77, 168, 130)
CHECK_PRESSED = rgb(79, 156, 102)

# ---------------------------------------------------------------------------
# Node construction

# Every node is written with its keys in this order; absent keys are skipped.
KEY_ORDER = (
    "name", "type", "x", "y", "w", "h", "cornerRadius", "fill", "stroke",
    "strokeWeight", "characters", "fontFamily", "fontSize", "fontBold",
    "textAlignH", "textAlignV", "interactive", "kind", "controlName", "trigger",
    "next_state", "options", "activeFill", "activeFillToken", "pressedFill",
    "pressedFillToken", "icon", "children",
)


def num(value):
    """Numbers as written to the file: integers stay integers, fractions keep six places."""
    if isinstance(value, bool):
        raise TypeError("boolean where a number is expected")
    if isinstance(value, int):
        return value
    rounded = round(float(value), 6)
    if rounded == int(rounded):
        return int(rounded)
    return rounded


def node(node_type, name, x, y, w, h, children=None, **keys):
    out = {"name": name, "type": node_type, "x": num(x), "y": num(y), "w": num(w), "h": num(h)}
    for key, value in keys.items():
        if value is None:
            continue
        if key == "control_name":
            key = "controlName"
        out[key] = num(value) if key in ("cornerRadius", "strokeWeight", "fontSize") else value
    if children:
        out["children"] = children
    unknown = set(out) - set(KEY_ORDER)
    if unknown:
        raise KeyError("unknown node keys: %s" % sorted(unknown))
    return {key: out[key] for key in KEY_ORDER if key in out}


def frame(name, x, y, w, h, fill=None, radius=None, stroke=None, children=None):
    return node("FRAME", name, x, y, w, h, children, cornerRadius=radius, fill=fill,
                stroke=stroke, strokeWeight=1 if stroke else None)


def rect(name, x, y, w, h, fill, radius=None, stroke=None):
    return node("RECTANGLE", name, x, y, w, h, cornerRadius=radius, fill=fill,
                stroke=stroke, strokeWeight=1 if stroke else None)


def text(characters, x, y, w, size, colour, bold=False, align="LEFT", h=None):
    """A text layer; the box is at least 1.25 x the font size high."""
    if h is None:
        h = round(size * 1.25 + 0.49)
    return node("TEXT", characters, x, y, w, h, fill=colour, characters=characters,
                fontFamily=FONT_FAMILY, fontSize=size, fontBold=bold,
                textAlignH=align, textAlignV="TOP")


def text_in(characters, box_w, box_h, size, colour, bold=False, dx=0, dy=0):
    """A text centred in a box of box_w x box_h (coordinates relative to that box).

    The renderer places text at the top of its box, so the box is shifted down
    until the capital letters sit in the middle of the parent.
    """
    h = round(size * 1.25 + 0.49)
    y = (box_h - size) / 2.0 + dy
    return text(characters, dx, round(y * 2) / 2.0, box_w, size, colour, bold, "CENTER", h)


def icon_node(name, x, y, w, h, svg_path, colour, node_type="RECTANGLE"):
    return node(node_type, name, x, y, w, h, fill=colour, icon={"svg_path": svg_path})


# Interactive layers are named "<kind> - <controlName>" and trigger
# "<controlName>_<kind>_click".  next_state is set on the navigation buttons
# whose click always lands on one state; colour-token names sit beside the
# active and pressed fills.
def control(kind, control_name, x, y, w, h, radius, fill, children=None, next_state=None,
            options=None, active=None, active_token=None, pressed=None, pressed_token=None,
            stroke=None):
    return node("FRAME", "%s - %s" % (kind, control_name), x, y, w, h, children,
                cornerRadius=radius, fill=fill, stroke=stroke,
                strokeWeight=1 if stroke else None, interactive=True, kind=kind,
                control_name=control_name, trigger="%s_%s_click" % (control_name, kind),
                next_state=next_state, options=options, activeFill=active,
                activeFillToken=active_token, pressedFill=pressed,
                pressedFillToken=pressed_token)


def state_root(name, children, kind=None, control_name=None, trigger=None):
    """A view state's root frame; with a trigger it is also the state's click surface."""
    return node("FRAME", name, 0, 0, CANVAS_W, CANVAS_H, children, cornerRadius=0,
                fill=BACKGROUND, interactive=True if trigger else None, kind=kind,
                control_name=control_name, trigger=trigger)


# ---------------------------------------------------------------------------
# Outlined text


def fmt(value):
    """Path coordinates: at most two decimals, no trailing zeros, no negative zero."""
    out = "%.2f" % value
    out = out.rstrip("0").rstrip(".")
    return "0" if out in ("-0", "") else out


def find_font(file_name):
    for directory in FONT_DIRS:
        candidate = os.path.join(directory, file_name)
        if os.path.isfile(candidate):
            return candidate
    style = file_name.rsplit("-", 1)[-1].split(".")[0]
    try:
        found = subprocess.run(["fc-match", "-f", "%{file}", "%s:style=%s" % (FONT_FAMILY, style)],
                               check=True, capture_output=True, text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        found = ""
    if found and os.path.basename(found) == file_name:
        return found
    sys.exit("generate_design: font file %s not found (install fonts-inter)" % file_name)


class Outliner:
    """Turns a line of text into SVG path data in pixels.

    A font size here has the meaning the renderer gives it: the height of
    ascent plus descent.  The path's origin is the top-left corner of its ink.
    """

    def __init__(self, file_name):
        font = TTFont(find_font(file_name))
        self.glyphs = font.getGlyphSet()
        self.cmap = font.getBestCmap()
        self.hmtx = font["hmtx"]
        self.ascent = font["hhea"].ascent
        self.line_units = font["hhea"].ascent - font["hhea"].descent
        self.pair_subtables = self._pair_subtables(font)

    @staticmethod
    def _pair_subtables(font):
        """The pair-adjustment subtables of the font's kerning feature, in lookup order."""
        if "GPOS" not in font:
            return []
        table = font["GPOS"].table
        lookups = sorted({index for record in table.FeatureList.FeatureRecord if record.FeatureTag == "kern"
                          for index in record.Feature.LookupListIndex})
        subtables = []
        for index in lookups:
            for subtable in table.LookupList.Lookup[index].SubTable:
                if getattr(subtable, "ExtSubTable", None) is not None:
                    subtable = subtable.ExtSubTable
                subtables.append(subtable)
        return subtables

    def _kerning(self, left, right):
        """The advance adjustment between two glyphs, as a text shaper applies the font's kerning."""
        for subtable in self.pair_subtables:
            coverage = subtable.Coverage.glyphs
            if left not in coverage:
                continue
            if subtable.Format == 1:
                for record in subtable.PairSet[coverage.index(left)].PairValueRecord:
                    if record.SecondGlyph == right:
                        return getattr(record.Value1, "XAdvance", 0) or 0
                continue
            first = subtable.ClassDef1.classDefs.get(left, 0)
            second = subtable.ClassDef2.classDefs.get(right, 0)
            return getattr(subtable.Class1Record[first].Class2Record[second].Value1, "XAdvance", 0) or 0
        return 0

    def live_ink(self, characters, size):
        """Left and right of the ink of a live text of one line, kerned as the renderer's text
        shaping kerns it, relative to the line's start."""
        scale = float(size) / self.line_units
        bounds = BoundsPen(None)
        advance = 0
        previous = None
        for ch in characters:
            glyph = self.cmap[ord(ch)]
            if previous is not None:
                advance += self._kerning(previous, glyph)
            transform = (scale, 0, 0, -scale, advance * scale, self.ascent * scale)
            self.glyphs[glyph].draw(TransformPen(bounds, transform))
            advance += self.hmtx[glyph][0]
            previous = glyph
        return bounds.bounds[0], bounds.bounds[2]

    def _draw(self, characters, size, pen, dx, dy):
        scale = float(size) / self.line_units
        advance = 0
        for ch in characters:
            glyph = self.cmap[ord(ch)]
            transform = (scale, 0, 0, -scale, advance * scale + dx, self.ascent * scale + dy)
            self.glyphs[glyph].draw(TransformPen(pen, transform))
            advance += self.hmtx[glyph][0]
        return advance * scale

    def width(self, characters, size):
        return sum(self.hmtx[self.cmap[ord(ch)]][0] for ch in characters) * float(size) / self.line_units

    def outline(self, characters, size):
        """Returns (path data, ink box): the box is (x, y, w, h) relative to the line's top-left."""
        bounds = BoundsPen(None)
        self._draw(characters, size, bounds, 0, 0)
        x0, y0, x1, y1 = bounds.bounds
        pen = SVGPathPen(None, ntos=fmt)
        self._draw(characters, size, pen, -x0, -y0)
        return pen.getCommands(), (x0, y0, x1 - x0, y1 - y0)


REGULAR = None
BOLD = None


def outlined_text(characters, size, colour, centre_x, line_top):
    """An outlined text layer: a TEXT node whose glyphs are an icon.

    centre_x centres the line's advance box; line_top is where a live text of
    the same size would have the top of its box.
    """
    path, (ix, iy, iw, ih) = REGULAR.outline(characters, size)
    left = centre_x - REGULAR.width(characters, size) / 2.0
    return icon_node(characters, round(left + ix, 2), round(line_top + iy, 2),
                     round(iw, 2), round(ih, 2), path, colour, node_type="TEXT")


def outlined_link(control_name, x, y, w, h, characters, next_state):
    """A link-style button (no fill) showing outlined text centred in it."""
    label = outlined_text(characters, 15, TEXT_LINK, w / 2.0, (h - 15) / 2.0)
    return control("button", control_name, x, y, w, h, 0, None, [label], next_state=next_state)


# ---------------------------------------------------------------------------
# Geometric icons (drawn in their own units; the renderer scales them to fit)

PLAY_PATH = "M2 0.6C2 0.1 2.5 -0.2 3 0.1L17.3 8.5C17.8 8.8 17.8 9.2 17.3 9.5L3 17.9C2.5 18.2 2 17.9 2 17.4Z"
STOP_PATH = "M2 0H12C13.1 0 14 0.9 14 2V12C14 13.1 13.1 14 12 14H2C0.9 14 0 13.1 0 12V2C0 0.9 0.9 0 2 0Z"


def circle_path(r):
    k = r * 0.5523
    d = 2 * r
    return ("M{r} 0C{a} 0 {d} {b} {d} {r}C{d} {a} {a} {d} {r} {d}"
            "C{b} {d} 0 {a} 0 {r}C0 {b} {b} 0 {r} 0Z").format(
                r=fmt(r), d=fmt(d), a=fmt(r + k), b=fmt(r - k))


RECORD_PATH = circle_path(8)
# Metronome: a trapezoid outline with a base, and the pendulum leaning right.
METRONOME_PATH = ("M7 0H13L20 22H0ZM8.5 2L2.8 20H17.2L11.5 2Z"
                  "M2 16H18V18H2Z"
                  "M9.2 15.2L15.4 3.6L17.2 4.6L11 16.2Z")
CHECK_PATH = "M0 7.2L2.3 4.9L6 8.6L13.7 0.9L16 3.2L6 13.2Z"
WAVEFORM_PATH = ("M0 13H4V23H0Z M7 8H11V28H7Z M14 2H18V34H14Z M21 10H25V26H21Z"
                 " M28 5H32V31H28Z M35 12H39V24H35Z")


def google_mark():
    path, _ = BOLD.outline("G", 22)
    return path


# ---------------------------------------------------------------------------
# MAIN_VIEW


def button_label(characters, w, h, size=14, colour=TEXT_PRIMARY, bold=True):
    return text_in(characters, w, h, size, colour, bold)


def main_view():
    def toggle_fix(x, control_name):
        return control("toggle", control_name, x, 54, 80 if control_name == "fix_bpm" else 56, 18, 4,
                       RAISED, [text_in("FIX", 80 if control_name == "fix_bpm" else 56, 18, 10,
                                        TEXT_PRIMARY, True)],
                       active=WARNING, active_token="color/state/warning")

    transport = control("mvp", "transport", 40, 608, 1200, 80, 0, PANEL, [
        control("button", "play", 16, 18, 44, 44, 999, ACCENT, [
            icon_node("▶", 15, 13, 16, 18, PLAY_PATH, WHITE, "TEXT")]),
        control("button", "stop", 72, 18, 44, 44, 6, RAISED, [
            icon_node("■", 15, 15, 14, 14, STOP_PATH, TEXT_PRIMARY, "TEXT")]),
        control("button", "record", 128, 18, 44, 44, 999, RECORD_RED, [
            icon_node("●", 14, 14, 16, 16, RECORD_PATH, WHITE, "TEXT")]),
        control("numberbox", "bpm", 184, 8, 80, 44, 6, PANEL, [
            text_in("120", 80, 44, 22, TEXT_PRIMARY, True)], stroke=OUTLINE),
        toggle_fix(184, "fix_bpm"),
        control("toggle", "metronome", 276, 18, 44, 44, 6, RAISED, [
            icon_node("Metronome", 12, 11, 20, 22, METRONOME_PATH, ACCENT)],
            active=WHITE, active_token="color/base/white",
            pressed=WHITE, pressed_token="color/base/white"),
        control("dropdown", "time_signature", 332, 8, 56, 44, 6, PANEL, [
            text("4", 0, 5, 56, 15, TEXT_PRIMARY, True, "CENTER", 19),
            text("4", 0, 23, 56, 15, TEXT_PRIMARY, True, "CENTER", 19)],
            options=["3/4", "4/4", "5/4"], stroke=OUTLINE),
        toggle_fix(332, "fix_timesig"),
        frame("Chord display", 404, 18, 112, 44, BACKGROUND, 6, children=[
            text_in("—", 112, 44, 22, TEXT_SECONDARY, True)]),
        control("button", "midi_analyzer", 532, 18, 576, 44, 6, RAISED, [
            button_label("MIDI", 576, 44, 15)], next_state="MIDI_FULL_VIEW"),
        frame("Time display", 1120, 18, 68, 44, BACKGROUND, 6, children=[
            text_in("0:00", 68, 44, 20, TEXT_PRIMARY, True)]),
    ])

    def nav(control_name, label, y, next_state):
        return control("button", control_name, 1180, y, 80, 40, 6, RAISED,
                       [button_label(label, 80, 40, 13)], next_state=next_state)

    return state_root("MVP/Window", [
        transport,
        nav("mixer", "Mixer", 20, "MIXER_VIEW"),
        nav("arranger", "Arranger", 82, "ARRANGER_VIEW"),
        nav("recordings", "Recordings", 144, "RECORDINGS_VIEW"),
    ], kind="mvp", control_name="window", trigger="window_mvp_click")


# ---------------------------------------------------------------------------
# MIDI_FULL_VIEW

LOW_NOTE = 38
HIGH_NOTE = 84
KEY_COUNT = HIGH_NOTE - LOW_NOTE + 1          # 47
HEADER_H = 64
ROW_H = (CANVAS_H - HEADER_H) / KEY_COUNT     # 13.957447 units
KEYS_W = 72
BAR_W = 64
BARS = 16
GRID_X = KEYS_W
METERS_X = GRID_X + BAR_W * BARS              # 1096
METER_LEFT = 8
METER_MAX = 160
THRESHOLD = 0.5
BLACK_KEYS = {1, 3, 6, 8, 10}
NOTE_NAMES = ("C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B")
LABELLED = (38, 48, 60, 72, 84)

# A captured phrase: C - Am - F - G twice, two bars per chord, with bass and melody.
# (note, start in beats, length in beats); a bar has four beats.
CHORDS = ((48, (60, 64, 67)), (45, (60, 64, 69)), (41, (60, 65, 69)), (43, (59, 62, 67)))
MELODY = ((76, 0, 3), (79, 4, 2), (81, 10, 4), (77, 18, 3), (72, 22, 2),
          (74, 26, 4), (76, 32, 6), (84, 42, 2), (81, 50, 4), (79, 58, 6))
# How strongly the analyser hears each pitch class right now (the phrase ends on G).
PITCH_CONFIDENCE = (0.34, 0.08, 0.71, 0.12, 0.27, 0.18, 0.06, 0.93, 0.09, 0.22, 0.05, 0.78)


def row_top(note):
    """Top of a key's row inside the roll; the highest note is at the top."""
    return (HIGH_NOTE - note) * ROW_H


def note_name(note):
    return "%s%d" % (NOTE_NAMES[note % 12], note // 12 - 1)


def confidence(note):
    """Per-key confidence: the pitch class's level with a fixed per-octave wobble."""
    wobble = ((note * 37 + 11) % 17) / 16.0 - 0.5      # -0.5 .. 0.5, fixed per key
    return min(0.98, max(0.03, PITCH_CONFIDENCE[note % 12] + 0.12 * wobble))


def phrase_notes():
    notes = []
    for index in range(2 * len(CHORDS)):
        bass, triad = CHORDS[index % len(CHORDS)]
        start = index * 8
        notes.append((bass, start, 8))
        notes.extend((pitch, start, 8) for pitch in triad)
    notes.extend(MELODY)
    return notes


def midi_full_view():
    header = frame("Header", 0, 0, CANVAS_W, HEADER_H, PANEL, children=[
        control("button", "back", 16, 12, 80, 40, 6, RAISED, [button_label("< Back", 80, 40, 14)],
                next_state="MAIN_VIEW"),
        frame("Readout/Chord", 116, 10, 112, 44, BACKGROUND, 6, children=[
            text("CHORD", 12, 5, 88, 9, TEXT_SECONDARY, True),
            text("—", 12, 18, 88, 18, TEXT_PRIMARY, True, h=23)]),
        frame("Readout/Key", 240, 10, 112, 44, BACKGROUND, 6, children=[
            text("KEY", 12, 5, 88, 9, TEXT_SECONDARY, True),
            text("—", 12, 18, 88, 18, TEXT_PRIMARY, True, h=23)]),
        frame("threshold", METERS_X, 10, CANVAS_W - METERS_X - 8, 44, BACKGROUND, 6, children=[
            text("THRESHOLD", METER_LEFT, 5, 120, 9, TEXT_SECONDARY, True),
            rect("Threshold/Track", METER_LEFT, 28, METER_MAX, 4, RAISED, 2),
            rect("Threshold/Level", METER_LEFT, 28, METER_MAX * THRESHOLD, 4, ACCENT, 2),
            rect("Threshold/Handle", METER_LEFT + METER_MAX * THRESHOLD - 6, 24, 12, 12, WHITE, 999)]),
    ])

    keys = []
    for note in range(LOW_NOTE, HIGH_NOTE + 1):
        black = note % 12 in BLACK_KEYS
        label = []
        if note in LABELLED:
            label = [text(note_name(note), 44, (ROW_H - 9) / 2.0 - 0.5, 26, 9, rgb(70, 70, 104), True,
                          h=12)]
        keys.append(node("RECTANGLE" if not label else "FRAME", "Key %s" % note_name(note),
                         0, row_top(note), KEYS_W, ROW_H, label,
                         fill=rgb(14, 14, 24) if black else rgb(222, 222, 232),
                         stroke=rgb(26, 26, 46) if not black else None,
                         strokeWeight=1 if not black else None))
    piano = frame("PianoRoll", 0, HEADER_H, KEYS_W, CANVAS_H - HEADER_H, PANEL, children=keys)

    grid_children = []
    for note in range(LOW_NOTE, HIGH_NOTE + 1):
        black = note % 12 in BLACK_KEYS
        grid_children.append(rect("Lane %s" % note_name(note), 0, row_top(note), BAR_W * BARS, ROW_H,
                                  rgb(27, 27, 48) if black else rgb(33, 33, 60)))
    for bar in range(BARS):
        strong = bar % 4 == 0
        grid_children.append(rect("Bar %d" % (bar + 1), bar * BAR_W, 0, 1, CANVAS_H - HEADER_H,
                                  rgb(74, 74, 118) if strong else rgb(46, 46, 78)))
    for pitch, start, length in phrase_notes():
        melody = pitch >= 72
        grid_children.append(rect("Note %s" % note_name(pitch), start * BAR_W / 4.0 + 1,
                                  row_top(pitch) + 1.5, length * BAR_W / 4.0 - 2, ROW_H - 3,
                                  rgb(130, 170, 255) if melody else ACCENT, 3))
    grid = frame("NoteGrid", GRID_X, HEADER_H, BAR_W * BARS, CANVAS_H - HEADER_H, BACKGROUND,
                 children=grid_children)

    meters = []
    for note in range(LOW_NOTE, HIGH_NOTE + 1):
        level = confidence(note)
        meters.append(rect("Meter %s" % note_name(note), METER_LEFT, row_top(note) + 3,
                           round(METER_MAX * level, 1), ROW_H - 6,
                           ACCENT if level >= THRESHOLD else rgb(72, 72, 112), 2))
    meters.append(rect("Threshold line", METER_LEFT + METER_MAX * THRESHOLD - 1, 0, 2,
                       CANVAS_H - HEADER_H, WARNING))
    meter_column = frame("ConfidenceMeters", METERS_X, HEADER_H, CANVAS_W - METERS_X,
                         CANVAS_H - HEADER_H, PANEL, children=meters)

    return state_root("MVP/MidiAnalyzerFull", [header, piano, grid, meter_column],
                      kind="mvp", control_name="midianalyzerfull",
                      trigger="midianalyzerfull_mvp_click")


# ---------------------------------------------------------------------------
# Onboarding


def title(characters, y, size=32):
    return text(characters, 140, y, 1000, size, TEXT_PRIMARY, True, "CENTER")


def subtitle(characters, y, size=16):
    return text(characters, 140, y, 1000, size, TEXT_SECONDARY, False, "CENTER")


def primary_button(control_name, x, y, w, h, radius, label, fill=ACCENT, next_state=None):
    return control("button", control_name, x, y, w, h, radius, fill,
                   [button_label(label, w, h, 16)], next_state=next_state)


def onboarding_welcome():
    return state_root("ONBOARDING_WELCOME", [
        frame("Logo", 596, 184, 88, 88, ACCENT, 22, children=[
            icon_node("Logo/Waveform", 24, 26, 40, 36, WAVEFORM_PATH, WHITE)]),
        text("Welcome to Sonvella", 140, 300, 1000, 36, TEXT_PRIMARY, True, "CENTER"),
        outlined_text("Real-time music intelligence — for you.", 18, TEXT_SECONDARY, 640, 352),
        primary_button("get_started", 530, 420, 220, 56, 8, "Get Started",
                       next_state="ONBOARDING_AGREEMENTS"),
    ])


AGREEMENT_SIZE = 16
# Ink-to-ink distance between a lead-in's last letter and its link's first one:
# about what a word space leaves between two words of the line.
AGREEMENT_GAP = 5


def lead_in_x(lead, link, link_x):
    """Where a lead-in starts so that its ink ends AGREEMENT_GAP before the link's ink.

    The links sit at fixed places and start with different letters, so each row's
    lead-in is placed against its own link, on a whole unit as the renderer places it.
    """
    _, lead_ink_right = REGULAR.live_ink(lead.rstrip(), AGREEMENT_SIZE)
    link_ink_left, _ = REGULAR.live_ink(link, AGREEMENT_SIZE)
    return int(round(link_x + link_ink_left - AGREEMENT_GAP - lead_ink_right))


def agreement_row(toggle_name, link_name, y, lead, link, link_x, link_w):
    size = AGREEMENT_SIZE
    lead_x = lead_in_x(lead, link, link_x)
    check = icon_node("Check", 4, 5, 16, 13.2, CHECK_PATH, FIELD)
    return [
        control("toggle", toggle_name, 400, y, 24, 24, 4, FIELD, [check], stroke=OUTLINE,
                active=CHECK_ON, active_token="color/state/success",
                pressed=CHECK_PRESSED, pressed_token="color/state/success-pressed"),
        text(lead, lead_x, y + (24 - size) / 2.0, link_x - lead_x + 4, size, TEXT_PRIMARY),
        control("button", link_name, link_x, y, link_w, 24, 0, None, [
            text(link, 0, (24 - size) / 2.0, link_w, size, TEXT_LINK)]),
    ]


def onboarding_agreements():
    card = frame("Agreements card", 368, 232, 544, 144, PANEL, 12, stroke=rgb(48, 48, 84))
    rows = (("accept_privacy", "open_privacy_link", 264, "I have read the ", "Privacy Policy", 562, 110),
            ("accept_terms", "open_terms_link", 320, "I agree to the ", "Terms of Service", 542, 140))
    lines = []
    for toggle_name, link_name, y, lead, link, link_x, link_w in rows:
        lines += agreement_row(toggle_name, link_name, y, lead, link, link_x, link_w)
    return state_root("ONBOARDING_AGREEMENTS", [
        title("Before You Begin", 128),
        subtitle("Please review and accept to continue.", 180),
        card]
        + lines
        + [primary_button("continue_to_signin", 530, 440, 220, 56, 8, "Continue")])


def text_field(control_name, x, y, w, h, placeholder, size):
    """A text field. The program never shows the placeholder: the field's editor takes the
    colour of what is typed, of its caret and of its focused outline from it, so it is
    the primary text colour."""
    return control("text_input", control_name, x, y, w, h, 6, FIELD, [
        text(placeholder, 12, (h - size) / 2.0, w - 24, size, TEXT_PRIMARY)], stroke=OUTLINE)


def onboarding_sign_in_email():
    label = "Sign in with Google"
    label_w = REGULAR.width(label, 16)
    group_left = (260 - (20 + 10 + label_w)) / 2.0
    google = control("button", "google_signin", 510, 432, 260, 48, 4, WHITE, [
        icon_node("Logo/Google", round(group_left), 14, 20, 20, google_mark(), rgb(66, 133, 244)),
        text(label, round(group_left + 30), 16, 248 - round(group_left + 30), 16, TEXT_ON_LIGHT, True)])
    return state_root("ONBOARDING_SIGN_IN_EMAIL", [
        title("Sign In", 128),
        subtitle("We'll email you a 6-digit code.", 180),
        text_field("email", 440, 248, 400, 48, "you@example.com", 16),
        primary_button("send_code", 530, 320, 220, 48, 8, "Send code"),
        outlined_text("— or —", 15, TEXT_SECONDARY, 640, 392),
        google,
        outlined_link("back_to_welcome", 580, 520, 120, 24, "← Back", "ONBOARDING_WELCOME"),
    ])


def onboarding_sign_in_code():
    return state_root("ONBOARDING_SIGN_IN_CODE", [
        title("Enter Code", 128),
        subtitle("Check your email for the 6-digit code.", 180),
        text_field("code", 500, 248, 280, 56, "------", 22),
        primary_button("verify_code", 530, 328, 220, 48, 8, "Verify"),
        control("button", "resend_code", 570, 408, 140, 24, 0, None, [
            text("Resend code", 0, 4, 140, 15, TEXT_LINK, False, "CENTER", 19)]),
        outlined_link("back_to_welcome", 580, 444, 120, 24, "← Back", "ONBOARDING_WELCOME"),
    ])


def onboarding_not_invited():
    return state_root("ONBOARDING_NOT_INVITED", [
        title("You're not on the invite list yet", 176),
        subtitle("Sonvella is in private beta. Join the waitlist and we'll reach out soon.", 232),
        primary_button("join_waitlist", 530, 320, 220, 56, 8, "Join the Waitlist", fill=SUCCESS),
        outlined_link("back_to_welcome", 560, 408, 160, 24, "← Use a different email",
                      "ONBOARDING_WELCOME"),
    ])


# ---------------------------------------------------------------------------
# Sub-views that are still placeholders


def placeholder_view(state, heading):
    return state_root(state, [
        frame("Header", 0, 0, CANVAS_W, HEADER_H, PANEL, children=[
            control("button", "back", 16, 12, 80, 40, 6, RAISED, [button_label("< Back", 80, 40, 14)],
                    next_state="MAIN_VIEW"),
            text(heading, 116, 17, 400, 24, TEXT_PRIMARY, True)]),
        text("%s (coming Sprint 2)" % heading, 140, 378, 1000, 18, TEXT_SECONDARY, False, "CENTER"),
    ], trigger="mixer_mvp_click")


# ---------------------------------------------------------------------------


def build_document():
    document = dict(main_view())
    document["schema_version"] = 2
    states = (
        ("MIDI_FULL_VIEW", midi_full_view()),
        ("ONBOARDING_WELCOME", onboarding_welcome()),
        ("ONBOARDING_AGREEMENTS", onboarding_agreements()),
        ("ONBOARDING_SIGN_IN_EMAIL", onboarding_sign_in_email()),
        ("ONBOARDING_SIGN_IN_CODE", onboarding_sign_in_code()),
        ("ONBOARDING_NOT_INVITED", onboarding_not_invited()),
        ("MIXER_VIEW", placeholder_view("MIXER_VIEW", "Mixer")),
        ("ARRANGER_VIEW", placeholder_view("ARRANGER_VIEW", "Arranger")),
        ("RECORDINGS_VIEW", placeholder_view("RECORDINGS_VIEW", "Recordings")),
    )
    # Canvas positions of the further roots: a row to the right of the main view.
    additional = {}
    for index, (name, root) in enumerate(states):
        root["x"] = (index + 1) * 1344
        additional[name] = root
    document["additional_states"] = additional
    return document


def main(argv):
    global REGULAR, BOLD
    if len(argv) > 2:
        sys.exit("usage: generate_design.py [out.json]")
    output = argv[1] if len(argv) == 2 else DEFAULT_OUTPUT
    REGULAR = Outliner("Inter-Regular.otf")
    BOLD = Outliner("Inter-Bold.otf")
    data = json.dumps(build_document(), indent=1, ensure_ascii=False) + "\n"
    with open(output, "w", encoding="utf-8", newline="\n") as stream:
        stream.write(data)


if __name__ == "__main__":
    main(sys.argv)
