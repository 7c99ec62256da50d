// The editor's size rules: the window's size limits and, for a size the editor takes by itself (its
// corner resizer, a host's request), the design's 16:9. A size that fills the editor's parent, as the
// stand-alone window gives it whenever the window is resized, is taken as it is: the view letterboxes
// the design inside it. JUCE's own rules would make a resized window's editor 16:9 by widening or
// heightening it past the window.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sonvella
{
class EDITOR_SIZE_RULES_T final : public juce::ComponentBoundsConstrainer
{
public:
    void checkBounds (juce::Rectangle<int>& bounds,
                      const juce::Rectangle<int>& previous_bounds,
                      const juce::Rectangle<int>& limits,
                      bool is_stretching_top,
                      bool is_stretching_left,
                      bool is_stretching_bottom,
                      bool is_stretching_right) override;
};
} // namespace sonvella
