// The text editors of the node renderer: the inline editor a number box opens on click and the
// permanent editor of a text input. Both take their look from the node's first TEXT child, and a
// screen reader names them after the control.
#include "view/controls/control_values.h"
#include "view/controls/node_labels.h"
#include "view/controls/text_input_rules.h"
#include "view/renderer/figma_node_renderer.h"

namespace sonvella
{
namespace
{
struct EDITOR_STYLE_T
{
    juce::Colour text_colour { juce::Colours::white };
    float font_size = 14.0f;
    bool font_bold = false;
    juce::Colour background { juce::Colours::black };
};

EDITOR_STYLE_T editor_style (const FIGMA_NODE_T& node, const FIGMA_NODE_T* first_text_child)
{
    EDITOR_STYLE_T style;

    if (first_text_child != nullptr)
    {
        style.font_size = first_text_child->font_size;
        style.font_bold = first_text_child->font_bold;

        if (first_text_child->has_fill)
            style.text_colour = first_text_child->fill;
    }

    if (node.has_fill)
        style.background = node.fill;

    return style;
}

// A single-line editor in the default typeface with the style's colours and no border.
std::unique_ptr<juce::TextEditor> make_styled_editor (const EDITOR_STYLE_T& style)
{
    auto editor = std::make_unique<juce::TextEditor> (juce::String(), static_cast<juce::juce_wchar> (0));
    editor->setMultiLine (false, true);
    editor->setReturnKeyStartsNewLine (false);
    editor->setFont (FIGMA_NODE_RENDERER_T::make_node_font ({}, style.font_size, style.font_bold));
    editor->setColour (juce::TextEditor::backgroundColourId, style.background);
    editor->setColour (juce::TextEditor::textColourId, style.text_colour);
    editor->setColour (juce::TextEditor::highlightColourId, style.text_colour.withAlpha (0.25f));
    editor->setColour (juce::TextEditor::highlightedTextColourId, style.text_colour);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    // The caret in the colour of the text, so it stands out wherever the text does.
    editor->setColour (juce::CaretComponent::caretColourId, style.text_colour);
    editor->setBorder (juce::BorderSize<int> (0));
    return editor;
}
} // namespace

//==============================================================================
void FIGMA_NODE_RENDERER_T::open_number_editor()
{
    if (number_editor != nullptr)
        return;

    const FIGMA_NODE_T* first_text_child = nullptr;

    if (has_valid_first_text_child())
    {
        auto& child = *child_renderers[static_cast<size_t> (first_text_child_index)];
        first_text_child = &child.node;
        child.setVisible (false);
    }

    number_editor = make_styled_editor (editor_style (node, first_text_child));
    auto& editor = *number_editor;
    editor.setTitle (control_label (node.control_name));
    editor.setEscapeAndReturnKeysConsumed (true);
    editor.setJustification (juce::Justification::centred);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setIndents (0, 0);
    editor.setBounds (getLocalBounds());
    editor.setText (has_display_text ? display_text : first_text_in_subtree (node), false);
    editor.setInputFilter (new TEXT_INPUT_FILTER_T (number_box_rules()), true);
    editor.onReturnKey = [this] { close_number_editor (true); };
    editor.onEscapeKey = [this] { close_number_editor (false); };
    editor.onFocusLost = [this] { close_number_editor (true); };

    addAndMakeVisible (editor);

    // Focus can only go to a component that is on screen.
    if (editor.isShowing())
        editor.grabKeyboardFocus();

    editor.selectAll();
    emit_event ("clicked", juce::var());
}

void FIGMA_NODE_RENDERER_T::close_number_editor (bool commit)
{
    if (number_editor == nullptr)
        return;

    // Taken out first, so nothing the deletion sets off can close it a second time.
    auto editor = std::move (number_editor);
    const auto text = editor->getText().trim();
    editor.reset();

    // After a value has been shown, the document's text stays hidden for good.
    if (! has_display_text && has_valid_first_text_child())
        child_renderers[static_cast<size_t> (first_text_child_index)]->setVisible (true);

    if (commit && text.isNotEmpty())
    {
        set_display_text (text);
        emit_event ("value_changed", committed_number_value (text));
    }

    repaint();
}

//==============================================================================
void FIGMA_NODE_RENDERER_T::create_text_input_editor()
{
    const FIGMA_NODE_T* first_text_child = nullptr;

    // The first TEXT child holds the design's placeholder; the field starts empty without it.
    if (has_valid_first_text_child())
    {
        auto& child = *child_renderers[static_cast<size_t> (first_text_child_index)];
        first_text_child = &child.node;
        child.setVisible (false);
    }

    const auto style = editor_style (node, first_text_child);
    text_editor = make_styled_editor (style);
    auto& editor = *text_editor;
    editor.setTitle (control_label (node.control_name));
    editor.setEscapeAndReturnKeysConsumed (false);
    editor.setJustification (juce::Justification::centredLeft);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, style.text_colour.withAlpha (0.4f));
    editor.setIndents (8, 4);
    editor.setBounds (getLocalBounds());

    editor.setInputFilter (new TEXT_INPUT_FILTER_T (text_input_rules (node.control_name)), true);

    editor.onTextChange = [this] { emit_event ("value_changed", text_editor->getText()); };
    editor.onReturnKey = [this] { emit_event ("return_pressed", text_editor->getText()); };

    addAndMakeVisible (editor);
}
} // namespace sonvella
