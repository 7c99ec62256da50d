// What a screen reader learns about one node of a state tree (JUCE's AccessibilityHandler, which
// Windows screen readers reach through UI Automation). A tree's root is a group; controls are
// buttons, toggle buttons, sliders (the number box) and combo boxes (the drop-down), titled by
// the text they show or, with none, by their control name, with their state, their actions and,
// for the number box and the drop-down, their value. A text input is its editor, an editable text
// titled by its control name. Text outside controls is static text; everything else, such as
// frames, decorative icons and panel-level click surfaces, is ignored.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sonvella
{
class FIGMA_NODE_RENDERER_T;

class NODE_ACCESSIBILITY_HANDLER_T final : public juce::AccessibilityHandler
{
public:
    explicit NODE_ACCESSIBILITY_HANDLER_T (FIGMA_NODE_RENDERER_T& renderer);

    juce::String getTitle() const override;
    juce::AccessibleState getCurrentState() const override;

    // The role a renderer's node has for a screen reader.
    static juce::AccessibilityRole role_of (const FIGMA_NODE_RENDERER_T& renderer);

private:
    FIGMA_NODE_RENDERER_T& renderer;

    static juce::AccessibilityActions actions_of (FIGMA_NODE_RENDERER_T& renderer);
    static Interfaces interfaces_of (FIGMA_NODE_RENDERER_T& renderer);
    static bool is_inside_control (const FIGMA_NODE_RENDERER_T& renderer);
    static juce::String shown_value (const FIGMA_NODE_RENDERER_T& renderer);

    class NUMBER_VALUE_T;
    class CHOICE_VALUE_T;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NODE_ACCESSIBILITY_HANDLER_T)
};
} // namespace sonvella
