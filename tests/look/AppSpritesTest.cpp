/*
 * Checks the sprites by painting them into small transparent images and reading single pixels
 * back. The tint is tested on four hand-set pixels, the note tag by the box of its ink and one
 * probe pixel, and the logo in both themes. Theme::darkMode is shared by the whole program, so the
 * fixture sets it back to false after each test.
 */
#include "look/AppSprites.h"
#include "look/Theme.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

struct AppSpritesTest : ::testing::Test
{
    void TearDown() override { Theme::darkMode = false; }
};

TEST_F (AppSpritesTest, TintKeepsHueInDarkPartsAndPalesLightParts)
{
    juce::Image image (juce::Image::ARGB, 4, 1, true);
    image.setPixelAt (0, 0, juce::Colours::white);
    image.setPixelAt (1, 0, juce::Colours::black);
    image.setPixelAt (2, 0, juce::Colour (0x80404040)); // half-transparent dark grey
    // pixel 3 stays transparent

    const auto label = 6; // blue
    // Labels count from 1, so label 6 reads index 5. The table's values carry no alpha, hence the
    // OR that makes the colour opaque.
    const juce::Colour blue (Theme::trackColorHexes[label - 1] | 0xff000000);
    // The label's saturation is raised by half and capped: 0.8 would give 1.2 and becomes 1.
    const auto strong = juce::jlimit (0.0f, 1.0f, blue.getSaturation() * 1.5f);
    const auto tinted = AppSprites::tint (image, label);

    const auto white = tinted.getPixelAt (0, 0);
    EXPECT_NEAR (white.getBrightness(), 1.0f, 0.01f);
    // White keeps its full brightness but takes only 0.55 of the strong saturation, so light parts
    // come out pale.
    EXPECT_NEAR (white.getSaturation(), strong * 0.55f, 0.02f);
    EXPECT_NEAR (white.getHue(), blue.getHue(), 0.02f);

    EXPECT_EQ (tinted.getPixelAt (1, 0).getARGB(), 0xff000000u);

    const auto grey = tinted.getPixelAt (2, 0);
    const auto l = 0x40 / 255.0f; // grey: the perceived brightness equals each channel
    // ARGB images store colours multiplied by alpha, so at alpha 0x80 the grey 0x40 is kept as
    // about 0x20. That rounding is why the grey pixel is compared with tolerances.
    EXPECT_NEAR (grey.getAlpha(), 0x80, 1);
    EXPECT_NEAR (grey.getBrightness(), l, 0.02f);
    EXPECT_NEAR (grey.getSaturation(), strong, 0.03f);
    EXPECT_NEAR (grey.getHue(), blue.getHue(), 0.02f);

    EXPECT_EQ (tinted.getPixelAt (3, 0).getAlpha(), 0);

    // Labels just below and just past the range, and a negative one, must leave the image as it
    // was.
    for (const auto other : { 0, 9, -1 })
        EXPECT_EQ (AppSprites::tint (image, other).getPixelAt (0, 0), juce::Colours::white) << other;
}

TEST_F (AppSpritesTest, NoteTagIsTwelveUnitsAndTintedPerLabel)
{
    const auto paint = [] (int label)
    {
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (image);
        AppSprites::drawNoteTag (g, 4.0f, 5.0f, label);
        return image;
    };

    const auto plain = paint (0);
    juce::Rectangle<int> inked;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (plain.getPixelAt (x, y).getAlpha() > 0)
                inked = inked.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : inked.getUnion ({ x, y, 1, 1 });
    ASSERT_FALSE (inked.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (4, 5, 12, 12).contains (inked)) << inked.toString();
    // A tag that is far too small would also lie inside the 12 by 12 box, so its width is checked
    // as well.
    EXPECT_GE (inked.getWidth(), 10);

    // Labels outside 1 to 8 draw the untinted tag; a label draws its own hue.
    const auto probe = inked.getCentre();
    EXPECT_EQ (paint (9).getPixelAt (probe.x, probe.y), plain.getPixelAt (probe.x, probe.y));
    const auto red = paint (1).getPixelAt (probe.x, probe.y);
    EXPECT_GT (red.getSaturation(), 0.3f);
    // Hue runs in a circle from 0 to 1 with red at both ends: 0.98 and 0.02 are equally close to
    // red, and both give 0.02 here.
    EXPECT_LT (std::min (red.getHue(), 1.0f - red.getHue()), 0.05f);
    EXPECT_LT (plain.getPixelAt (probe.x, probe.y).getSaturation(), 0.05f);
}

TEST_F (AppSpritesTest, LogoTakesTheInkOfTheMoment)
{
    for (const auto dark : { true, false })
    {
        Theme::darkMode = dark;
        // Fetched after the theme is set, in each pass, so that the ink can follow it.
        const auto logo = AppSprites::velmor();
        ASSERT_NE (logo, nullptr);

        juce::Image image (juce::Image::ARGB, 300, 239, true);
        {
            juce::Graphics g (image);
            logo->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }
        // The centre bar of the waveform is solid ink.
        EXPECT_EQ (image.getPixelAt (150, 119).getARGB(), dark ? 0xffd8dee9u : 0xff171717u);
        // The corner stays transparent, so the logo brings no background of its own.
        EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
    }
}

} // namespace
} // namespace orvanthe
