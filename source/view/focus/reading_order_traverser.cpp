/*
 * Orders the components below a container for Tab and screen readers. collect walks the child tree
 * through the two filters, and sort_into_reading_order groups their boxes into lines and orders
 * them. Every traverser call rebuilds and re-sorts the whole list, then steps from the current
 * component.
 */
#include "view/focus/reading_order_traverser.h"

#include <algorithm>

namespace sonvella
{
namespace
{
// A component with its box converted once into the container's space, so the sorts compare plain
// rectangles.
struct PLACED_T
{
    juce::Component* component;
    juce::Rectangle<float> box; // in the container's coordinates
};

// True when `box` belongs to the line whose topmost member is `line_start`.
bool shares_line (juce::Rectangle<float> line_start, juce::Rectangle<float> box)
{
    const auto overlap = std::min (line_start.getBottom(), box.getBottom()) - std::max (line_start.getY(), box.getY());
    const auto smaller_height = std::min (line_start.getHeight(), box.getHeight());

    // A box with no height cannot overlap by half, so it joins the line when its top lies within
    // the line start's span.
    if (smaller_height <= 0.0f)
        return box.getY() >= line_start.getY() && box.getY() <= line_start.getBottom();

    // For example, a line start at y 0 to 20 and a box at 12 to 40 overlap by 8, which is under
    // half of 20, so the box starts a new line. A box at 8 to 30 overlaps by 12 and shares the
    // line.
    return overlap >= smaller_height * 0.5f;
}
} // namespace

void sort_into_reading_order (const juce::Component& container, std::vector<juce::Component*>& components)
{
    std::vector<PLACED_T> placed;
    placed.reserve (components.size());

    for (auto* component : components)
        placed.push_back ({ component, container.getLocalArea (component, component->getLocalBounds().toFloat()) });

    // Sorting by top first makes each line begin with its topmost member, the only box the line
    // test compares against.
    std::stable_sort (placed.begin(), placed.end(), [] (const PLACED_T& a, const PLACED_T& b) {
        return a.box.getY() < b.box.getY();
    });

    components.clear();

    for (size_t line_begin = 0; line_begin < placed.size();)
    {
        auto line_end = line_begin + 1;

        // A line is the run of boxes right after line_begin that share its line; the first box
        // that does not share it begins the next line.
        while (line_end < placed.size() && shares_line (placed[line_begin].box, placed[line_end].box))
            ++line_end;

        // Within one line, boxes are ordered by left edge; boxes with equal left edges keep their
        // top-to-bottom order.
        std::stable_sort (placed.begin() + (std::ptrdiff_t) line_begin, placed.begin() + (std::ptrdiff_t) line_end,
                          [] (const PLACED_T& a, const PLACED_T& b) { return a.box.getX() < b.box.getX(); });

        for (auto i = line_begin; i < line_end; ++i)
            components.push_back (placed[i].component);

        line_begin = line_end;
    }
}

//==============================================================================
READING_ORDER_TRAVERSER_T::READING_ORDER_TRAVERSER_T (juce::Component& container_to_use, FILTER_T takes_component,
                                                      FILTER_T look_inside_component)
    : container (container_to_use),
      takes (std::move (takes_component)),
      look_inside (std::move (look_inside_component))
{
}

void READING_ORDER_TRAVERSER_T::collect (juce::Component& parent, std::vector<juce::Component*>& found) const
{
    for (auto* child : parent.getChildren())
    {
        // A hidden or disabled child is skipped together with everything inside it.
        if (! child->isVisible() || ! child->isEnabled())
            continue;

        if (takes (*child))
            found.push_back (child);

        // The two filters are independent, so a component can be both taken and looked into.
        if (look_inside (*child))
            collect (*child, found);
    }
}

std::vector<juce::Component*> READING_ORDER_TRAVERSER_T::getAllComponents (juce::Component* parent)
{
    std::vector<juce::Component*> found;

    // A null parent gives an empty list, and so no default component.
    if (parent == nullptr)
        return found;

    collect (*parent, found);
    sort_into_reading_order (*parent, found);
    return found;
}

juce::Component* READING_ORDER_TRAVERSER_T::getDefaultComponent (juce::Component* parent)
{
    const auto all = getAllComponents (parent);
    return all.empty() ? nullptr : all.front();
}

juce::Component* READING_ORDER_TRAVERSER_T::neighbour (juce::Component* current, int step)
{
    const auto all = getAllComponents (&container);
    const auto found = std::find (all.begin(), all.end(), current);

    if (found == all.end())
        return nullptr;

    // There is no wrapping: stepping past either end, or from a component not in the list, gives
    // null.
    const auto index = std::distance (all.begin(), found) + step;

    if (index < 0 || index >= (std::ptrdiff_t) all.size())
        return nullptr;

    return all[(size_t) index];
}

juce::Component* READING_ORDER_TRAVERSER_T::getNextComponent (juce::Component* current)
{
    return neighbour (current, 1);
}

juce::Component* READING_ORDER_TRAVERSER_T::getPreviousComponent (juce::Component* current)
{
    return neighbour (current, -1);
}
} // namespace sonvella
