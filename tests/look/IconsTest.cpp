#include "look/Icons.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

juce::Image paint (Icon icon, juce::Rectangle<float> area, int width, int height, juce::Colour background = {})
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    drawIcon (g, icon, area, juce::Colours::black, 1.0f);
    return image;
}

/** The box of pixels with more than half coverage. */
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
    return bounds;
}

TEST (IconsTest, FilledIconsShowTheirHolesAsTransparent)
{
    // 240 × 240: ten pixels per grid unit.
    const auto eye = paint (Icon::EyeFilled, { 0, 0, 240, 240 }, 240, 240);
    EXPECT_EQ (eye.getPixelAt (120, 120).getAlpha(), 0); // the pupil
    EXPECT_EQ (eye.getPixelAt (120, 80).getAlpha(), 255); // between the pupil and the lid
    EXPECT_EQ (eye.getPixelAt (10, 40).getAlpha(), 0); // outside the eye

    const auto del = paint (Icon::Delete, { 0, 0, 240, 240 }, 240, 240);
    EXPECT_EQ (del.getPixelAt (120, 120).getAlpha(), 0); // the crossing of the cross
    EXPECT_EQ (del.getPixelAt (100, 100).getAlpha(), 0); // along one bar
    EXPECT_EQ (del.getPixelAt (120, 60).getAlpha(), 255); // the disc between the bars
    EXPECT_EQ (del.getPixelAt (20, 20).getAlpha(), 0);
}

TEST (IconsTest, AWideAreaCentresTheGridHorizontally)
{
    const auto wide = paint (Icon::Stop, { 0, 0, 48, 24 }, 48, 24);
    // Stop is the square (5, 5, 14, 14) of the grid, moved 12 units in.
    EXPECT_EQ (inkBounds (wide), juce::Rectangle<int> (17, 5, 14, 14));

    const auto offset = paint (Icon::Stop, { 10, 20, 24, 48 }, 40, 70);
    EXPECT_EQ (inkBounds (offset), juce::Rectangle<int> (15, 37, 14, 14));
}

TEST (IconsTest, StrokesScaleWithTheIconAndTheStrokeScale)
{
    const auto barWidth = [] (float size, float strokeScale)
    {
        // Coverage along the row through the middle of Sort's up shaft.
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        drawIcon (g, Icon::Sort, { 0, 0, size, size }, juce::Colours::black, strokeScale);
        const auto y = (int) (size * 12.0f / 24.0f);
        int covered = 0;
        for (int x = 0; x < (int) (size * 0.5f); ++x)
            covered += image.getPixelAt (x, y).getAlpha();
        return covered / 255.0f;
    };
    // Sort's up shaft at x = 8 of the grid, 1.8 units thick.
    EXPECT_NEAR (barWidth (24, 1.0f), 1.8f, 0.1f);
    EXPECT_NEAR (barWidth (48, 1.0f), 3.6f, 0.15f);
    EXPECT_NEAR (barWidth (48, 1.25f), 4.5f, 0.15f);
}

TEST (IconsTest, SkipBackMirrorsSkipForward)
{
    const auto forward = paint (Icon::SkipForward, { 0, 0, 96, 96 }, 96, 96);
    const auto back = paint (Icon::SkipBack, { 0, 0, 96, 96 }, 96, 96);
    int differing = 0, inked = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
        {
            const auto a = forward.getPixelAt (x, y).getAlpha(), b = back.getPixelAt (95 - x, y).getAlpha();
            inked += a > 128;
            differing += std::abs (a - b) > 64;
        }
    EXPECT_GT (inked, 300);
    EXPECT_LT (differing, inked / 50);

    // Forward's arc runs clockwise from the top right round to the top left, where its head
    // sits; the head pokes out beyond the stroke at about grid (4.3, 6.3). Back is the mirror.
    const auto solid = [] (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha() > 128; };
    EXPECT_TRUE (solid (forward, 17, 25));
    EXPECT_FALSE (solid (forward, 78, 25));
    EXPECT_TRUE (solid (back, 78, 25));
    EXPECT_FALSE (solid (back, 17, 25));
}

TEST (IconsTest, TheSunIsASolidDiscWithRaysClearOfIt)
{
    // 240 × 240: ten pixels per grid unit; the disc has a radius of 5 units, the rays start at 7.8.
    const auto sun = paint (Icon::Sun, { 0, 0, 240, 240 }, 240, 240);
    for (const auto angle : { 0.0f, 0.4f, 0.8f, 1.2f, 2.0f, 3.0f, 4.5f })
    {
        SCOPED_TRACE (angle);
        const auto at = [&sun, angle] (float radius)
        {
            return sun
                .getPixelAt (juce::roundToInt (120.0f + radius * std::sin (angle)),
                    juce::roundToInt (120.0f - radius * std::cos (angle)))
                .getAlpha();
        };
        for (const auto radius : { 0.0f, 20.0f, 45.0f })
            EXPECT_EQ (at (radius), 255) << radius;
        EXPECT_EQ (at (62.0f), 0); // between the disc and the rays, all round
    }
    EXPECT_EQ (sun.getPixelAt (120, 120 - 90).getAlpha(), 255); // a ray, straight up
    EXPECT_EQ (sun.getPixelAt (120 + 64, 120 - 64).getAlpha(), 255); // and one at 45°
    EXPECT_EQ (sun.getPixelAt (120 + 34, 120 - 83).getAlpha(), 0); // none between them

    // At the 14 px of the theme button the disc still fills its middle solidly.
    const auto small = paint (Icon::Sun, { 0, 0, 14, 14 }, 14, 14);
    for (int y = 6; y <= 7; ++y)
        for (int x = 6; x <= 7; ++x)
            EXPECT_EQ (small.getPixelAt (x, y).getAlpha(), 255) << x << "," << y;
}

TEST (IconsTest, EveryIconDrawsAndAnUnknownOneDrawsNothing)
{
    for (int value = 0; value <= 28; ++value)
        EXPECT_FALSE (inkBounds (paint ((Icon) value, { 0, 0, 48, 48 }, 48, 48)).isEmpty()) << value;

    for (const auto value : { 29, 40, -1 })
    {
        const auto image = paint ((Icon) value, { 0, 0, 48, 48 }, 48, 48, juce::Colours::white);
        for (int y = 0; y < 48; y += 3)
            for (int x = 0; x < 48; x += 3)
                ASSERT_EQ (image.getPixelAt (x, y), juce::Colours::white) << value;
    }
}

} // namespace
} // namespace orvanthe
