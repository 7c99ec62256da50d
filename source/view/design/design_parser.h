// The design parser: turns the JSON text of one state tree of the design document into a tree of FIGMA_NODE_T records. It never throws, skips what it
// cannot use and reports through the diagnostic log under the tag "[figma_parser]".
//
// Depth: the text is read with parse_strict_json, so only strict JSON nested at most
// MAX_JSON_NESTING levels of arrays and objects reaches juce::JSON::parse; any other text counts as
// invalid JSON, with the strict parser's message. A node tree read
// from such a text is at most MAX_DESIGN_NODE_DEPTH levels below its root, and parse_figma_node
// never recurses deeper than that either, whatever value it is given.
#pragma once

#include "base/text/strict_json.h"
#include "view/design/figma_node.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace sonvella
{
// The design document's key names, in one place. Keys are case-sensitive.
namespace design_key
{
// Node keys.
inline constexpr const char* name = "name";
inline constexpr const char* type = "type";
inline constexpr const char* x = "x";
inline constexpr const char* y = "y";
inline constexpr const char* w = "w";
inline constexpr const char* h = "h";
inline constexpr const char* fill = "fill";
inline constexpr const char* stroke = "stroke";
inline constexpr const char* stroke_weight = "strokeWeight";
inline constexpr const char* corner_radius = "cornerRadius";
inline constexpr const char* characters = "characters";
inline constexpr const char* font_family = "fontFamily";
inline constexpr const char* font_size = "fontSize";
inline constexpr const char* font_bold = "fontBold";
inline constexpr const char* text_align_h = "textAlignH";
inline constexpr const char* text_align_v = "textAlignV";
inline constexpr const char* interactive = "interactive";
inline constexpr const char* trigger = "trigger";
inline constexpr const char* kind = "kind";
inline constexpr const char* control_name = "controlName";
inline constexpr const char* options = "options";
inline constexpr const char* active_fill = "activeFill";
inline constexpr const char* pressed_fill = "pressedFill";
inline constexpr const char* icon = "icon";
inline constexpr const char* children = "children";

// Member of an icon object.
inline constexpr const char* svg_path = "svg_path";

// Members of a colour object.
inline constexpr const char* red = "r";
inline constexpr const char* green = "g";
inline constexpr const char* blue = "b";
inline constexpr const char* alpha = "a";

// Top level of the document: the states are read by design_document.cpp, the version by nothing;
// never by the parser.
inline constexpr const char* additional_states = "additional_states";
inline constexpr const char* schema_version = "schema_version";
} // namespace design_key

// The keyword values the parser compares with (exact, case-sensitive).
namespace design_value
{
inline constexpr const char* text_type = "TEXT";
inline constexpr const char* align_left = "LEFT";
inline constexpr const char* align_center = "CENTER";
inline constexpr const char* align_right = "RIGHT";
inline constexpr const char* align_top = "TOP";
inline constexpr const char* align_bottom = "BOTTOM";
} // namespace design_value

// The values of a node's "kind": the control kinds the view knows (control_kinds.h gives each
// its behaviour; any other kind behaves as a button).
namespace design_kind
{
inline constexpr const char* button = "button";
inline constexpr const char* toggle = "toggle";
inline constexpr const char* dropdown = "dropdown";
inline constexpr const char* numberbox = "numberbox";
inline constexpr const char* text_input = "text_input";
// A panel-level click surface.
inline constexpr const char* mvp = "mvp";
} // namespace design_kind

// A node at this depth below its root (the root is depth 0) is the deepest one a text within
// MAX_JSON_NESTING can hold: node k lies at nesting 2k + 1 (an object in a children array).
// parse_figma_node reads no children below it, logging one line when it leaves some out.
constexpr int MAX_DESIGN_NODE_DEPTH = (MAX_JSON_NESTING - 1) / 2;

// The root record of one state tree, or nothing when the text is empty, is not valid JSON
// (nesting deeper than MAX_JSON_NESTING included) or its top-level value is no node.
std::optional<FIGMA_NODE_T> parse_figma_json (const juce::String& json_text);

// True when the value is a JSON object whose "type", taken as text, is non-empty. An object
// without one logs "[figma_parser] skipping node: missing 'type' field".
bool has_node_type (const juce::var& value);

// The record of a value that passed has_node_type, with all its children read recursively
// (down to MAX_DESIGN_NODE_DEPTH).
FIGMA_NODE_T parse_figma_node (const juce::var& value);

// The colour of a colour object {r, g, b, a}: missing r, g, b count 0, a missing a 255; each
// component cut toward zero and clamped to 0...255. Anything but an object: transparent black.
juce::Colour colour_from_json (const juce::var& value);
} // namespace sonvella
