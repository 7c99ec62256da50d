// The order in which Tab and screen readers go through a state tree: reading order, line by line
// from top to bottom and left to right within a line, in the coordinates of the tree's root.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace sonvella
{
// Puts `components` (all inside `container`) in reading order. Components whose boxes overlap
// vertically by at least half the height of the smaller one share a line with the topmost
// component of that line; a line is read left to right, and lines from top to bottom. Components
// at the same place keep their order.
void sort_into_reading_order (const juce::Component& container, std::vector<juce::Component*>& components);

// A traverser over the components below one container that pass a filter, in reading order.
// It looks into a component's children only when `look_inside` allows it, and takes only
// components that are visible up to the container and enabled.
class READING_ORDER_TRAVERSER_T final : public juce::ComponentTraverser
{
public:
    using FILTER_T = std::function<bool (const juce::Component&)>;

    READING_ORDER_TRAVERSER_T (juce::Component& container, FILTER_T takes, FILTER_T look_inside);

    juce::Component* getDefaultComponent (juce::Component* parent) override;
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override;

private:
    juce::Component& container;
    FILTER_T takes;
    FILTER_T look_inside;

    void collect (juce::Component& parent, std::vector<juce::Component*>& found) const;
    juce::Component* neighbour (juce::Component* current, int step);
};
} // namespace sonvella
