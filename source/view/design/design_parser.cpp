#include "view/design/design_parser.h"

#include "base/log/file_log.h"

#include <algorithm>
#include <cmath>

namespace sonvella
{
namespace
{
// The key names as identifiers, made once (a juce::Identifier made from text looks the text up
// in JUCE's global string pool).
struct KEYS_T
{
    const juce::Identifier name { design_key::name };
    const juce::Identifier type { design_key::type };
    const juce::Identifier x { design_key::x };
    const juce::Identifier y { design_key::y };
    const juce::Identifier w { design_key::w };
    const juce::Identifier h { design_key::h };
    const juce::Identifier fill { design_key::fill };
    const juce::Identifier stroke { design_key::stroke };
    const juce::Identifier stroke_weight { design_key::stroke_weight };
    const juce::Identifier corner_radius { design_key::corner_radius };
    const juce::Identifier characters { design_key::characters };
    const juce::Identifier font_family { design_key::font_family };
    const juce::Identifier font_size { design_key::font_size };
    const juce::Identifier font_bold { design_key::font_bold };
    const juce::Identifier text_align_h { design_key::text_align_h };
    const juce::Identifier text_align_v { design_key::text_align_v };
    const juce::Identifier interactive { design_key::interactive };
    const juce::Identifier trigger { design_key::trigger };
    const juce::Identifier kind { design_key::kind };
    const juce::Identifier control_name { design_key::control_name };
    const juce::Identifier options { design_key::options };
    const juce::Identifier active_fill { design_key::active_fill };
    const juce::Identifier pressed_fill { design_key::pressed_fill };
    const juce::Identifier icon { design_key::icon };
    const juce::Identifier children { design_key::children };
    const juce::Identifier svg_path { design_key::svg_path };
    const juce::Identifier red { design_key::red };
    const juce::Identifier green { design_key::green };
    const juce::Identifier blue { design_key::blue };
    const juce::Identifier alpha { design_key::alpha };
};

const KEYS_T& keys()
{
    static const KEYS_T instance;
    return instance;
}

constexpr float DEFAULT_STROKE_WEIGHT = 1.0f;
constexpr float DEFAULT_FONT_SIZE = 14.0f;
constexpr int DEFAULT_ALPHA = 255;

// One row of the justification table: (textAlignH, textAlignV) -> flags.
struct ALIGNMENT_ROW_T
{
    const char* horizontal;
    const char* vertical;
    int justification;
};

// Searched in order; a pair that matches no row is centred.
const ALIGNMENT_ROW_T ALIGNMENT_TABLE[] = {
    { design_value::align_left, design_value::align_center, juce::Justification::centredLeft },
    { design_value::align_right, design_value::align_center, juce::Justification::centredRight },
    { design_value::align_center, design_value::align_top, juce::Justification::centredTop },
    { design_value::align_center, design_value::align_bottom, juce::Justification::centredBottom },
    { design_value::align_left, design_value::align_top, juce::Justification::topLeft },
    { design_value::align_right, design_value::align_top, juce::Justification::topRight },
    { design_value::align_left, design_value::align_bottom, juce::Justification::bottomLeft },
    { design_value::align_right, design_value::align_bottom, juce::Justification::bottomRight },
};

bool is_json_object (const juce::var& value)
{
    // var::isObject is also true for arrays; a JSON object is a DynamicObject.
    return value.getDynamicObject() != nullptr;
}

// The framework's conversions of a property value, except that an object or an array gives
// "" and false (JUCE would give "Object 0x…" or "[Array]", and true): a node never takes a
// memory address for a name. Numbers of objects and arrays are already 0 in JUCE.
juce::String text_of (const juce::var& value)
{
    return value.isObject() ? juce::String() : value.toString();
}

bool bool_of (const juce::var& value)
{
    return value.isObject() ? false : static_cast<bool> (value);
}

float float_of (const juce::var& value)
{
    return static_cast<float> (static_cast<double> (value));
}

// The value of `key` in a JSON object, or null when it has none (or is no object).
const juce::var* property_of (const juce::var& object_value, const juce::Identifier& key)
{
    const auto* object = object_value.getDynamicObject();
    return object != nullptr ? object->getProperties().getVarPointer (key) : nullptr;
}

juce::String text_property (const juce::var& node, const juce::Identifier& key, const juce::String& fallback = {})
{
    const auto* value = property_of (node, key);
    return value != nullptr ? text_of (*value) : fallback;
}

float float_property (const juce::var& node, const juce::Identifier& key, float fallback)
{
    const auto* value = property_of (node, key);
    return value != nullptr ? float_of (*value) : fallback;
}

bool bool_property (const juce::var& node, const juce::Identifier& key)
{
    const auto* value = property_of (node, key);
    return value != nullptr && bool_of (*value);
}

// A colour the node gives as an object under `key`: `has` set and `colour` read; anything else
// leaves both as they were.
void read_colour (const juce::var& node, const juce::Identifier& key, bool& has, juce::Colour& colour)
{
    if (const auto* value = property_of (node, key); value != nullptr && is_json_object (*value))
    {
        has = true;
        colour = colour_from_json (*value);
    }
}

// A colour component: the value as a number cut toward zero, clamped to 0...255. Clamping
// before the cut keeps huge and infinite values defined (255 or 0).
juce::uint8 colour_component (const juce::var& colour, const juce::Identifier& key, int fallback)
{
    const auto* value = property_of (colour, key);

    if (value == nullptr)
        return static_cast<juce::uint8> (fallback);

    const double number = value->isObject() ? 0.0 : static_cast<double> (*value);

    if (std::isnan (number))
        return 0;

    return static_cast<juce::uint8> (std::clamp (number, 0.0, 255.0));
}

int justification_of (const juce::String& horizontal, const juce::String& vertical)
{
    for (const auto& row : ALIGNMENT_TABLE)
        if (horizontal == row.horizontal && vertical == row.vertical)
            return row.justification;

    return juce::Justification::centred;
}

// One walk of parse_figma_node: whether it has logged the depth limit yet.
struct WALK_T
{
    bool depth_limit_logged = false;
};

// Name, type, box, fill, stroke and corners: what every node has.
void read_box (const juce::var& value, FIGMA_NODE_T& node)
{
    const auto& key = keys();

    node.name = text_property (value, key.name);
    node.type = text_property (value, key.type);
    node.x = float_property (value, key.x, 0.0f);
    node.y = float_property (value, key.y, 0.0f);
    node.w = float_property (value, key.w, 0.0f);
    node.h = float_property (value, key.h, 0.0f);
    read_colour (value, key.fill, node.has_fill, node.fill);
    read_colour (value, key.stroke, node.has_stroke, node.stroke);

    // strokeWeight belongs to the stroke: without a stroke object it is not read.
    if (node.has_stroke)
        node.stroke_weight = float_property (value, key.stroke_weight, DEFAULT_STROKE_WEIGHT);

    node.corner_radius = float_property (value, key.corner_radius, 0.0f);
}

// The characters and their font and alignment, read only for a text node.
void read_text (const juce::var& value, FIGMA_NODE_T& node)
{
    if (node.type != design_value::text_type)
        return;

    const auto& key = keys();
    node.characters = text_property (value, key.characters);
    node.font_family = text_property (value, key.font_family);
    node.font_size = float_property (value, key.font_size, DEFAULT_FONT_SIZE);
    node.font_bold = bool_property (value, key.font_bold);
    node.justification = juce::Justification (
        justification_of (text_property (value, key.text_align_h, design_value::align_center),
                          text_property (value, key.text_align_v, design_value::align_center)));
}

// What makes the node a control: its trigger, kind, name, options and the fills it shows when
// active or pressed.
void read_control (const juce::var& value, FIGMA_NODE_T& node)
{
    const auto& key = keys();

    node.interactive = bool_property (value, key.interactive);
    node.trigger = text_property (value, key.trigger);
    node.kind = text_property (value, key.kind);
    node.control_name = text_property (value, key.control_name);

    if (const auto* options = property_of (value, key.options); options != nullptr)
        if (const auto* elements = options->getArray(); elements != nullptr)
            for (const auto& element : *elements)
                node.options.add (text_of (element));

    read_colour (value, key.active_fill, node.has_active_fill, node.active_fill);
    read_colour (value, key.pressed_fill, node.has_pressed_fill, node.pressed_fill);
}

// The icon's path, when the node has an icon object with a non-empty one.
void read_icon (const juce::var& value, FIGMA_NODE_T& node)
{
    const auto* icon = property_of (value, keys().icon);

    if (icon == nullptr || ! is_json_object (*icon))
        return;

    if (auto path = text_property (*icon, keys().svg_path); path.isNotEmpty())
    {
        node.has_icon = true;
        node.svg_path = std::move (path);
    }
}

void read_node (const juce::var& value, FIGMA_NODE_T& node, int depth, WALK_T& walk);

// The children that are nodes, each read in full, down to MAX_DESIGN_NODE_DEPTH.
void read_children (const juce::var& value, FIGMA_NODE_T& node, int depth, WALK_T& walk)
{
    const auto* children = property_of (value, keys().children);
    const auto* elements = children != nullptr ? children->getArray() : nullptr;

    if (elements == nullptr || elements->isEmpty())
        return;

    if (depth >= MAX_DESIGN_NODE_DEPTH)
    {
        // Only a value built in memory gets here: a text within MAX_JSON_NESTING holds no object
        // this deep. Its children are left out, with one line per walk.
        const bool has_objects = std::any_of (elements->begin(), elements->end(), is_json_object);

        if (has_objects && ! walk.depth_limit_logged)
        {
            walk.depth_limit_logged = true;
            log_line ("[figma_parser] skipping children: nodes nested deeper than "
                      + juce::String (MAX_DESIGN_NODE_DEPTH) + " levels");
        }

        return;
    }

    // Room for every element at once, so the records built in place below never move.
    node.children.reserve (static_cast<size_t> (elements->size()));

    for (const auto& element : *elements)
    {
        if (! has_node_type (element))
            continue;

        node.children.emplace_back();
        read_node (element, node.children.back(), depth + 1, walk);
    }
}

void read_node (const juce::var& value, FIGMA_NODE_T& node, int depth, WALK_T& walk)
{
    read_box (value, node);
    read_text (value, node);
    read_control (value, node);
    read_icon (value, node);
    read_children (value, node, depth, walk);
}
} // namespace

std::optional<FIGMA_NODE_T> parse_figma_json (const juce::String& json_text)
{
    if (json_text.isEmpty())
    {
        log_line ("[figma_parser] empty JSON input");
        return std::nullopt;
    }

    juce::var parsed;

    if (const auto result = parse_strict_json (json_text, parsed); result.failed())
    {
        log_line ("[figma_parser] JSON parse failed: " + result.getErrorMessage());
        return std::nullopt;
    }

    if (! has_node_type (parsed))
        return std::nullopt;

    return parse_figma_node (parsed);
}

bool has_node_type (const juce::var& value)
{
    if (! is_json_object (value))
        return false;

    if (text_property (value, keys().type).isEmpty())
    {
        log_line ("[figma_parser] skipping node: missing 'type' field");
        return false;
    }

    return true;
}

FIGMA_NODE_T parse_figma_node (const juce::var& value)
{
    FIGMA_NODE_T node;
    WALK_T walk;
    read_node (value, node, 0, walk);
    return node;
}

juce::Colour colour_from_json (const juce::var& value)
{
    if (! is_json_object (value))
        return juce::Colour (0x00000000);

    const auto& key = keys();
    return juce::Colour (colour_component (value, key.red, 0),
                         colour_component (value, key.green, 0),
                         colour_component (value, key.blue, 0),
                         colour_component (value, key.alpha, DEFAULT_ALPHA));
}
} // namespace sonvella
