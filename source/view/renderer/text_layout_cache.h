// One text's laid-out glyphs, kept between paints. Draws exactly what juce::Graphics::drawFittedText
// draws, but lays the text out again only when the text, font, box size, justification or line
// limit changes, so repainting an unchanged view costs no text layout at all.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace sonvella
{
class TEXT_LAYOUT_CACHE_T
{
public:
    // Same arguments and result as juce::Graphics::drawFittedText with the font given here.
    void draw_fitted_text (juce::Graphics& g,
                           const juce::String& text,
                           const juce::Font& font,
                           juce::Rectangle<int> area,
                           juce::Justification justification,
                           int maximum_lines,
                           float minimum_horizontal_scale);

    // How many times a layout was made; stays put while repaints reuse the kept one.
    int get_layout_count() const noexcept { return layout_count; }

private:
    // The text last laid out and how. Made at the first layout: most renderers draw no text, and an
    // empty glyph arrangement already holds room for a hundred glyphs.
    struct LAYOUT_T
    {
        juce::String text;
        juce::Font font;
        int width = 0;
        int height = 0;
        juce::Justification justification;
        int maximum_lines = 1;
        float minimum_horizontal_scale = 0.0f;
        juce::GlyphArrangement glyphs;
    };

    std::unique_ptr<LAYOUT_T> layout;
    int layout_count = 0;
};
} // namespace sonvella
