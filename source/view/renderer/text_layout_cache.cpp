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

    const auto same_layout = has_layout
        && text == text_to_draw
        && font == font_to_use
        && width == area.getWidth()
        && height == area.getHeight()
        && justification == justification_to_use
        && maximum_lines == maximum_lines_to_use
        && juce::exactlyEqual (minimum_horizontal_scale, minimum_horizontal_scale_to_use);

    if (! same_layout)
    {
        text = text_to_draw;
        font = font_to_use;
        width = area.getWidth();
        height = area.getHeight();
        justification = justification_to_use;
        maximum_lines = maximum_lines_to_use;
        minimum_horizontal_scale = minimum_horizontal_scale_to_use;

        // drawFittedText lays its text out at the origin and draws it moved to the area.
        glyphs.clear();
        glyphs.addFittedText (font, text, 0.0f, 0.0f,
                              static_cast<float> (width), static_cast<float> (height),
                              justification, maximum_lines, minimum_horizontal_scale);
        has_layout = true;
        ++layout_count;
    }

    glyphs.draw (g, juce::AffineTransform::translation (static_cast<float> (area.getX()), static_cast<float> (area.getY())));
}
} // namespace sonvella
