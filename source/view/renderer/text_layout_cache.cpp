/*
 * Draws fitted text through one kept glyph arrangement: each call compares its arguments with
 * those of the last layout, lays the text out again only when one differs, and then draws the kept
 * glyphs moved to the area's position.
 */
#include "view/renderer/text_layout_cache.h"

namespace sonvella
{
void TEXT_LAYOUT_CACHE_T::draw_fitted_text (juce::Graphics& g,
                                            const juce::String& text_to_draw,
                                            const juce::Font& font_to_use,
                                            juce::Rectangle<int> area,
                                            juce::Justification justification_to_use,
                                            int maximum_lines_to_use,
                                            float minimum_horizontal_scale_to_use)
{
    // The same early exits as drawFittedText.
    if (text_to_draw.isEmpty() || area.isEmpty() || ! g.clipRegionIntersects (area))
        return;

    // Only the area's size is compared, not its position, so a box that merely moves keeps its
    // layout.
    const auto same_layout = layout != nullptr
        && layout->text == text_to_draw
        && layout->font == font_to_use
        && layout->width == area.getWidth()
        && layout->height == area.getHeight()
        && layout->justification == justification_to_use
        && layout->maximum_lines == maximum_lines_to_use
        && juce::exactlyEqual (layout->minimum_horizontal_scale, minimum_horizontal_scale_to_use);

    if (! same_layout)
    {
        // Made at the first layout; each field is overwritten just below, so the starting values
        // given here do not matter.
        if (layout == nullptr)
            layout.reset (new LAYOUT_T { {}, font_to_use, 0, 0, justification_to_use, 1, 0.0f, {} });

        layout->text = text_to_draw;
        layout->font = font_to_use;
        layout->width = area.getWidth();
        layout->height = area.getHeight();
        layout->justification = justification_to_use;
        layout->maximum_lines = maximum_lines_to_use;
        layout->minimum_horizontal_scale = minimum_horizontal_scale_to_use;

        // drawFittedText lays its text out at the origin and draws it moved to the area.
        layout->glyphs.clear();
        // Laid out at the origin and only within the box's size, which is why a change of position
        // alone needs no new layout.
        layout->glyphs.addFittedText (font_to_use, text_to_draw, 0.0f, 0.0f,
                                      static_cast<float> (layout->width), static_cast<float> (layout->height),
                                      justification_to_use, maximum_lines_to_use, minimum_horizontal_scale_to_use);
        // Counts only rebuilds; reused layouts leave it unchanged.
        ++layout_count;
    }

    layout->glyphs.draw (g, juce::AffineTransform::translation (static_cast<float> (area.getX()), static_cast<float> (area.getY())));
}
} // namespace sonvella
