// The component that draws one design node and, when the node is a control, makes it usable
// with the mouse, the keyboard and screen readers. A renderer builds one child renderer per child
// node, so a renderer tree mirrors a node tree; everything inside a tree is drawn in design units
// (one unit per component pixel). The renderer made by the public constructor is a tree's root:
// it orders the keyboard focus and the screen-reader view of everything below it.
#pragma once

#include "view/controls/control_event.h"
#include "view/design/figma_node.h"
#include "view/renderer/text_layout_cache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace sonvella
{
struct CONTROL_KIND_T;
class NODE_ACCESSIBILITY_HANDLER_T;
class TREE_FOCUS_T;

class FIGMA_NODE_RENDERER_T : public juce::Component
{
public:
    // Copies the node, takes the callback and builds the whole subtree below the node.
    FIGMA_NODE_RENDERER_T (const FIGMA_NODE_T& node_to_draw, CONTROL_CALLBACK_T callback);
    // Draws a node tree that others share (the design document's), read where it lies and kept
    // alive by the tree's root; builds the whole subtree below the node.
    FIGMA_NODE_RENDERER_T (const std::shared_ptr<const FIGMA_NODE_T>& shared_node, CONTROL_CALLBACK_T callback);
    ~FIGMA_NODE_RENDERER_T() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Keyboard and screen readers (renderer_keyboard.cpp, node_accessibility.cpp).
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    std::unique_ptr<juce::ComponentTraverser> createFocusTraverser() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // The typeface of a design text: the family when given and present on this system, else the
    // default sans-serif one.
    static juce::Font make_node_font (const juce::String& family, float size, bool bold);

    // Reports one use of the control to the callback (nothing happens without a callback).
    void emit_event (const juce::String& event_name, const juce::var& value);

    // Does what a mouse release inside the control does, without the mouse's click-trace line:
    // the kind's click behaviour, when the control has a trigger and no number editor is open.
    // Returns whether it acted.
    bool activate();

    // Says whether the tree is drawn with every design unit on whole screen pixels (a whole scale
    // and whole offsets). Only then does a renderer whose node fills its whole box with an opaque
    // colour in every state, and is no thin line, tell the framework it is opaque, which leaves out
    // what lies beneath the pixels wholly inside the box (the box's fill covers them anyway). Off
    // whole pixels the picture would change: what is drawn beside such a hole is clipped at a pixel
    // boundary that its own edge crosses, which rounds that edge pixel differently.
    void set_whole_pixel_placement (bool whole);

    // Shows `text` in place of the node's TEXT children, centred in the first one's style.
    void set_display_text (const juce::String& text);

    // Kind behaviours (the click and wheel handlers of control_kinds.cpp).
    void flip_toggle();
    void report_click();
    void step_number (int direction);
    void show_dropdown_menu();
    void step_dropdown (int direction);

    // Where the drop-down menu's result goes; `menu_result` is the chosen item id, 0 when dismissed.
    void on_dropdown_result (int menu_result);

    // The menu's result callback: holds only a weak reference, so a result that arrives after
    // the renderer was deleted is dropped.
    std::function<void (int)> make_dropdown_result_callback();

    // The inline editor of a number box (control_editors.cpp).
    void open_number_editor();
    void close_number_editor (bool commit);

    // The permanent editor of a text input, made by the constructor.
    void create_text_input_editor();

private:
    // What a screen reader is told about the node reads the state below.
    friend class NODE_ACCESSIBILITY_HANDLER_T;

    // Builds a renderer of a node that `kept` keeps alive: a tree's root keeps the whole node tree,
    // a renderer inside it (`kept` empty) relies on the root.
    FIGMA_NODE_RENDERER_T (std::shared_ptr<const FIGMA_NODE_T> kept, const FIGMA_NODE_T& node_to_draw,
                           CONTROL_CALLBACK_T callback);

    // Declared first: the node records below are read from it.
    const std::shared_ptr<const FIGMA_NODE_T> kept_tree;
    const FIGMA_NODE_T& node;
    CONTROL_CALLBACK_T control_callback;
    const bool is_interactive;
    juce::Path icon_path;
    bool has_icon_path = false;
    juce::Colour icon_colour { juce::Colours::white };
    bool is_toggled = false;
    bool is_pressed = false;
    juce::String display_text;
    bool has_display_text = false;
    bool whole_pixel_placement = false;
    int selected_index = -1;
    int first_text_child_index = -1;
    std::unique_ptr<juce::TextEditor> number_editor;
    std::unique_ptr<juce::TextEditor> text_editor;
    std::vector<std::unique_ptr<FIGMA_NODE_RENDERER_T>> child_renderers;

    bool has_valid_first_text_child() const noexcept;

    // The steps of paint.
    void paint_box (juce::Graphics& g) const;
    void paint_outline (juce::Graphics& g) const;
    void paint_icon (juce::Graphics& g) const;
    void paint_display_text (juce::Graphics& g);
    void paint_text (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                     juce::Colour colour, juce::Justification justification);

    // What clicks and wheel steps do for this node's kind.
    const CONTROL_KIND_T& kind_behaviour;
    // The laid-out glyphs of the text this renderer drew last.
    TEXT_LAYOUT_CACHE_T text_layout;

    // Keyboard focus (renderer_keyboard.cpp): the root keeps the focus in its tree while shown;
    // a control that has the focus, itself or in its editor, tells the ring's scope around it.
    const bool is_tree_root;
    std::unique_ptr<TREE_FOCUS_T> tree_focus;

    void set_up_keyboard();
    void update_focus_ring (FocusChangeType cause);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FIGMA_NODE_RENDERER_T)
};
} // namespace sonvella
