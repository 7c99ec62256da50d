// Painting of the node renderer: real renderers painted into images, checked pixel by pixel.
#include "view/renderer/renderer_test_support.h"

#include <gtest/gtest.h>

namespace sonvella
{
namespace
{
using test::make_box;
using test::make_control;
using test::make_text;
using test::snapshot;

// The colours the cases compare against by exact ARGB value, so every point a case checks must lie
// wholly inside or wholly outside a shape, away from antialiased edges.
const juce::Colour RED (0xffff0000);
const juce::Colour GREEN (0xff00c000);
const juce::Colour BLUE (0xff2040ff);
const juce::Colour GREY (0xff3a3a5e);

using POINTS_T = std::vector<juce::Point<int>>;

// Checks each listed point against `expected` by ARGB value and reports each mismatch on its own,
// with the colour actually found; an empty list checks nothing.
void expect_pixels (const juce::Image& image, const POINTS_T& points, juce::Colour expected)
{
    for (const auto& p : points)
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), expected.getARGB())
            << "pixel " << p.x << "," << p.y << " is " << image.getPixelAt (p.x, p.y).toDisplayString (true);
}

// Clear means fully transparent black, the colour of a pixel nothing was drawn on in an image
// created cleared.
void expect_clear (const juce::Image& image, const POINTS_T& points)
{
    expect_pixels (image, points, juce::Colours::transparentBlack);
}

// True when no pixel has any alpha at all; it stops at the first inked pixel, and an image without
// pixels counts as clear.
bool all_clear (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

// Images of different bounds are never the same; otherwise every pixel must match exactly, so a
// single pixel rounded differently fails.
bool same_pixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// The rows that hold any ink.
juce::Range<int> inked_rows (const juce::Image& image)
{
    // Both stay -1 until an inked row is found; the range's end is one past the last inked row, so
    // ink on rows 20 to 30 gives 20 to 31, length 11, and no ink gives an empty range.
    int first = -1;
    int last = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
            {
                if (first < 0)
                    first = y;

                last = y;
                // One inked pixel is enough to mark the row, so the rest of it is skipped.
                break;
            }

    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

// Paints a lone renderer with an empty second argument, sized to the node's box rounded to whole
// pixels.
juce::Image paint_node (const FIGMA_NODE_T& node)
{
    FIGMA_NODE_RENDERER_T renderer (node, {});
    // A component starts at zero size, so without these bounds the snapshot would hold nothing.
    renderer.setBounds (0, 0, juce::roundToInt (node.w), juce::roundToInt (node.h));
    return snapshot (renderer);
}

// What juce::Graphics::drawFittedText draws for a text node, one line, no minimum scale.
juce::Image draw_fitted_text_reference (const FIGMA_NODE_T& node, juce::Colour colour)
{
    // Created cleared, so only the glyphs carry any alpha and the result can be compared pixel for
    // pixel with a renderer's snapshot.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (node.w), juce::roundToInt (node.h), true);
    juce::Graphics g (image);
    g.setColour (colour);
    // The renderer's own font factory, so any difference found lies in the drawing and not in the
    // font.
    g.setFont (FIGMA_NODE_RENDERER_T::make_node_font (node.font_family, node.font_size, node.font_bold));
    g.drawFittedText (node.characters, image.getBounds(), node.justification, 1, 0.0f);
    return image;
}

// A box at the origin with only a fill, for shape tests where the fill colour is what gets
// checked.
FIGMA_NODE_T filled_box (float w, float h, float radius, juce::Colour colour)
{
    auto node = make_box (0.0f, 0.0f, w, h);
    node.corner_radius = radius;
    node.has_fill = true;
    node.fill = colour;
    return node;
}

FIGMA_NODE_T stroked_box (float w, float h, float radius, float weight)
{
    // The outline is always RED, which is the colour the outline cases expect.
    auto node = make_box (0.0f, 0.0f, w, h);
    node.corner_radius = radius;
    node.has_stroke = true;
    node.stroke = RED;
    node.stroke_weight = weight;
    return node;
}
} // namespace

// A radius of 999 is far above half of either side, so each case shows how the corners are
// limited.
TEST (FIGMA_NODE_RENDERER, CornerRadiusIsLimitedToHalfTheSidesGivingCircleOrEllipse)
{
    struct CASE_T
    {
        float w, h;
        POINTS_T filled;
        POINTS_T clear;
    };

    // For 80 x 40 the ellipse has semi-axes 40 and 20 about (40, 20): (10, 5) gives (30/40)² +
    // (15/20)² = 1.125, outside it, while a pill's corner circle about (20, 20) lies 18 from it,
    // inside radius 20.
    const std::vector<CASE_T> cases {
        // 44 x 44 with radius 999: a circle touching all four sides.
        { 44, 44, { { 22, 22 }, { 22, 1 }, { 1, 22 }, { 42, 22 }, { 22, 42 } }, { { 0, 0 }, { 43, 0 }, { 0, 43 }, { 43, 43 }, { 4, 4 } } },
        // 80 x 40: an ellipse, so (10, 5), which a pill shape with radius 20 would cover, stays clear.
        { 80, 40, { { 40, 20 }, { 40, 1 }, { 1, 20 }, { 78, 20 } }, { { 0, 0 }, { 79, 39 }, { 10, 5 }, { 69, 34 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        const auto image = paint_node (filled_box (c.w, c.h, 999.0f, BLUE));
        expect_pixels (image, c.filled, BLUE);
        expect_clear (image, c.clear);
    }
}

TEST (FIGMA_NODE_RENDERER, OutlineLiesInsideTheBoxAndWithoutFillNothingElseIsDrawn)
{
    struct CASE_T
    {
        const char* label;
        FIGMA_NODE_T node;
        POINTS_T stroked;
        POINTS_T clear;
    };

    // Pixels are checked away from the far edges, where the rasteriser leaves a trace of coverage out.
    const std::vector<CASE_T> cases {
        // Radius 6, weight 4: the line is stroked on a box inset by 2, so it covers 0 to 4 on every side.
        { "rounded, weight 4", stroked_box (40, 40, 6, 4), { { 0, 20 }, { 3, 20 }, { 36, 20 }, { 38, 20 }, { 20, 0 }, { 20, 3 }, { 20, 38 } }, { { 4, 20 }, { 35, 20 }, { 20, 4 }, { 20, 20 } } },
        // Square corners: the border is drawn inside the box.
        { "square, weight 2", stroked_box (30, 30, 0, 2), { { 0, 0 }, { 1, 15 }, { 29, 29 }, { 15, 28 } }, { { 2, 15 }, { 15, 15 }, { 27, 15 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // With no fill, the middle of the box (20, 20) and the inner side of the line must stay
        // clear.
        const auto image = paint_node (c.node);
        expect_pixels (image, c.stroked, RED);
        expect_clear (image, c.clear);
    }
}

TEST (FIGMA_NODE_RENDERER, TextWithoutFillIsWhiteAndIgnoresOutlineAndRadius)
{
    // The outline and radius set below would show as red or as a rounded box if text nodes used
    // them.
    auto node = make_text (0, 0, 120, 40, "HHHH");
    node.font_size = 30.0f;
    node.font_bold = true;
    node.has_stroke = true;
    node.stroke = RED;
    node.stroke_weight = 3.0f;
    node.corner_radius = 8.0f;

    const auto image = paint_node (node);

    // Every inked pixel is white at some opacity: no red outline, no rounded box.
    int solid = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            if (pixel.getAlpha() != 0)
            {
                // Setting full alpha strips the antialiasing opacity, so edge pixels are compared
                // by colour alone.
                EXPECT_EQ (pixel.withAlpha (1.0f).getARGB(), juce::Colours::white.getARGB()) << x << "," << y;
            }

            if (pixel.getAlpha() == 255)
                ++solid;
        }

    // Without this count a blank image would pass the colour check above.
    EXPECT_GT (solid, 50);
    // The corners and the left edge lie outside the glyphs of the centred text.
    expect_clear (image, { { 0, 0 }, { 1, 20 }, { 119, 39 } });
}

TEST (FIGMA_NODE_RENDERER, IconIsScaledToFitCentredAndFilledInsteadOfTextFillAndOutline)
{
    struct CASE_T
    {
        const char* label;
        FIGMA_NODE_T node;
        juce::Colour colour;
    };

    // A 2:1 rectangle far from the origin; fitted into 40 x 40 it spans all the width and rows 10 to 30.
    const juce::String wide_path ("M100 100 L120 100 L120 110 L100 110 Z");

    auto text_with_fill = make_text (0, 0, 40, 40, "XY");
    text_with_fill.has_fill = true;
    text_with_fill.fill = GREEN;

    // Empty characters, so nothing but the icon could put ink in the box.
    auto text_without_fill = make_text (0, 0, 40, 40, "");

    auto box_with_everything = filled_box (40, 40, 4, GREEN);
    box_with_everything.has_stroke = true;
    box_with_everything.stroke = RED;

    // The icon takes the node's fill where there is one and white otherwise; the text "XY", the
    // box's rounded fill and its red outline must all be missing.
    std::vector<CASE_T> cases {
        { "TEXT node with fill", text_with_fill, GREEN },
        { "TEXT node without fill", text_without_fill, juce::Colours::white },
        { "box with fill and outline", box_with_everything, GREEN },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        c.node.has_icon = true;
        c.node.svg_path = wide_path;
        const auto image = paint_node (c.node);
        // Points within rows 10 to 30 and across the full width, where the fitted path lies.
        expect_pixels (image, { { 20, 20 }, { 0, 10 }, { 38, 28 }, { 1, 11 } }, c.colour);
        // Rows 5 and 9 lie above the fitted path, row 30 is just past its end, and the corners are
        // outside it.
        expect_clear (image, { { 0, 0 }, { 20, 5 }, { 20, 9 }, { 20, 30 }, { 39, 39 } });
    }
}

// "M 5 5" only moves and encloses no area, so the node must look exactly like plain white text.
TEST (FIGMA_NODE_RENDERER, IconPathWithoutAreaLeavesTheNodeAsIfItHadNoIcon)
{
    auto node = make_text (0, 0, 60, 30, "Hi");
    node.font_size = 24.0f;
    node.has_icon = true;
    node.svg_path = "M 5 5";

    FIGMA_NODE_RENDERER_T renderer (node, {});
    renderer.setBounds (0, 0, 60, 30);
    EXPECT_TRUE (same_pixels (snapshot (renderer), draw_fitted_text_reference (node, juce::Colours::white)));
}

// What follows the last number of a line command ("H", "V") that is no number ends the path there:
// the icon is the path before it. The framework's path reader once stepped past the end of the
// text over such a tail (the sanitized build reports the read).
TEST (FIGMA_NODE_RENDERER, IconPathWithATailAfterItsLastLineCommandDrawsThePathBeforeIt)
{
    // Each pair holds a path with a tail and the same path without it.
    const std::pair<const char*, const char*> cases[] = {
        { "M0 0 H10 V10 H0 V0 ],", "M0 0 H10 V10 H0 V0" },
        { "M0 0 L10 0 L10 10 L0 10 V0 x", "M0 0 L10 0 L10 10 L0 10 V0" },
        { "M0 0 V10 H10 V0 H0 ]", "M0 0 V10 H10 V0 H0" },
    };

    for (const auto& [with_tail, path] : cases)
    {
        SCOPED_TRACE (with_tail);
        auto node = make_text (0, 0, 40, 40, "");
        node.has_icon = true;
        node.svg_path = path;
        const auto expected = paint_node (node);
        // Guards against two blank images comparing equal, which would prove nothing.
        ASSERT_FALSE (all_clear (expected));

        node.svg_path = with_tail;
        EXPECT_TRUE (same_pixels (paint_node (node), expected));
    }
}

TEST (FIGMA_NODE_RENDERER, ToggleWithOnlyActiveFillIsInvisibleWhileOffAndFilledWhileOn)
{
    auto node = make_control ("toggle", "accept_terms", 24, 24);
    node.corner_radius = 4.0f;
    node.has_active_fill = true;
    node.active_fill = GREEN;

    test::RECORDING_RENDERER_T toggle (node);
    // Every click below lands at the toggle's centre.
    test::MOUSE_T mouse (*toggle.root);

    // While off, the toggle has no fill of its own to show, so nothing is drawn.
    EXPECT_TRUE (all_clear (snapshot (*toggle.root)));

    mouse.click ({ 12, 12 });
    ASSERT_TRUE (test::is_checked (toggle.control()));
    const auto on = snapshot (*toggle.root);
    expect_pixels (on, { { 12, 12 }, { 1, 12 }, { 12, 22 } }, GREEN);
    // The corner radius of 4 leaves the very corner outside the filled shape.
    expect_clear (on, { { 0, 0 } });

    mouse.click ({ 12, 12 });
    EXPECT_TRUE (all_clear (snapshot (*toggle.root)));
}

TEST (FIGMA_NODE_RENDERER, PressedFillWinsOverActiveFillWhichWinsOverFill)
{
    // Three distinct fills on one toggle, so the centre colour shows which state wins.
    auto node = make_control ("toggle", "metronome", 44, 44);
    node.has_fill = true;
    node.fill = GREY;
    node.has_active_fill = true;
    node.active_fill = GREEN;
    node.has_pressed_fill = true;
    node.pressed_fill = BLUE;

    test::RECORDING_RENDERER_T toggle (node);
    test::MOUSE_T mouse (*toggle.root);
    const auto centre_colour = [&toggle] { return snapshot (*toggle.root).getPixelAt (22, 22).getARGB(); };

    EXPECT_EQ (centre_colour(), GREY.getARGB());

    mouse.press ({ 22, 22 });
    EXPECT_EQ (centre_colour(), BLUE.getARGB());
    mouse.release ({ 22, 22 });
    // Released inside: the click turns the toggle on, so the active fill shows.
    EXPECT_EQ (centre_colour(), GREEN.getARGB());

    mouse.press ({ 22, 22 });
    EXPECT_EQ (centre_colour(), BLUE.getARGB());
    // Released outside: the pressed look goes, the toggle stays on.
    mouse.release ({ 60, 22 });
    EXPECT_EQ (centre_colour(), GREEN.getARGB());

    // A pressed fill shows on an interactive node even without a fill or trigger of its own.
    auto bare = make_control ("button", "link", 20, 20);
    // Trigger cleared, to show that the pressed fill does not depend on one.
    bare.trigger = {};
    bare.has_pressed_fill = true;
    bare.pressed_fill = BLUE;
    test::RECORDING_RENDERER_T button (bare);
    test::MOUSE_T bare_mouse (*button.root);
    EXPECT_TRUE (all_clear (snapshot (*button.root)));
    bare_mouse.press ({ 10, 10 });
    EXPECT_EQ (snapshot (*button.root).getPixelAt (10, 10).getARGB(), BLUE.getARGB());
    bare_mouse.release ({ 10, 10 });
    EXPECT_TRUE (all_clear (snapshot (*button.root)));
}

TEST (FIGMA_NODE_RENDERER, ChildBoundsAreRoundedHalfToEvenEachValueOnItsOwn)
{
    auto parent = make_box (0, 0, 100, 100);
    parent.children = { make_box (16.5f, 2.5f, 10.5f, 11.5f),
                        make_box (15.5f, 3.5f, 9.4f, 9.6f),
                        make_box (19.5f, 0.0f, 13.957447f, 13.957447f) };

    FIGMA_NODE_RENDERER_T renderer (parent, {});
    ASSERT_EQ (renderer.getNumChildComponents(), 3);
    EXPECT_EQ (renderer.getChildComponent (0)->getBounds(), juce::Rectangle<int> (16, 2, 10, 12));
    EXPECT_EQ (renderer.getChildComponent (1)->getBounds(), juce::Rectangle<int> (16, 4, 9, 10));
    EXPECT_EQ (renderer.getChildComponent (2)->getBounds(), juce::Rectangle<int> (20, 0, 14, 14));
}

TEST (FIGMA_NODE_RENDERER, TooLongTextStaysOnOneLine)
{
    // Far more words than fit in 60 pixels at size 14, so wrapping would fill many rows.
    auto node = make_text (0, 0, 60, 60, "one two three four five six seven eight nine ten");
    node.font_size = 14.0f;

    const auto image = paint_node (node);
    const auto rows = inked_rows (image);

    EXPECT_FALSE (rows.isEmpty());
    // At most 16 inked rows, about one line of size 14 text.
    EXPECT_LE (rows.getLength(), 16) << rows.getStart() << " to " << rows.getEnd();
    // Centred vertically: one line in the middle of the box.
    EXPECT_GT (rows.getStart(), 15);
    EXPECT_LT (rows.getEnd(), 45);
}

TEST (FIGMA_NODE_RENDERER, TextInAFamilyThisSystemLacksIsDrawnInTheDefaultTypeface)
{
    // After "a", a code point of the last private-use plane, which no typeface holds.
    auto node = make_text (0, 0, 120, 30, juce::String ("a") + juce::String::charToString (0x10fffd));
    // The family set below has no typeface, so the renderer must fall back.
    node.font_size = 20.0f;
    node.font_family = "No Such Family";

    const auto image = paint_node (node);
    EXPECT_FALSE (inked_rows (image).isEmpty());

    auto in_default = node;
    in_default.font_family = {};
    // The same node with no family must give the very same pixels.
    EXPECT_TRUE (same_pixels (image, paint_node (in_default)));
}

TEST (FIGMA_NODE_RENDERER, KeptTextLayoutDrawsExactlyWhatDrawFittedTextDraws)
{
    struct CASE_T
    {
        FIGMA_NODE_T node;
        juce::String family;
        float size;
        bool bold;
        juce::Justification justification;
    };

    // The cases vary the family (one empty), the size, the weight and the justification, and the
    // third text is far too long for its box.
    const std::vector<CASE_T> cases {
        { make_text (0, 0, 600, 44, "Welcome to Sonvella"), "Inter", 36.0f, true, juce::Justification::centredTop },
        { make_text (0, 0, 400, 20, "Please review and accept to continue."), "Inter", 14.0f, false, juce::Justification::topLeft },
        { make_text (0, 0, 80, 20, "Recordings (coming Sprint 2) and a good deal more"), "", 14.0f, false, juce::Justification::centred },
        { make_text (0, 0, 24, 14, "C4"), "Inter", 9.0f, false, juce::Justification::centredRight },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.node.characters);
        auto node = c.node;
        node.font_family = c.family;
        node.font_size = c.size;
        node.font_bold = c.bold;
        node.justification = c.justification;
        node.has_fill = true;
        node.fill = juce::Colour (240, 240, 240);

        FIGMA_NODE_RENDERER_T renderer (node, {});
        renderer.setBounds (0, 0, juce::roundToInt (node.w), juce::roundToInt (node.h));

        // The reference draws in the node's fill colour, as the renderer should.
        const auto reference = draw_fitted_text_reference (node, node.fill);
        // Guards against two blank images comparing equal.
        EXPECT_FALSE (all_clear (reference));
        EXPECT_TRUE (same_pixels (snapshot (renderer), reference));
        // Painted again from the kept layout.
        EXPECT_TRUE (same_pixels (snapshot (renderer), reference));
    }
}

TEST (FIGMA_NODE_RENDERER, TextLayoutIsMadeAgainOnlyWhenTextOrSizeChanges)
{
    // One cache for every draw below, so its layout count grows only when it has to make a new
    // layout.
    TEXT_LAYOUT_CACHE_T cache;
    const auto font = FIGMA_NODE_RENDERER_T::make_node_font ("Inter", 14.0f, false);

    const auto draw = [&] (const juce::String& text, int w, int h) {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        cache.draw_fitted_text (g, text, font, image.getBounds(), juce::Justification::centred, 1, 0.0f);
        return image;
    };

    const auto reference = [&] (const juce::String& text, int w, int h) {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawFittedText (text, image.getBounds(), juce::Justification::centred, 1, 0.0f);
        return image;
    };

    // Each draw through the cache must match drawFittedText exactly.
    EXPECT_TRUE (same_pixels (draw ("Arranger", 80, 17), reference ("Arranger", 80, 17)));
    EXPECT_TRUE (same_pixels (draw ("Arranger", 80, 17), reference ("Arranger", 80, 17)));
    // The second identical draw reused the first layout.
    EXPECT_EQ (cache.get_layout_count(), 1);

    EXPECT_TRUE (same_pixels (draw ("Arranger", 50, 17), reference ("Arranger", 50, 17)));
    // Only the width changed, and that alone makes a new layout.
    EXPECT_EQ (cache.get_layout_count(), 2);

    // A new text at the same size also makes one.
    EXPECT_TRUE (same_pixels (draw ("Mixer", 50, 17), reference ("Mixer", 50, 17)));
    EXPECT_EQ (cache.get_layout_count(), 3);

    // Nothing to draw: no layout either.
    draw ("", 50, 17);
    // An empty text draws nothing, and the count shows no layout was made for it.
    EXPECT_EQ (cache.get_layout_count(), 3);
}
} // namespace sonvella
