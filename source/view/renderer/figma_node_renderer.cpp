// Construction, layout, painting and mouse handling of the node renderer. What a click or a wheel
// step does for each control kind lives in control_kinds.cpp, the editors in control_editors.cpp.
#include "view/renderer/figma_node_renderer.h"

#include "base/log/file_log.h"
#include "view/controls/control_kinds.h"
#include "view/focus/tree_focus.h"

#include <cmath>

namespace sonvella
{
namespace
{
const juce::String TEXT_TYPE ("TEXT");
constexpr float DEFAULT_TEXT_SIZE = 14.0f;

// The framework's SVG path reader gathers the digits of a number's exponent in an int without a
// limit, so an exponent such as "1e9999999999" overflows it (undefined behaviour). Nine significant
// digits always fit, and no float needs more than three: path data with a longer exponent counts
// as path data that does not parse.
bool has_readable_exponents (const juce::String& path_data)
{
    for (auto p = path_data.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c != 'e' && c != 'E')
            continue;

        if (*p == '+' || *p == '-')
            ++p;

        while (*p == '0')
            ++p;

        for (int digits = 0; juce::CharacterFunctions::isDigit (*p); ++p)
            if (++digits > 9)
                return false;
    }

    return true;
}

// Path data that ends in an "H" or "V" without its number counts as path data that does not
// parse, so that such a node keeps its text or fill instead of an icon of no area.
bool ends_with_a_complete_command (const juce::String& path_data)
{
    auto last = path_data.getCharPointer().findTerminatingNull();
    const auto start = path_data.getCharPointer();

    while (last != start)
    {
        const auto c = *--last;

        if (! juce::CharacterFunctions::isWhitespace (c) && c != ',')
            return c != 'H' && c != 'h' && c != 'V' && c != 'v';
    }

    return true;
}

// Path data the framework's path reader reads correctly.
bool is_readable_path_data (const juce::String& path_data)
{
    return has_readable_exponents (path_data) && ends_with_a_complete_command (path_data);
}

// Boxes thinner than this, in design units, are not worth leaving out of what lies beneath them: a
// line of the grid cut out of each lane it crosses splits every row of the lanes into pieces, which
// costs far more than drawing its few pixels twice.
constexpr float MIN_LEFT_OUT_SIDE = 4.0f;

// Whether the node, in every state it can be in, fills its whole box with an opaque colour (a plain
// rectangle: the corners of a rounded one let what lies beneath show), and is worth leaving out of
// what lies beneath it.
bool always_fills_its_box (const FIGMA_NODE_T& node, bool draws_icon)
{
    if (node.type == TEXT_TYPE || draws_icon || ! node.has_fill || ! node.fill.isOpaque() || node.corner_radius > 0.0f)
        return false;

    if (node.w < MIN_LEFT_OUT_SIDE || node.h < MIN_LEFT_OUT_SIDE)
        return false;

    if (node.interactive && node.has_pressed_fill && ! node.pressed_fill.isOpaque())
        return false;

    return ! (node.kind == "toggle" && node.has_active_fill && ! node.active_fill.isOpaque());
}
} // namespace

FIGMA_NODE_RENDERER_T::FIGMA_NODE_RENDERER_T (const FIGMA_NODE_T& node_to_draw, CONTROL_CALLBACK_T callback)
    : FIGMA_NODE_RENDERER_T (std::make_shared<const FIGMA_NODE_T> (node_to_draw), std::move (callback))
{
}

FIGMA_NODE_RENDERER_T::FIGMA_NODE_RENDERER_T (const std::shared_ptr<const FIGMA_NODE_T>& shared_node, CONTROL_CALLBACK_T callback)
    : FIGMA_NODE_RENDERER_T (shared_node, *shared_node, std::move (callback))
{
}

FIGMA_NODE_RENDERER_T::FIGMA_NODE_RENDERER_T (std::shared_ptr<const FIGMA_NODE_T> kept, const FIGMA_NODE_T& node_to_draw,
                                              CONTROL_CALLBACK_T callback)
    : kept_tree (std::move (kept)),
      node (node_to_draw),
      control_callback (std::move (callback)),
      is_interactive (node.interactive),
      kind_behaviour (control_kind_for (node.kind)),
      is_tree_root (kept_tree != nullptr)
{
    setInterceptsMouseClicks (is_interactive, true);
    set_up_keyboard();

    if (node.has_icon && node.svg_path.isNotEmpty() && is_readable_path_data (node.svg_path))
    {
        icon_path = juce::Drawable::parseSVGPath (node.svg_path);
        has_icon_path = ! icon_path.isEmpty();

        if (node.has_fill)
            icon_colour = node.fill;
    }

    for (const auto& child_node : node.children)
    {
        std::unique_ptr<FIGMA_NODE_RENDERER_T> child (new FIGMA_NODE_RENDERER_T (nullptr, child_node, control_callback));
        child->setBounds (juce::roundToInt (child_node.x),
                          juce::roundToInt (child_node.y),
                          juce::roundToInt (child_node.w),
                          juce::roundToInt (child_node.h));
        addAndMakeVisible (*child);

        if (first_text_child_index < 0 && child_node.type == TEXT_TYPE)
            first_text_child_index = static_cast<int> (child_renderers.size());

        child_renderers.push_back (std::move (child));
    }

    if (kind_behaviour.has_text_editor)
        create_text_input_editor();
}

// Members go in reverse order: the tree's focus keeper, the child renderers,
// then the text-input editor, then the number editor.
FIGMA_NODE_RENDERER_T::~FIGMA_NODE_RENDERER_T() = default;

juce::Font FIGMA_NODE_RENDERER_T::make_node_font (const juce::String& family, float size, bool bold)
{
    const auto style = bold ? juce::Font::bold : juce::Font::plain;

    // A family this system does not have gives a font without a typeface. The framework's text
    // shaper then shapes any character no fallback typeface holds into no glyphs at all, and reads
    // through a null pointer when such a run follows another one ("a" and an unassigned code point):
    // that text is drawn in the default typeface instead.
    if (family.isNotEmpty())
        if (juce::Font font (juce::FontOptions (family, size, style)); font.getTypefacePtr() != nullptr)
            return font;

    return juce::Font (juce::FontOptions (size, style));
}

void FIGMA_NODE_RENDERER_T::set_whole_pixel_placement (bool whole)
{
    if (whole == whole_pixel_placement)
        return;

    whole_pixel_placement = whole;
    setOpaque (whole && always_fills_its_box (node, has_icon_path));

    for (auto& child : child_renderers)
        child->set_whole_pixel_placement (whole);
}

bool FIGMA_NODE_RENDERER_T::has_valid_first_text_child() const noexcept
{
    return first_text_child_index >= 0
        && static_cast<size_t> (first_text_child_index) < child_renderers.size();
}

//==============================================================================
void FIGMA_NODE_RENDERER_T::resized()
{
    if (number_editor != nullptr)
        number_editor->setBounds (getLocalBounds());

    if (text_editor != nullptr)
        text_editor->setBounds (getLocalBounds());
}

// An icon node draws its icon alone; any other node its box and outline (a text node neither), then
// the text shown in its place or its own text.
void FIGMA_NODE_RENDERER_T::paint (juce::Graphics& g)
{
    if (has_icon_path)
    {
        paint_icon (g);
        return;
    }

    const auto is_text = node.type == TEXT_TYPE;

    if (! is_text)
    {
        paint_box (g);
        paint_outline (g);
    }

    if (has_display_text && display_text.isNotEmpty() && number_editor == nullptr)
        paint_display_text (g);
    else if (is_text && node.characters.isNotEmpty())
        paint_text (g, node.characters, make_node_font (node.font_family, node.font_size, node.font_bold),
                    node.has_fill ? node.fill : juce::Colours::white, node.justification);
}

// The fill of the box in the look of the moment: pressed, switched on, or as designed.
void FIGMA_NODE_RENDERER_T::paint_box (juce::Graphics& g) const
{
    const auto pressed_look = is_interactive && is_pressed && node.has_pressed_fill;
    const auto toggle_on = kind_behaviour.draws_toggled && is_toggled && node.has_active_fill;

    if (! node.has_fill && ! toggle_on && ! pressed_look)
        return;

    g.setColour (pressed_look ? node.pressed_fill : (toggle_on ? node.active_fill : node.fill));

    if (node.corner_radius > 0.0f)
        g.fillRoundedRectangle (getLocalBounds().toFloat(), node.corner_radius);
    else
        g.fillRect (getLocalBounds().toFloat());
}

void FIGMA_NODE_RENDERER_T::paint_outline (juce::Graphics& g) const
{
    if (! node.has_stroke)
        return;

    const auto bounds = getLocalBounds().toFloat();
    const auto weight = node.stroke_weight;
    g.setColour (node.stroke);

    if (node.corner_radius > 0.0f)
    {
        // Centre the line on a box inset by half its width, so the whole line lies inside.
        const auto inset = std::max (weight * 0.5f, 0.5f);
        g.drawRoundedRectangle (bounds.reduced (inset), node.corner_radius, weight);
    }
    else
    {
        g.drawRect (bounds, weight);
    }
}

void FIGMA_NODE_RENDERER_T::paint_icon (juce::Graphics& g) const
{
    const auto bounds = getLocalBounds().toFloat();
    const auto icon_bounds = icon_path.getBounds();

    // Nothing to fit the icon into, or a path reaching beyond the float range (coordinates the
    // rasteriser cannot place): nothing is drawn. For an empty box the fitting transform would
    // be the identity, drawing the path at its own size.
    if (bounds.isEmpty() || ! icon_bounds.isFinite() || icon_bounds.getWidth() <= 0.0f || icon_bounds.getHeight() <= 0.0f)
        return;

    g.setColour (icon_colour);
    g.fillPath (icon_path, icon_path.getTransformToScaleToFit (bounds, true, juce::Justification::centred));
}

// The text shown in place of the TEXT children, in the first one's style.
void FIGMA_NODE_RENDERER_T::paint_display_text (juce::Graphics& g)
{
    auto colour = juce::Colours::white;
    auto font = make_node_font (node.font_family, DEFAULT_TEXT_SIZE, false);

    if (has_valid_first_text_child())
    {
        const auto& style = child_renderers[static_cast<size_t> (first_text_child_index)]->node;
        font = make_node_font (style.font_family, style.font_size, style.font_bold);

        if (style.has_fill)
            colour = style.fill;
    }

    paint_text (g, display_text, font, colour, juce::Justification::centred);
}

void FIGMA_NODE_RENDERER_T::paint_text (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                                        juce::Colour colour, juce::Justification justification)
{
    // One line, squeezed down to the framework's limit and then cut with an ellipsis.
    g.setColour (colour);
    g.setFont (font);
    text_layout.draw_fitted_text (g, text, font, getLocalBounds(), justification, 1, 0.0f);
}

//==============================================================================
void FIGMA_NODE_RENDERER_T::mouseDown (const juce::MouseEvent&)
{
    if (is_interactive && node.has_pressed_fill)
    {
        is_pressed = true;
        repaint();
    }
}

void FIGMA_NODE_RENDERER_T::mouseUp (const juce::MouseEvent& e)
{
    const auto was_pressed = is_pressed;
    is_pressed = false;

    if (was_pressed && node.has_pressed_fill)
        repaint();

    if (! is_interactive)
        return;

    const auto position = e.getPosition();
    const auto inside = position.x >= 0 && position.y >= 0 && position.x < getWidth() && position.y < getHeight();

    log_line ("[click-trace] mouseUp kind=" + node.kind
              + " ctrl=" + node.control_name
              + " trigger=" + node.trigger
              + " pos=(" + juce::String (position.x) + "," + juce::String (position.y) + ")"
              + " bounds=(0,0," + juce::String (getWidth()) + "x" + juce::String (getHeight()) + ")"
              + " contains=" + (inside ? "1" : "0"));

    if (inside)
        activate();
}

void FIGMA_NODE_RENDERER_T::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Not passed on to the parent: a control under the pointer takes the wheel even when it
    // does nothing with it. Non-interactive nodes never see the wheel, as they take no mouse input.
    if (! is_interactive || kind_behaviour.on_wheel == nullptr)
        return;

    if (std::abs (wheel.deltaY) < 0.001f)
        return;

    kind_behaviour.on_wheel (*this, wheel.deltaY > 0.0f ? 1 : -1);
}

//==============================================================================
void FIGMA_NODE_RENDERER_T::emit_event (const juce::String& event_name, const juce::var& value)
{
    if (! control_callback)
        return;

    const CONTROL_EVENT_T event { node.trigger, node.kind, node.control_name, event_name, value };
    control_callback (event);
}

void FIGMA_NODE_RENDERER_T::set_display_text (const juce::String& text)
{
    display_text = text;
    has_display_text = true;

    for (auto& child : child_renderers)
        if (child->node.type == TEXT_TYPE)
            child->setVisible (false);

    repaint();

    // The shown text is the value a screen reader reads for a number box or a drop-down.
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}
} // namespace sonvella
