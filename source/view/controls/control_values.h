// The component-free rules behind the design view's controls: where a number box's text comes
// from, how a wheel step and a committed edit turn into values, and how a drop-down selection wraps.
#pragma once

#include "view/design/figma_node.h"

namespace sonvella
{
// The node's own characters when it is a TEXT node with text, else the first such text found in
// its children, depth first, in document order; "" when there is none.
juce::String first_text_in_subtree (const FIGMA_NODE_T& node);

// A number box's value after one wheel step: the leading number of `base_text` (0 when there is
// none) plus `direction` (+1 or -1), rounded to a whole number with halves away from zero.
double step_number_value (const juce::String& base_text, int direction);

// A whole number written without a fraction, e.g. "121" or "-3".
juce::String integer_text (double whole_number);

// The value reported for a committed number edit: the number itself when `text` is the plain
// written form of that number ("120", "120.5"), else the text ("1.2.3", "-", "007").
juce::var committed_number_value (const juce::String& text);

// The drop-down selection after one wheel step over `option_count` (> 0) options. With nothing
// selected (index < 0) the step starts from index 0; the result wraps at both ends.
int wrap_dropdown_index (int option_count, int selected_index, int direction);

// The value of a "selection_changed" event: an object with "value" (the option text) and "index".
juce::var make_selection_value (const juce::String& option, int index);
} // namespace sonvella
