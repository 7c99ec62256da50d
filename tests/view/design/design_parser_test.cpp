// The design parser: defaults, conversions, clamps, the justification table, skipped
// nodes and their log lines, and bad input (invalid and deeply nested JSON).
#include "view/design/design_parser.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace sonvella
{
namespace
{
// The line logged for each node object whose "type" is missing, empty, null, an object or an
// array, as the tables below show; the tests compare whole log lines, so a change to this wording
// must be made here too.
constexpr const char* SKIP_LINE = "[figma_parser] skipping node: missing 'type' field";
// The prefix of a reader failure line: the reader's own message follows it verbatim, so the
// expected line is built as this prefix plus reader_message of the same text.
constexpr const char* PARSE_FAILED = "[figma_parser] JSON parse failed: ";

// Every field of a record, children included, as one text: two records are equal exactly when
// their descriptions are.
std::string describe (const FIGMA_NODE_T& node)
{
    // Colours are printed with their alpha through toDisplayString (true), flags as ints and the
    // justification as its raw flags, so a failing EXPECT_EQ on two descriptions shows which field
    // differs as a plain text diff.
    juce::String out;
    out << "name=" << node.name.quoted() << " type=" << node.type.quoted()
        << " x=" << node.x << " y=" << node.y << " w=" << node.w << " h=" << node.h
        << " has_fill=" << (int) node.has_fill << " fill=" << node.fill.toDisplayString (true)
        << " has_stroke=" << (int) node.has_stroke << " stroke=" << node.stroke.toDisplayString (true)
        << " stroke_weight=" << node.stroke_weight << " corner_radius=" << node.corner_radius
        << " characters=" << node.characters.quoted() << " font_family=" << node.font_family.quoted()
        << " font_size=" << node.font_size << " font_bold=" << (int) node.font_bold
        << " justification=" << node.justification.getFlags()
        << " interactive=" << (int) node.interactive << " trigger=" << node.trigger.quoted()
        << " kind=" << node.kind.quoted() << " control_name=" << node.control_name.quoted()
        << " has_icon=" << (int) node.has_icon << " svg_path=" << node.svg_path.quoted()
        << " options=[" << node.options.joinIntoString ("|") << "]"
        << " has_active_fill=" << (int) node.has_active_fill << " active_fill=" << node.active_fill.toDisplayString (true)
        << " has_pressed_fill=" << (int) node.has_pressed_fill << " pressed_fill=" << node.pressed_fill.toDisplayString (true)
        << " children=" << (int) node.children.size();

    // Each child's description is wrapped in braces and every one of its lines is indented two
    // more spaces, so a grandchild sits four spaces in and the whole subtree takes part in the
    // comparison.
    for (const auto& child : node.children)
        out << "\n  {" << juce::String (describe (child)).replace ("\n", "\n  ") << "}";

    return out.toStdString();
}

// A default-constructed record with only its type set: what a node whose JSON holds nothing but
// "type" must equal, as NodeWithOnlyTypeHasEveryDefault checks field by field.
FIGMA_NODE_T node_of_type (const char* type)
{
    FIGMA_NODE_T node;
    node.type = type;
    return node;
}

// parse_figma_json of a text that must give a node.
FIGMA_NODE_T parse_ok (const juce::String& text)
{
    auto node = parse_figma_json (text);
    EXPECT_TRUE (node.has_value()) << text;
    // On failure the EXPECT above has already reported the text; value_or then gives an empty
    // record, so the test goes on instead of throwing from value().
    return node.value_or (FIGMA_NODE_T {});
}

// The message the JSON reading gives for a text it refuses: the strict check's, or for strict JSON
// that is no object or array, juce::JSON::parse's.
juce::String reader_message (const juce::String& text)
{
    // Only the Result's message is wanted; the parsed value is discarded.
    juce::var ignored;
    return parse_strict_json (text, ignored).getErrorMessage();
}

// True when the text passes the strict check with at most max_depth levels of arrays and objects;
// the check takes the raw UTF-8 bytes and their count rather than a juce::String.
bool within_nesting (const juce::String& text, int max_depth)
{
    return check_strict_json (text.toRawUTF8(), text.getNumBytesAsUTF8(), max_depth).wasOk();
}

juce::String repeat (const juce::String& piece, int times)
{
    // Reserves piece bytes times the count up front, e.g. 2 bytes times 255 for the closers of
    // nested_frames (256), so the 100000-piece texts are built without repeated growth.
    juce::MemoryOutputStream out ((size_t) (piece.getNumBytesAsUTF8() * (size_t) times));
    for (int i = 0; i < times; ++i)
        out << piece;
    return out.toString();
}

// `levels` nodes, each the only child of the one before: {"type":"FRAME","children":[ ... ]}.
juce::String nested_frames (int levels, bool closed = true)
{
    // E.g. nested_frames (3) gives two opening prefixes, then the innermost {"type":"FRAME"}, then
    // "]}" twice; with closed false the closers are left off, so the text ends inside the nesting.
    return repeat ("{\"type\":\"FRAME\",\"children\":[", levels - 1) + "{\"type\":\"FRAME\"}"
        + (closed ? repeat ("]}", levels - 1) : juce::String());
}

int depth_of (const FIGMA_NODE_T& root)
{
    int depth = 0;
    // Counts edges, not nodes, following only the first child down: a lone node gives 0 and
    // nested_frames (n) gives n - 1.
    for (const auto* node = &root; ! node->children.empty(); node = &node->children.front())
        ++depth;
    return depth;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// parse_figma_json: what gives nothing, and what it logs

TEST (DESIGN_PARSER, EmptyTextLogsTheEmptyInputLine)
{
    // Created before the call whose lines are checked; the loops below make a fresh capture per
    // case, so each case's lines are compared alone.
    test::LOG_CAPTURE_T log;
    // {} is an empty juce::String: it is refused before any reading, with its own line rather than
    // a reader message.
    EXPECT_FALSE (parse_figma_json ({}).has_value());
    EXPECT_EQ (log.lines(), juce::StringArray { "[figma_parser] empty JSON input" });
}

TEST (DESIGN_PARSER, InvalidJsonLogsTheReadersMessage)
{
    // Whitespace only, trailing text, a trailing comma, single quotes, a missing colon and bare
    // scalars all reach the reader and fail there; "   " is not taken as empty input.
    for (const juce::String text : { "{", "{\"type\":}", "5", "\"FRAME\"", "[1,", "{\"type\" \"FRAME\"}", "nul", "{'type':'FRAME'}",
                                     "   ", "{\"type\":\"FRAME\"} trailing", "{\"type\":\"FRAME\",}" })
    {
        test::LOG_CAPTURE_T log;
        EXPECT_FALSE (parse_figma_json (text).has_value()) << text;

        // The expected line is rebuilt from the same reader, so this loop pins the format of the
        // line and that a reason is given, not each wording; the two checks after the loop pin two
        // wordings.
        const auto reason = reader_message (text);
        EXPECT_TRUE (reason.isNotEmpty()) << text;
        EXPECT_EQ (log.lines(), juce::StringArray { PARSE_FAILED + reason }) << text;
    }

    // "{" ends before its object does; the strict reader says so with its position. A number is
    // strict JSON but no object or array: juce::JSON's reader refuses it in its own words.
    EXPECT_EQ (reader_message ("{"), "parse error at line 1, column 2: syntax error while parsing object key - "
                                     "unexpected end of input; expected string literal");
    EXPECT_EQ (reader_message ("5"), "1:1: error: Expected '{' or '['");
}

TEST (DESIGN_PARSER, ValuesThatAreNoObjectGiveNothingSilently)
{
    // These texts are valid JSON arrays: they are read, but a root that is no object gives no node
    // and, unlike a typeless object, logs nothing.
    for (const juce::String text : { "[]", "[{\"type\":\"FRAME\"}]", " [] ", "[1, 2, 3]" })
    {
        test::LOG_CAPTURE_T log;
        EXPECT_FALSE (parse_figma_json (text).has_value()) << text;
        EXPECT_TRUE (log.lines().isEmpty()) << text << ": " << log.lines().joinIntoString ("\n");
    }
}

TEST (DESIGN_PARSER, RootWithoutUsableTypeLogsTheSkippingLineOnce)
{
    // Includes "Type" in the wrong case and a typeless root with a typeless child: still exactly
    // one line, so the children of a skipped root are never walked.
    for (const juce::String text : { "{}", "{\"type\":\"\"}", "{\"name\":\"Frame\",\"w\":10}", "{\"type\":null}",
                                     "{\"type\":{}}", "{\"type\":[]}", "{\"type\":[\"FRAME\"]}", "{\"Type\":\"FRAME\"}",
                                     "{\"type\":\"\",\"children\":[{\"name\":\"no type\"}]}" })
    {
        test::LOG_CAPTURE_T log;
        EXPECT_FALSE (parse_figma_json (text).has_value()) << text;
        EXPECT_EQ (log.lines(), juce::StringArray { SKIP_LINE }) << text;
    }
}

TEST (DESIGN_PARSER, HasNodeTypeTable)
{
    struct ROW_T
    {
        const char* json; // parsed with juce::JSON::fromString, so scalars are allowed
        bool expected;
        // Skipping lines expected: 1 only for an object without a usable type; values that are no
        // object give false without a line.
        int skip_lines;
    };

    const ROW_T rows[] = {
        { "{\"type\":\"FRAME\"}", true, 0 },
        { "{\"type\":\"RECTANGLE\"}", true, 0 },
        { "{\"type\":\"TEXT\"}", true, 0 },
        { "{\"type\":\"anything\"}", true, 0 },
        { "{\"type\":\" \"}", true, 0 },
        { "{\"type\":0}", true, 0 }, // the number 0 as text is "0"
        { "{\"type\":false}", true, 0 }, // false as text is "0"
        { "{\"type\":\"\"}", false, 1 },
        { "{\"type\":null}", false, 1 },
        { "{\"type\":{\"a\":1}}", false, 1 },
        { "{\"type\":[1]}", false, 1 },
        { "{}", false, 1 },
        { "[]", false, 0 },
        { "[{\"type\":\"FRAME\"}]", false, 0 },
        { "1", false, 0 },
        { "\"FRAME\"", false, 0 },
        { "null", false, 0 },
        { "true", false, 0 },
    };

    for (const auto& row : rows)
    {
        test::LOG_CAPTURE_T log;
        // juce::JSON::fromString also yields bare scalars, so has_node_type is tried on values
        // that are no object at all.
        EXPECT_EQ (has_node_type (juce::JSON::fromString (row.json)), row.expected) << row.json;
        EXPECT_EQ (log.count_starting_with (SKIP_LINE), row.skip_lines) << row.json;
        // Checking the total count as well makes sure no line other than the skipping ones was
        // logged.
        EXPECT_EQ (log.lines().size(), row.skip_lines) << row.json;
    }
}

// ---------------------------------------------------------------------------------------------
// parse_figma_node: defaults and every field

TEST (DESIGN_PARSER, NodeWithOnlyTypeHasEveryDefault)
{
    // Lowercase "text" is read like any other type word; only the type field itself is set.
    for (const char* type : { "FRAME", "RECTANGLE", "TEXT", "ELLIPSE", "text" })
    {
        test::LOG_CAPTURE_T log;
        const auto node = parse_ok ("{\"type\":\"" + juce::String (type) + "\"}");
        // Comparing whole descriptions checks every field at once, children included, against the
        // struct's defaults.
        EXPECT_EQ (describe (node), describe (node_of_type (type))) << type;
        EXPECT_TRUE (log.lines().isEmpty()) << type;
    }

    // The defaults themselves.
    const auto node = parse_ok ("{\"type\":\"RECTANGLE\"}");
    EXPECT_EQ (node.name, "");
    EXPECT_EQ (node.type, "RECTANGLE");
    EXPECT_EQ (node.x, 0.0f);
    EXPECT_EQ (node.y, 0.0f);
    EXPECT_EQ (node.w, 0.0f);
    EXPECT_EQ (node.h, 0.0f);
    EXPECT_FALSE (node.has_fill);
    // Transparent black is the colour default; has_fill false marks it as unset rather than a
    // black fill.
    EXPECT_EQ (node.fill.getARGB(), 0x00000000u);
    EXPECT_FALSE (node.has_stroke);
    EXPECT_EQ (node.stroke.getARGB(), 0x00000000u);
    // The outline weight defaults to 1 and the font size to 14, not 0.
    EXPECT_EQ (node.stroke_weight, 1.0f);
    EXPECT_EQ (node.corner_radius, 0.0f);
    EXPECT_EQ (node.characters, "");
    EXPECT_EQ (node.font_family, "");
    EXPECT_EQ (node.font_size, 14.0f);
    EXPECT_FALSE (node.font_bold);
    // 36 is juce::Justification::centred, as the flag checks at the end of JustificationTable
    // assert.
    EXPECT_EQ (node.justification.getFlags(), 36);
    EXPECT_FALSE (node.interactive);
    EXPECT_EQ (node.trigger, "");
    EXPECT_EQ (node.kind, "");
    EXPECT_EQ (node.control_name, "");
    EXPECT_FALSE (node.has_icon);
    EXPECT_EQ (node.svg_path, "");
    EXPECT_TRUE (node.options.isEmpty());
    EXPECT_FALSE (node.has_active_fill);
    EXPECT_EQ (node.active_fill.getARGB(), 0x00000000u);
    EXPECT_FALSE (node.has_pressed_fill);
    EXPECT_EQ (node.pressed_fill.getARGB(), 0x00000000u);
    EXPECT_TRUE (node.children.empty());
}

TEST (DESIGN_PARSER, EveryKeyOfABoxNode)
{
    // The text also carries keys the parser never reads (next_state, activeFillToken,
    // schema_version and the icon's viewBox); expected sets nothing for them, so they must change
    // nothing.
    const auto node = parse_ok (R"({
        "name": "toggle - fix_bpm", "type": "FRAME", "x": 184, "y": 54.5, "w": 80, "h": 18.25,
        "fill": {"r": 58, "g": 58, "b": 94, "a": 255},
        "stroke": {"r": 72, "g": 72, "b": 112, "a": 128}, "strokeWeight": 2.5,
        "cornerRadius": 4, "interactive": true, "trigger": "fix_bpm_toggle_click", "kind": "toggle",
        "controlName": "fix_bpm", "options": ["a", "b"],
        "activeFill": {"r": 255, "g": 170, "b": 0}, "pressedFill": {"r": 1, "g": 2, "b": 3, "a": 4},
        "icon": {"svg_path": "M0 0L10 0L5 8Z", "viewBox": "0 0 10 8"},
        "next_state": "MAIN_VIEW", "activeFillToken": "color/state/warning", "schema_version": 2,
        "children": [{"type": "TEXT", "characters": "FIX"}, {"type": "RECTANGLE", "name": "second"}]
    })");

    FIGMA_NODE_T expected;
    expected.name = "toggle - fix_bpm";
    expected.type = "FRAME";
    expected.x = 184.0f;
    expected.y = 54.5f;
    expected.w = 80.0f;
    expected.h = 18.25f;
    expected.has_fill = true;
    // The three-argument Colour is opaque, matching "a": 255 here and the missing "a" of
    // activeFill below.
    expected.fill = juce::Colour (58, 58, 94);
    expected.has_stroke = true;
    // Casting all four arguments to uint8 picks the overload that takes alpha as a byte, 128 here,
    // rather than as a float fraction.
    expected.stroke = juce::Colour ((juce::uint8) 72, (juce::uint8) 72, (juce::uint8) 112, (juce::uint8) 128);
    expected.stroke_weight = 2.5f;
    expected.corner_radius = 4.0f;
    expected.interactive = true;
    expected.trigger = "fix_bpm_toggle_click";
    expected.kind = "toggle";
    expected.control_name = "fix_bpm";
    expected.options = { "a", "b" };
    expected.has_active_fill = true;
    expected.active_fill = juce::Colour (255, 170, 0);
    expected.has_pressed_fill = true;
    expected.pressed_fill = juce::Colour ((juce::uint8) 1, (juce::uint8) 2, (juce::uint8) 3, (juce::uint8) 4);
    expected.has_icon = true;
    expected.svg_path = "M0 0L10 0L5 8Z";
    // This child is TEXT, so its "characters" is read; the RECTANGLE sibling keeps only its name.
    expected.children.push_back (node_of_type ("TEXT"));
    expected.children.back().characters = "FIX";
    expected.children.push_back (node_of_type ("RECTANGLE"));
    expected.children.back().name = "second";

    EXPECT_EQ (describe (node), describe (expected));
}

TEST (DESIGN_PARSER, EveryKeyOfATextNode)
{
    const auto node = parse_ok (R"({
        "name": "Welcome", "type": "TEXT", "x": 140, "y": 300, "w": 1000, "h": 45,
        "fill": {"r": 240, "g": 240, "b": 240, "a": 255},
        "characters": "Welcome to Sonvella", "fontFamily": "Inter", "fontSize": 36, "fontBold": true,
        "textAlignH": "CENTER", "textAlignV": "TOP"
    })");

    auto expected = node_of_type ("TEXT");
    expected.name = "Welcome";
    expected.x = 140.0f;
    expected.y = 300.0f;
    expected.w = 1000.0f;
    expected.h = 45.0f;
    expected.has_fill = true;
    expected.fill = juce::Colour (240, 240, 240);
    expected.characters = "Welcome to Sonvella";
    expected.font_family = "Inter";
    expected.font_size = 36.0f;
    expected.font_bold = true;
    // CENTER with TOP maps to centredTop, flags 12.
    expected.justification = juce::Justification::centredTop;

    EXPECT_EQ (describe (node), describe (expected));
}

TEST (DESIGN_PARSER, TextKeysAreIgnoredOnOtherTypes)
{
    // The same text keys go on every type below; only a type exactly equal to "TEXT" reads them.
    const juce::String text_keys = R"("characters": "Hello", "fontFamily": "Inter", "fontSize": 30, "fontBold": true, "textAlignH": "LEFT", "textAlignV": "TOP")";

    // "text", "Text" and "TEXT " with a trailing space all miss the exact, case-sensitive match,
    // so every text key keeps its default.
    for (const char* type : { "FRAME", "RECTANGLE", "text", "Text", "TEXT " })
    {
        const auto node = parse_ok ("{\"type\":\"" + juce::String (type) + "\"," + text_keys + "}");
        EXPECT_EQ (describe (node), describe (node_of_type (type))) << type;
        EXPECT_EQ (node.characters, "") << type;
        EXPECT_EQ (node.font_size, 14.0f) << type;
    }

    const auto text = parse_ok ("{\"type\":\"TEXT\"," + text_keys + "}");
    EXPECT_EQ (text.characters, "Hello");
    EXPECT_EQ (text.font_family, "Inter");
    EXPECT_EQ (text.font_size, 30.0f);
    EXPECT_TRUE (text.font_bold);
    // LEFT with TOP gives topLeft, flags 9.
    EXPECT_EQ (text.justification.getFlags(), juce::Justification::topLeft);
}

TEST (DESIGN_PARSER, ControlKeysAreReadOnEveryType)
{
    // Control keys are read on TEXT as well as on shapes, unlike the text keys.
    for (const char* type : { "FRAME", "RECTANGLE", "TEXT" })
    {
        const auto node = parse_ok ("{\"type\":\"" + juce::String (type)
                                    + R"(","interactive":true,"trigger":"t","kind":"k","controlName":"c"})");
        EXPECT_TRUE (node.interactive) << type;
        EXPECT_EQ (node.trigger, "t") << type;
        EXPECT_EQ (node.kind, "k") << type;
        EXPECT_EQ (node.control_name, "c") << type;
    }
}

// ---------------------------------------------------------------------------------------------
// Text alignment

TEST (DESIGN_PARSER, JustificationTable)
{
    struct ROW_T
    {
        const char* h; // nullptr: key absent
        const char* v;
        // The juce::Justification flags the node must end up with.
        int expected;
    };

    const ROW_T rows[] = {
        // The nine rows of the justification table, in order.
        { "LEFT", "CENTER", 33 },
        { "RIGHT", "CENTER", 34 },
        { "CENTER", "TOP", 12 },
        { "CENTER", "BOTTOM", 20 },
        { "LEFT", "TOP", 9 },
        { "RIGHT", "TOP", 10 },
        { "LEFT", "BOTTOM", 17 },
        { "RIGHT", "BOTTOM", 18 },
        { "CENTER", "CENTER", 36 },
        // Missing keys default to "CENTER".
        { nullptr, nullptr, 36 },
        { "LEFT", nullptr, 33 },
        { "RIGHT", nullptr, 34 },
        { nullptr, "TOP", 12 },
        { nullptr, "BOTTOM", 20 },
        { "CENTER", nullptr, 36 },
        { nullptr, "CENTER", 36 },
        // Exact, case-sensitive: anything else is centred.
        // The pair is matched as a whole: one wrong word leaves no row to match.
        { "left", "top", 36 },
        { "Left", "Top", 36 },
        { "LEFT", "top", 36 },
        { "left", "TOP", 36 },
        { "left", nullptr, 36 },
        { nullptr, "bottom", 36 },
        { "center", "center", 36 },
        { "CENTRE", "TOP", 36 },
        { "LEFT", "MIDDLE", 36 },
        { "JUSTIFIED", "BOTTOM", 36 },
        { " LEFT", "TOP", 36 },
        { "LEFT ", "BOTTOM", 36 },
        { "TOP", "LEFT", 36 },
        { "", "", 36 },
        { "", "TOP", 36 },
        { "LEFT", "", 36 },
    };

    for (const auto& row : rows)
    {
        // The values are pasted in unescaped, so a row must hold no quote or backslash.
        juce::String json = "{\"type\":\"TEXT\"";
        if (row.h != nullptr)
            json << ",\"textAlignH\":\"" << row.h << "\"";
        if (row.v != nullptr)
            json << ",\"textAlignV\":\"" << row.v << "\"";
        json << "}";

        // E.g. LEFT with no textAlignV: V defaults to CENTER, the pair LEFT/CENTER is centredLeft,
        // flags 33; "LEFT" with "top" matches no pair and stays 36.
        EXPECT_EQ (parse_ok (json).justification.getFlags(), row.expected) << json;
    }

    // The flag values are JUCE's.
    EXPECT_EQ (juce::Justification::centredLeft, 33);
    EXPECT_EQ (juce::Justification::centredRight, 34);
    EXPECT_EQ (juce::Justification::centredTop, 12);
    EXPECT_EQ (juce::Justification::centredBottom, 20);
    EXPECT_EQ (juce::Justification::topLeft, 9);
    EXPECT_EQ (juce::Justification::topRight, 10);
    EXPECT_EQ (juce::Justification::bottomLeft, 17);
    EXPECT_EQ (juce::Justification::bottomRight, 18);
    EXPECT_EQ (juce::Justification::centred, 36);
}

TEST (DESIGN_PARSER, AlignmentValuesOfOtherJsonTypes)
{
    // Null, numbers, objects and arrays are no alignment word: centred.
    for (const char* pair : { R"("textAlignH":null,"textAlignV":"TOP")", R"("textAlignH":1,"textAlignV":2)",
                              R"("textAlignH":{"v":"LEFT"},"textAlignV":["TOP"])" })
    {
        // Null for H with "TOP" for V gives 36, not centredTop's 12: a present null is a value
        // that is no word, not a missing key, so the pair fails as a whole.
        const auto node = parse_ok ("{\"type\":\"TEXT\"," + juce::String (pair) + "}");
        EXPECT_EQ (node.justification.getFlags(), 36) << pair;
    }
}

// ---------------------------------------------------------------------------------------------
// Colours

TEST (DESIGN_PARSER, ColourFromJsonTable)
{
    struct ROW_T
    {
        const char* json;
        // The expected getARGB value, alpha in the top byte.
        juce::uint32 argb;
    };

    // E.g. {"r":300,"g":-5,"b":12.9}: 300 clamps to 255 (ff), -5 to 0, 12.9 is cut to 12 (0c), and
    // the missing alpha is 255, giving 0xffff000c; a present "a": null reads 0, so only absence
    // makes a colour opaque.
    const ROW_T rows[] = {
        { R"({"r": 26, "g": 26, "b": 46, "a": 255})", 0xff1a1a2e },
        { R"({"r": 300, "g": -5, "b": 12.9})", 0xffff000c }, // components clamped and cut toward zero
        { R"({"r": 255.9, "g": 0, "b": 0})", 0xffff0000 },
        { R"({"r": 0, "g": -1, "b": 0})", 0xff000000 },
        { R"({"r": 1, "g": 2, "b": 3})", 0xff010203 }, // missing alpha: opaque
        { R"({})", 0xff000000 }, // missing components: 0, alpha 255
        { R"({"a": 0})", 0x00000000 },
        { R"({"r": 10, "a": 128.99})", 0x800a0000 },
        { R"({"r": -0.5, "g": 0.99, "b": 254.999})", 0xff0000fe },
        { R"({"r": -255.5, "g": 256, "b": 1e300, "a": -1e300})", 0x0000ffff },
        { R"({"r": 99999999999, "g": -99999999999, "b": 1e3})", 0xffff00ff },
        { R"({"r": "12", "g": "12.9", "b": "300", "a": "0x20"})", 0x000c0cff }, // numeric strings; "0x20" reads 0
        { R"({"r": "red", "g": "", "b": " 7"})", 0xff000007 },
        { R"({"r": true, "g": false, "b": null, "a": null})", 0x00010000 },
        { R"({"r": {"v": 5}, "g": [9], "b": 3})", 0xff000003 },
        { R"({"R": 255, "G": 255, "B": 255, "A": 0})", 0xff000000 }, // keys are case-sensitive
        { R"({"r": 20, "g": 30, "b": 40, "a": 50, "extra": 60})", 0x32141e28 },
        // Not an object: transparent black.
        { R"([255, 255, 255, 255])", 0x00000000 },
        { R"("#ffffff")", 0x00000000 },
        { R"(16777215)", 0x00000000 },
        { R"(null)", 0x00000000 },
        { R"(true)", 0x00000000 },
    };

    for (const auto& row : rows)
    {
        // fromString lets rows hold values that are no object; each of them gives transparent
        // black, as the void var after the loop does.
        const auto colour = colour_from_json (juce::JSON::fromString (row.json));
        EXPECT_EQ (colour.getARGB(), row.argb) << row.json << " gave " << colour.toDisplayString (true);
    }

    // {} is a void var here, the value a missing key gives.
    EXPECT_EQ (colour_from_json ({}).getARGB(), 0x00000000u);
}

TEST (DESIGN_PARSER, EveryColourKeyIsReadAlike)
{
    // Each of the four colour keys gets the clamped example, so all must read 0xffff000c.
    const juce::String colour = R"({"r": 300, "g": -5, "b": 12.9})";
    const auto node = parse_ok (R"({"type":"FRAME","fill":)" + colour + R"(,"stroke":)" + colour
                                + R"(,"activeFill":)" + colour + R"(,"pressedFill":)" + colour + "}");

    // One loop over copies of each flag and colour pair checks all four keys.
    for (const auto& [flag, value] : { std::pair { node.has_fill, node.fill }, std::pair { node.has_stroke, node.stroke },
                                       std::pair { node.has_active_fill, node.active_fill },
                                       std::pair { node.has_pressed_fill, node.pressed_fill } })
    {
        EXPECT_TRUE (flag);
        EXPECT_EQ (value.getARGB(), 0xffff000cu);
    }
}

TEST (DESIGN_PARSER, ColourKeysThatAreNoObjectMeanNoColour)
{
    // Strings, arrays, numbers, booleans and null all leave every colour unset; "strokeWeight": 3
    // is dropped too because there is no stroke, so the whole record equals a bare FRAME.
    for (const char* value : { "null", "\"#ff0000\"", "[255, 0, 0, 255]", "4278190335", "true", "[]" })
    {
        const juce::String v (value);
        const auto node = parse_ok (R"({"type":"FRAME","fill":)" + v + R"(,"stroke":)" + v + R"(,"strokeWeight":3,"activeFill":)" + v
                                    + R"(,"pressedFill":)" + v + "}");
        EXPECT_EQ (describe (node), describe (node_of_type ("FRAME"))) << value;
    }

    // An empty object is a colour: opaque black.
    const auto node = parse_ok (R"({"type":"FRAME","fill":{}})");
    // Every component is missing: 0 each, alpha 255.
    EXPECT_TRUE (node.has_fill);
    EXPECT_EQ (node.fill.getARGB(), 0xff000000u);
}

// ---------------------------------------------------------------------------------------------
// Outline weight

TEST (DESIGN_PARSER, StrokeWeightIsReadOnlyWithAStroke)
{
    struct ROW_T
    {
        const char* keys;
        bool has_stroke;
        float weight;
    };

    // The weight is read only when "stroke" is an object, whatever the key order (the fourth row
    // puts it first); a present null or {} converts to 0 and replaces the default 1, and "4" reads
    // as 4.
    const ROW_T rows[] = {
        { R"("strokeWeight": 3)", false, 1.0f },
        { R"("strokeWeight": 3, "stroke": null)", false, 1.0f },
        { R"("strokeWeight": 3, "stroke": "white")", false, 1.0f },
        { R"("strokeWeight": 3, "stroke": {"r": 1})", true, 3.0f },
        { R"("stroke": {"r": 1})", true, 1.0f },
        { R"("stroke": {"r": 1}, "strokeWeight": 0.5)", true, 0.5f },
        { R"("stroke": {"r": 1}, "strokeWeight": "4")", true, 4.0f },
        { R"("stroke": {"r": 1}, "strokeWeight": null)", true, 0.0f }, // present: the framework's 0
        { R"("stroke": {"r": 1}, "strokeWeight": {})", true, 0.0f },
    };

    for (const auto& row : rows)
    {
        // A RECTANGLE, so no text key or type rule plays a part in these rows.
        const auto node = parse_ok (R"({"type":"RECTANGLE",)" + juce::String (row.keys) + "}");
        EXPECT_EQ (node.has_stroke, row.has_stroke) << row.keys;
        EXPECT_EQ (node.stroke_weight, row.weight) << row.keys;
    }
}

// ---------------------------------------------------------------------------------------------
// Children

TEST (DESIGN_PARSER, ChildrenThatAreNoNodesAreSkipped)
{
    // One child (the rectangle) and one skipping line.
    {
        // The number is dropped silently, the name-only object logs one skipping line, and only
        // the rectangle is kept.
        test::LOG_CAPTURE_T log;
        const auto node = parse_ok (R"({"type":"FRAME","children":[1, {"name":"only a name"}, {"type":"RECTANGLE"}]})");
        ASSERT_EQ (node.children.size(), 1u);
        EXPECT_EQ (describe (node.children[0]), describe (node_of_type ("RECTANGLE")));
        EXPECT_EQ (log.lines(), juce::StringArray { SKIP_LINE });
    }

    struct ROW_T
    {
        const char* children;
        std::vector<const char*> kept; // names of the children kept, in order
        // Skipping lines expected: one for each object child without a usable type.
        int skip_lines;
    };

    // Second row: strings, scalars and arrays are dropped without a line, and nodes inside a
    // nested array are not looked for. Fourth row: typeless "x" logs one line and its children,
    // the typeless "deeper" among them, are not walked.
    const ROW_T rows[] = {
        { R"([])", {}, 0 },
        { R"(["FRAME", null, true, 2.5, [], [{"type":"FRAME"}]])", {}, 0 },
        { R"([{"type":"TEXT","name":"a"}, {"type":""}, {"type":"FRAME","name":"b"}, {}, {"type":"RECTANGLE","name":"c"}])",
          { "a", "b", "c" },
          2 },
        { R"([{"name":"x","children":[{"type":"FRAME"},{"name":"deeper"}]}, {"type":"FRAME","name":"y"}])", { "y" }, 1 },
        { R"([{"type":null,"name":"n"}, {"type":{},"name":"o"}, {"type":["FRAME"],"name":"p"}])", {}, 3 },
        { R"([{"type":"FRAME","name":"1"},{"type":"FRAME","name":"2"},{"type":"FRAME","name":"3"},{"type":"FRAME","name":"4"}])",
          { "1", "2", "3", "4" },
          0 },
    };

    for (const auto& row : rows)
    {
        test::LOG_CAPTURE_T log;
        // The row's text becomes the value of the root's "children" key.
        const auto node = parse_ok (R"({"type":"FRAME","children":)" + juce::String (row.children) + "}");

        std::vector<std::string> names;
        for (const auto& child : node.children)
            names.push_back (child.name.toStdString());

        EXPECT_EQ (names, std::vector<std::string> (row.kept.begin(), row.kept.end())) << row.children;
        EXPECT_EQ (log.count_starting_with (SKIP_LINE), row.skip_lines) << row.children;
        // Pins that nothing but the skipping lines was logged.
        EXPECT_EQ (log.lines().size(), row.skip_lines) << row.children;
    }
}

TEST (DESIGN_PARSER, ChildrenThatAreNoArrayMeanNone)
{
    // A string holding JSON is not read again, and "children" that is no array gives no children
    // and no log line.
    for (const char* children : { "null", "{}", R"({"type":"FRAME"})", R"("[{\"type\":\"FRAME\"}]")", "3" })
    {
        test::LOG_CAPTURE_T log;
        const auto node = parse_ok (R"({"type":"FRAME","children":)" + juce::String (children) + "}");
        EXPECT_TRUE (node.children.empty()) << children;
        EXPECT_TRUE (log.lines().isEmpty()) << children;
    }
}

TEST (DESIGN_PARSER, GrandchildrenAreReadInOrderAndCopiesAreDeep)
{
    const auto root = parse_ok (R"({"type":"FRAME","name":"root","children":[
        {"type":"FRAME","name":"a","children":[{"type":"TEXT","name":"a1","characters":"one"},{"type":"RECTANGLE","name":"a2"}]},
        {"type":"RECTANGLE","name":"b"},
        {"type":"FRAME","name":"c","children":[{"type":"FRAME","name":"c1","children":[{"type":"TEXT","name":"c11"}]}]}]})");

    // ASSERT before indexing, so a short vector stops the test instead of reading past its end.
    ASSERT_EQ (root.children.size(), 3u);
    EXPECT_EQ (root.children[0].name, "a");
    ASSERT_EQ (root.children[0].children.size(), 2u);
    EXPECT_EQ (root.children[0].children[0].characters, "one");
    EXPECT_EQ (root.children[0].children[1].name, "a2");
    EXPECT_EQ (root.children[1].name, "b");
    ASSERT_EQ (root.children[2].children.size(), 1u);
    ASSERT_EQ (root.children[2].children[0].children.size(), 1u);
    EXPECT_EQ (root.children[2].children[0].children[0].name, "c11");

    // A copy holds its own children vector: changing a grandchild of the copy must leave root
    // unchanged.
    auto copy = root;
    copy.children[0].children[0].characters = "changed";
    EXPECT_EQ (root.children[0].children[0].characters, "one");
    // A copy-constructed record describes the same as its source, grandchildren included.
    EXPECT_EQ (describe (FIGMA_NODE_T (root)), describe (root));
}

// ---------------------------------------------------------------------------------------------
// Options, icons, conversions

TEST (DESIGN_PARSER, OptionsAreTakenAsText)
{
    struct ROW_T
    {
        const char* options;
        juce::StringArray expected;
    };

    // A value that is no array gives no options; each element is taken as text: true "1", false
    // "0", null "", an object or array "", numbers as these rows show; duplicates stay, in order.
    const ROW_T rows[] = {
        { R"([3, "4/4"])", { "3", "4/4" } }, // elements taken as text
        { R"(["3/4", "4/4", "5/4"])", { "3/4", "4/4", "5/4" } },
        { R"([])", {} },
        { R"("3/4")", {} },
        { R"({"0": "3/4"})", {} },
        { R"(null)", {} },
        { R"([2.5, -1, true, false, null, ""])", { "2.5", "-1", "1", "0", "", "" } },
        { R"([{"text": "4/4"}, ["4/4"]])", { "", "" } }, // an object or array gives ""
        { R"(["a", "a", "b"])", { "a", "a", "b" } },
    };

    for (const auto& row : rows)
    {
        const auto node = parse_ok (R"({"type":"FRAME","kind":"dropdown","options":)" + juce::String (row.options) + "}");
        EXPECT_EQ (node.options, row.expected) << row.options << " gave [" << node.options.joinIntoString ("|") << "]";
    }
}

TEST (DESIGN_PARSER, IconNeedsANonEmptySvgPath)
{
    struct ROW_T
    {
        const char* icon;
        bool has_icon;
        const char* svg_path;
    };

    // has_icon needs an object whose "svg_path" is non-empty text; " " counts, so the path is not
    // trimmed, other keys of the icon are ignored, and "svgPath" is a different key.
    const ROW_T rows[] = {
        { R"({"svg_path": "M0 0L1 1Z"})", true, "M0 0L1 1Z" },
        { R"({"svg_path": "M0 0L1 1Z", "width": 16, "fill": "none"})", true, "M0 0L1 1Z" },
        { R"({"svg_path": ""})", false, "" },
        { R"({})", false, "" },
        { R"({"svgPath": "M0 0L1 1Z"})", false, "" },
        { R"({"svg_path": null})", false, "" },
        { R"({"svg_path": {}})", false, "" },
        { R"("M0 0L1 1Z")", false, "" },
        { R"(["M0 0L1 1Z"])", false, "" },
        { R"(null)", false, "" },
        { R"({"svg_path": " "})", true, " " },
    };

    for (const auto& row : rows)
    {
        // Both a shape and TEXT, so icon reading does not depend on the type.
        for (const char* type : { "RECTANGLE", "TEXT" })
        {
            const auto node = parse_ok ("{\"type\":\"" + juce::String (type) + "\",\"icon\":" + row.icon + "}");
            EXPECT_EQ (node.has_icon, row.has_icon) << row.icon;
            EXPECT_EQ (node.svg_path, row.svg_path) << row.icon;
        }
    }
}

TEST (DESIGN_PARSER, ValuesOfOtherJsonTypesAreConverted)
{
    // Numeric strings give their numbers; objects and arrays give 0, "" or false.
    struct ROW_T
    {
        const char* keys;
        float x, w, corner_radius, font_size;
        bool interactive, font_bold;
        const char* name;
        const char* trigger;
    };

    // Row two: "fontSize": "abc" gives 0, not the default 14, because the key is present; "1e1"
    // reads 10, " 8" reads 8, "yes" is true and "no" false. Row six: 0.5 is true and the string
    // "false" false.
    const ROW_T rows[] = {
        { R"("x":"12.5","w":"40","cornerRadius":"6","fontSize":"18","interactive":"true","fontBold":"1","name":7,"trigger":2.5)",
          12.5f, 40.0f, 6.0f, 18.0f, true, true, "7", "2.5" },
        { R"("x":"-3","w":" 8","cornerRadius":"1e1","fontSize":"abc","interactive":"yes","fontBold":"no","name":true,"trigger":false)",
          -3.0f, 8.0f, 10.0f, 0.0f, true, false, "1", "0" },
        { R"("x":{},"w":[],"cornerRadius":{"r":6},"fontSize":[18],"interactive":{},"fontBold":[true],"name":{},"trigger":[])",
          0.0f, 0.0f, 0.0f, 0.0f, false, false, "", "" },
        { R"("x":null,"w":null,"cornerRadius":null,"fontSize":null,"interactive":null,"fontBold":null,"name":null,"trigger":null)",
          0.0f, 0.0f, 0.0f, 0.0f, false, false, "", "" },
        { R"("x":true,"w":false,"cornerRadius":999,"fontSize":9,"interactive":1,"fontBold":0,"name":"n","trigger":"t")",
          1.0f, 0.0f, 999.0f, 9.0f, true, false, "n", "t" },
        { R"("x":0.1,"w":13.957447,"cornerRadius":-2,"fontSize":2.5e1,"interactive":0.5,"fontBold":"false","name":"","trigger":"")",
          0.1f, 13.957447f, -2.0f, 25.0f, true, false, "", "" },
    };

    for (const auto& row : rows)
    {
        // TEXT, so fontSize and fontBold are read alongside the other keys.
        const auto node = parse_ok (R"({"type":"TEXT",)" + juce::String (row.keys) + "}");
        // EXPECT_FLOAT_EQ allows for float rounding of values such as 13.957447.
        EXPECT_FLOAT_EQ (node.x, row.x) << row.keys;
        EXPECT_FLOAT_EQ (node.w, row.w) << row.keys;
        EXPECT_FLOAT_EQ (node.corner_radius, row.corner_radius) << row.keys;
        EXPECT_FLOAT_EQ (node.font_size, row.font_size) << row.keys;
        EXPECT_EQ (node.interactive, row.interactive) << row.keys;
        EXPECT_EQ (node.font_bold, row.font_bold) << row.keys;
        EXPECT_EQ (node.name, row.name) << row.keys;
        EXPECT_EQ (node.trigger, row.trigger) << row.keys;
    }
}

TEST (DESIGN_PARSER, KeysAreCaseSensitiveAndUnknownKeysIgnored)
{
    // Capitalised keys are not their lowercase keys and unknown keys are ignored, so the record is
    // a bare FRAME; "Children" is not walked.
    const auto node = parse_ok (R"({"type":"FRAME","Name":"N","X":5,"W":5,"Fill":{"r":1},"Interactive":true,"Children":[{"type":"FRAME"}],
                                    "next_state":"MAIN_VIEW","activeFillToken":"t","pressedFillToken":"t","schema_version":2,"extra":[1,2]})");
    EXPECT_EQ (describe (node), describe (node_of_type ("FRAME")));
}

TEST (DESIGN_PARSER, NeverReadKeysChangeNothing)
{
    // schema_version, next_state, activeFillToken and pressedFillToken may be removed.
    const juce::String with = R"({"type":"FRAME","schema_version":2,"interactive":true,"kind":"button","controlName":"mixer",
        "trigger":"mixer_button_click","next_state":"MIXER_VIEW","activeFill":{"r":1,"g":2,"b":3},"activeFillToken":"color/base/white",
        "pressedFill":{"r":4,"g":5,"b":6},"pressedFillToken":"color/state/success"})";
    // The same node without the four keys; equal descriptions show those keys have no effect.
    const juce::String without = R"({"type":"FRAME","interactive":true,"kind":"button","controlName":"mixer",
        "trigger":"mixer_button_click","activeFill":{"r":1,"g":2,"b":3},"pressedFill":{"r":4,"g":5,"b":6}})";
    EXPECT_EQ (describe (parse_ok (with)), describe (parse_ok (without)));
}

TEST (DESIGN_PARSER, ReserialisedTextParsesTheSame)
{
    // The main view hands over juce::JSON::toString (value, false, 15) of what it parsed.
    const juce::String text = juce::CharPointer_UTF8 (R"({"type":"FRAME","name":"é — ←","x":13.957447,"y":0.1,"w":1280,"h":720,"fill":{"r":26,"g":26,"b":46,"a":255},
        "children":[{"type":"TEXT","characters":"Quote \" and \\ backslash","textAlignH":"LEFT","textAlignV":"TOP"}]})");
    // juce::JSON::toString with false (not all on one line) and 15 decimal places; the text read
    // again must give the same floats, the escaped quote and backslash, and the non-ASCII name.
    const auto reserialised = juce::JSON::toString (juce::JSON::parse (text), false, 15);
    EXPECT_EQ (describe (parse_ok (reserialised)), describe (parse_ok (text)));
    EXPECT_EQ (parse_ok (reserialised).children.at (0).characters, "Quote \" and \\ backslash");
    // The same name written out as UTF-8 byte escapes, compared after the round trip.
    EXPECT_EQ (parse_ok (reserialised).name, juce::String (juce::CharPointer_UTF8 ("\xc3\xa9 \xe2\x80\x94 \xe2\x86\x90")));
}

// ---------------------------------------------------------------------------------------------
// Deep nesting: a text holds at most 512 levels of arrays and objects, so a tree at most 255
// levels of nodes below its root (node k lies at nesting 2k + 1).

constexpr int JSON_LEVELS = 512;
// The root sits at nesting 1, its children array at 2, its child at 3; node 255 thus sits at 511,
// leaving one level for an object such as a fill on the deepest node.
constexpr int NODE_LEVELS = 255;
// The exact line logged when a text goes past the depth bound.
const juce::String TOO_DEEP = "[figma_parser] JSON parse failed: nesting deeper than 512 levels of arrays and objects";

TEST (DESIGN_PARSER, HundredThousandOpeningBracketsAreRefused)
{
    // Unclosed brackets, closed brackets, nested object keys and deep brackets under a node's
    // "children" all give this one line, with no end-of-input or syntax message.
    for (const auto& text : { repeat ("[", 100000), repeat ("[", 100000) + repeat ("]", 100000), repeat ("{\"a\":", 100000),
                              "{\"type\":\"FRAME\",\"children\":" + repeat ("[", 100000) })
    {
        test::LOG_CAPTURE_T log;
        EXPECT_FALSE (parse_figma_json (text).has_value());
        EXPECT_EQ (log.lines(), juce::StringArray { TOO_DEEP });
    }
}

TEST (DESIGN_PARSER, HundredThousandNestedNodesAreRefused)
{
    for (const bool closed : { true, false })
    {
        // 100000 node levels, closed or left open, are far past 256; both are refused for depth
        // alone.
        const auto text = nested_frames (100000, closed);
        test::LOG_CAPTURE_T log;
        EXPECT_FALSE (parse_figma_json (text).has_value());
        EXPECT_EQ (log.lines(), juce::StringArray { TOO_DEEP });
    }
}

TEST (DESIGN_PARSER, NestingUpToTheBoundIsRead)
{
    // The deepest tree a text may hold, with a fill object on its deepest node at the bound exactly.
    {
        // 256 nodes give a depth of 255; the fill object on the deepest node sits at nesting 512,
        // so the text passes the check at 512 and fails it at 511, exactly at the bound.
        const auto levels = NODE_LEVELS + 1;
        // Only the innermost node is written as {"type":"FRAME"} followed by "}"; the others
        // continue with ",\"children\":[", so only it gets the fill.
        auto text = nested_frames (levels).replace ("{\"type\":\"FRAME\"}", "{\"type\":\"FRAME\",\"fill\":{\"r\":7}}");
        ASSERT_TRUE (within_nesting (text, JSON_LEVELS));
        ASSERT_FALSE (within_nesting (text, JSON_LEVELS - 1));

        test::LOG_CAPTURE_T log;
        const auto root = parse_ok (text);
        EXPECT_EQ (depth_of (root), NODE_LEVELS);

        const auto* deepest = &root;
        while (! deepest->children.empty())
            deepest = &deepest->children.front();
        EXPECT_TRUE (deepest->has_fill);
        // "r": 7 with g and b missing and alpha 255 gives 0xff070000.
        EXPECT_EQ (deepest->fill.getARGB(), 0xff070000u);
        EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");
    }

    // One node more is one level too deep: the text is refused as a whole.
    {
        test::LOG_CAPTURE_T log;
        // 257 nodes put the deepest at nesting 513, one past the bound.
        EXPECT_FALSE (parse_figma_json (nested_frames (NODE_LEVELS + 2)).has_value());
        EXPECT_EQ (log.lines(), juce::StringArray { TOO_DEEP });
    }

    // Plain arrays: 512 levels are read (and are no node), 513 are not.
    {
        test::LOG_CAPTURE_T log;
        // 512 nested arrays pass the depth check; a root that is an array gives no node and no
        // line.
        EXPECT_FALSE (parse_figma_json (repeat ("[", JSON_LEVELS) + repeat ("]", JSON_LEVELS)).has_value());
        EXPECT_TRUE (log.lines().isEmpty());
        // 513 levels give the depth line instead.
        EXPECT_FALSE (parse_figma_json (repeat ("[", JSON_LEVELS + 1) + repeat ("]", JSON_LEVELS + 1)).has_value());
        EXPECT_EQ (log.lines(), juce::StringArray { TOO_DEEP });
    }
}

TEST (DESIGN_PARSER, BracketsInsideStringsDoNotCount)
{
    // A node whose texts are full of brackets is read as usual.
    const auto brackets = repeat ("[{", 2000);
    // 4000 bracket characters inside a string would be far past 512 if counted; the name adds an
    // escaped quote and backslash next to brackets.
    const auto node = parse_ok (R"({"type":"TEXT","characters":")" + brackets + R"(","name":"\"[[[\\"})");
    EXPECT_EQ (node.characters, brackets);
    EXPECT_EQ (node.name, "\"[[[\\");
}

TEST (DESIGN_PARSER, DeepestAcceptedTextParsesOnASmallStack)
{
    // What the bound buys: the deepest text parse_figma_json reads (JSON reader, node walk and the
    // release of both) fits in a quarter of the 1 MB default stack of a Windows thread.
    class PARSE_THREAD_T final : public juce::Thread
    {
    public:
        // A stack of 256 KB, a quarter of the 1 MB default the comment above names.
        explicit PARSE_THREAD_T (juce::String text_to_parse)
            : juce::Thread ("deep parse", 256 * 1024),
              text (std::move (text_to_parse))
        {
        }

        void run() override
        {
            const auto node = parse_figma_json (text);
            // -1 means parse_figma_json gave no node; -2, the initial value, stays only if run
            // never got this far.
            depth = node.has_value() ? depth_of (*node) : -1;

            juce::var parsed;
            // The plain JUCE reader and writer are run on 512 nested arrays on the same small
            // stack.
            arrays_ok = juce::JSON::parse (repeat ("[", JSON_LEVELS) + repeat ("]", JSON_LEVELS), parsed).wasOk()
                && juce::JSON::toString (parsed, false, 15).isNotEmpty();
        }

        const juce::String text;
        // Atomic because run writes them on the parse thread and the test thread reads them after
        // it exits.
        std::atomic<int> depth { -2 };
        std::atomic<bool> arrays_ok { false };
    };

    PARSE_THREAD_T thread (nested_frames (NODE_LEVELS + 1));
    ASSERT_TRUE (thread.startThread());
    // Waits up to 60000 ms for run to finish before reading its results.
    ASSERT_TRUE (thread.waitForThreadToExit (60000));
    EXPECT_EQ (thread.depth.load(), NODE_LEVELS);
    EXPECT_TRUE (thread.arrays_ok.load());
}

TEST (DESIGN_PARSER, NodeWalkStopsAtTheDepthBoundForValuesBuiltInMemory)
{
    // A value built in memory never went through the text check; the walk still stops.
    constexpr int levels = 3000;
    juce::var root;
    {
        juce::var innermost (new juce::DynamicObject());
        innermost.getDynamicObject()->setProperty ("type", "RECTANGLE");
        innermost.getDynamicObject()->setProperty ("name", "innermost");
        juce::var current = innermost;

        // Each pass wraps the chain in a new FRAME whose "children" array holds it; after 2999
        // passes the root lies 2999 levels above the innermost RECTANGLE.
        for (int i = 1; i < levels; ++i)
        {
            juce::var parent (new juce::DynamicObject());
            parent.getDynamicObject()->setProperty ("type", "FRAME");
            parent.getDynamicObject()->setProperty ("children", juce::Array<juce::var> { current });
            current = parent;
        }

        root = current;
    }

    test::LOG_CAPTURE_T log;
    // The var goes straight to parse_figma_node, with no text check; the walk keeps 255 levels
    // below the root and logs one line for the nodes it drops.
    const auto node = parse_figma_node (root);
    EXPECT_EQ (depth_of (node), NODE_LEVELS);
    EXPECT_EQ (log.lines(), juce::StringArray { "[figma_parser] skipping children: nodes nested deeper than 255 levels" });

    // Release the chain from the inside out, so that the test's own clean-up does not recurse 3000 deep.
    std::vector<juce::var> chain;
    // Follows first children down, keeping a reference to every object; a void var from the
    // innermost node's missing "children" ends the loop.
    for (auto current = root; current.getDynamicObject() != nullptr;)
    {
        chain.push_back (current);
        const auto* children = current.getProperty ("children", {}).getArray();
        current = children != nullptr && ! children->isEmpty() ? children->getFirst() : juce::var();
    }
    // One entry per built object, 3000 in all, so every object is held by the chain.
    ASSERT_EQ (chain.size(), (size_t) levels);
    // Root no longer holds the outermost object; the chain's first entry does.
    root = juce::var();
    // Each object loses its "children" while the next entry of the chain still holds that child,
    // so releasing the link frees an object with nothing below it and no release recurses.
    for (auto& link : chain)
    {
        if (auto* object = link.getDynamicObject())
            object->removeProperty ("children");

        link = juce::var();
    }
}
} // namespace sonvella
