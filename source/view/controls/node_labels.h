// The words that name a node of the design to a screen reader: the text a node shows, and a
// label made from a control's name for controls that show no text of their own.
#pragma once

#include "view/design/figma_node.h"

namespace sonvella
{
// What a text node reads as, without surrounding spaces: its characters, or for a text drawn as outlines (an icon on a TEXT
// node) its name when that holds a letter or a digit, so that "← Back" reads while the play
// symbol does not. "" for any other node.
juce::String readable_text (const FIGMA_NODE_T& node);

// The readable texts of the node and everything below it, depth first in document order,
// joined with single spaces.
juce::String visible_text (const FIGMA_NODE_T& node);

// A control's name as words: underscores become spaces and the first letter is a capital
// ("play" gives "Play", "time_signature" gives "Time signature").
juce::String control_label (const juce::String& control_name);
} // namespace sonvella
