/*
 * Pins the colours and the contrast arithmetic of the theme. One static flag, Theme::darkMode,
 * picks between two palettes; the first test flips it and compares palette entries with a table,
 * then shows that label washes, inks on a given background and swatches ignore it. The later tests
 * run in the light state and check the derivations: a wash from its label, an ink from its
 * background, the contrast ratio, which then judges legibleOn, and single pixels of the swatch
 * images.
 */
#include "look/Theme.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

/** Restores the light theme whatever a test leaves behind. */
struct ThemeTest : ::testing::Test
{
    // darkMode is static and outlives a test, so one that ended in dark would leak into the next;
    // the palette test begins by expecting light.
    void TearDown() override { Theme::darkMode = false; }
};

TEST_F (ThemeTest, PalettesFollowTheSwitchAndNothingElseDoes)
{
    struct Row
    {
        const char* name;
        // A function pointer, not a colour, so that each row is read again after the switch flips.
        juce::Colour (*accessor) ();
        juce::uint32 dark, light;
    };
    const Row rows[] = {
        { "ink", Theme::ink, 0xffd8dee9, 0xff171717 },
        { "inkMuted", Theme::inkMuted, 0xff8a98a8, 0xff6e6c64 },
        { "line", Theme::line, 0xff4a5867, 0xffc2bfb2 },
        { "surface", Theme::surface, 0xff3b4754, 0xfff4f2eb },
        { "windowBackground", Theme::windowBackground, 0xff2e3841, 0xffe7e4da },
        { "hover", Theme::hover, 0xff45525f, 0xffeae7dc },
        { "pressed", Theme::pressed, 0xff55636f, 0xffd8d4c5 },
        { "selected", Theme::selected, 0xff46586e, 0xffb7c3e2 },
        { "accent", Theme::accent, 0xff4a6fa5, 0xff2e3f8e },
        { "accentLine", Theme::accentLine, 0xff8fb6e8, 0xff1e2a5e },
        { "strongFill", Theme::strongFill, 0xffd8dee9, 0xff2b2a26 },
        { "inkOnStrong", Theme::inkOnStrong, 0xff1e252c, 0xfff4f2eb },
        { "noteDefaultWash", Theme::noteDefaultWash, 0xffe5c07b, 0xffffe75c },
    };

    // Gathers values that must not depend on the switch into one list, so a single comparison with
    // the light run covers them. Labels run from -1 to 9 to include both sides of the valid 1 to
    // 8.
    const auto themeFree = []
    {
        std::vector<juce::uint32> values;
        for (int label = -1; label <= 9; ++label)
        {
            // Outside 1 to 8 noteWash falls back to the default wash, which does follow the switch
            // and would break the comparison.
            if (label >= 1 && label <= 8)
                values.push_back (Theme::noteWash (label).getARGB());
            // The grey rises by 0x1d a channel from black at label -1 to 0xe8e8e8 at label 7. At 8
            // and 9 the product exceeds 24 bits; the carry lands in the alpha bits, already set,
            // and leaves near-blacks such as 0x060605.
            values.push_back (
                Theme::inkOn (juce::Colour (0xff000000u | (juce::uint32) (label + 1) * 0x1d1d1d)).getARGB());
            // Even labels are drawn ticked; pixel (4, 4) lies clear of the tick, so it shows the
            // fill alone.
            values.push_back (
                Theme::swatchImage (label, label % 2 == 0, std::nullopt).getPixelAt (4, 4).getARGB());
        }
        return values;
    };

    EXPECT_FALSE (Theme::darkMode);
    const auto lightThemeFree = themeFree();
    // Going back to light after dark catches a colour kept from the earlier state.
    for (const bool dark : { false, true, false })
    {
        Theme::darkMode = dark;
        for (const auto& row : rows)
            EXPECT_EQ (row.accessor().getARGB(), dark ? row.dark : row.light)
                << row.name << (dark ? " dark" : " light");
        // 0 and 9 are the nearest labels outside the range, and both give the default wash of the
        // current theme.
        EXPECT_EQ (Theme::noteWash (0).getARGB(), dark ? 0xffe5c07b : 0xffffe75c);
        EXPECT_EQ (Theme::noteWash (9).getARGB(), dark ? 0xffe5c07b : 0xffffe75c);
        EXPECT_EQ (themeFree(), lightThemeFree);
    }

    const std::tuple<int, juce::uint32, const char*> labels[] = {
        { 1, 0xe2483c, "red" },
        { 2, 0xef8a31, "orange" },
        { 3, 0xe9b424, "gold" },
        { 4, 0x59a14f, "green" },
        { 5, 0x19a79a, "teal" },
        { 6, 0x3585d4, "blue" },
        { 7, 0x8560c9, "violet" },
        { 8, 0x9a6b4b, "brown" },
    };
    for (const auto& [label, hex, name] : labels)
    {
        // Labels count from 1 and the tables from 0; a label 0 would wrap round to a huge index.
        EXPECT_EQ (Theme::trackColorHexes[(size_t) label - 1], hex) << label;
        EXPECT_STREQ (Theme::trackColorNames[(size_t) label - 1], name);
    }
    EXPECT_EQ (Theme::eqBandHexes,
        (std::array<juce::uint32, 5> { 0x7fb77e, 0x9b8fcb, 0xe07a6e, 0xe9b14c, 0x6fb3b8 }));
}

TEST_F (ThemeTest, NoteWashIsTheLabelLighterAndLessSaturated)
{
    for (int label = 1; label <= 8; ++label)
    {
        SCOPED_TRACE (label);
        // The table holds plain RGB; without the OR the base colour would have alpha 0.
        const juce::Colour base (Theme::trackColorHexes[(size_t) label - 1] | 0xff000000);
        const auto wash = Theme::noteWash (label);
        EXPECT_EQ (wash.getAlpha(), 0xff);
        // Hue is circular between 0 and 1, but this is a plain difference. Red sits at 12 / 166 /
        // 6 = 0.012, so a wash that slipped below 0 would read as nearly 1 and fail.
        EXPECT_NEAR (wash.getHue(), base.getHue(), 0.01f);
        EXPECT_NEAR (wash.getSaturation(), base.getSaturation() * 0.82f, 0.01f);
        EXPECT_NEAR (wash.getBrightness(), std::min (1.0f, base.getBrightness() * 1.18f), 0.005f);
    }
    // Red 0xe2483c: brightness × 1.18 clamps to 1, saturation 166/226 × 0.82 puts the
    // lowest channel at 255 × (1 − 0.6023), the middle one keeps its place between them.
    const auto red = Theme::noteWash (1);
    EXPECT_EQ (red.getRed(), 0xff);
    EXPECT_NEAR (red.getBlue(), 101.4, 1.0);
    // 12 is 0x48 - 0x3c and 166 is 0xe2 - 0x3c, the middle and top channels measured from the
    // lowest; this gives 101.4 + 11.1 = 112.5.
    EXPECT_NEAR (red.getGreen(), 101.4 + (255 - 101.4) * 12.0 / 166.0, 1.0);
}

TEST_F (ThemeTest, InkOnPicksTheHigherContrastAndMutesTowardsTheBackground)
{
    const juce::Colour dark (0xff171717), light (0xffeef1f5);
    struct Case
    {
        juce::Colour background;
        juce::Colour ink;
    };
    // On 0x767676 the light ink reaches about 4.01 and the dark one 3.95; one step up, on
    // 0x777777, it is 3.95 against 4.00. Changing either ink can move this crossover, and the two
    // greys with it.
    const Case cases[] = {
        { juce::Colour (0xffffffff), dark },
        { juce::Colour (0xff000000), light },
        { juce::Colour (0x00ffffff), dark }, // alpha is ignored
        { juce::Colour (0xff767676), light }, // the greys either side of equal contrast
        { juce::Colour (0xff777777), dark },
        { juce::Colour (0xff2e3f8e), light },
        { juce::Colour (0xffe9b424), dark },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.background.toDisplayString (true).toStdString());
        EXPECT_EQ (Theme::inkOn (c.background), c.ink);

        const auto muted = Theme::inkMutedOn (c.background);
        // Muting blends with the background's colour but not its alpha: 70 % ink and 30 %
        // background, so dark ink on white gives 0.7 × 23 + 0.3 × 255 = 92.6 in each channel.
        const auto opaque = c.background.withAlpha ((juce::uint8) 0xff);
        EXPECT_EQ (muted, Theme::inkMutedOn (opaque));
        EXPECT_EQ (muted.getAlpha(), 0xff);
        // JUCE tweens in 8-bit steps, so allow two levels.
        EXPECT_NEAR (muted.getRed(), 0.7 * c.ink.getRed() + 0.3 * opaque.getRed(), 2.0);
        EXPECT_NEAR (muted.getGreen(), 0.7 * c.ink.getGreen() + 0.3 * opaque.getGreen(), 2.0);
        EXPECT_NEAR (muted.getBlue(), 0.7 * c.ink.getBlue() + 0.3 * opaque.getBlue(), 2.0);
    }
}

TEST_F (ThemeTest, ContrastIsTheWcagRatioOfRelativeLuminances)
{
    // The ratio is (lighter + 0.05) / (darker + 0.05). Black and white give 1.05 / 0.05 = 21, and
    // pure blue, with a luminance of 0.0722, gives 0.1222 / 0.05 = 2.44 over black.
    const struct
    {
        juce::uint32 a, b;
        double ratio;
    } cases[] = {
        { 0xff000000, 0xffffffff, 21.0 },
        { 0xffffffff, 0xff000000, 21.0 }, // the order does not matter
        { 0xff808080, 0xff808080, 1.0 },
        { 0xff767676, 0xffffffff, 4.54 }, // the lightest grey that passes on white
        { 0xff777777, 0xffffffff, 4.48 },
        { 0x00000000, 0xffffffff, 21.0 }, // alpha is ignored
        { 0xff0000ff, 0xff000000, 2.44 }, // blue weighs little, green much
        { 0xff00ff00, 0xff000000, 15.3 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (Theme::contrastRatio (juce::Colour (c.a), juce::Colour (c.b)), c.ratio, 0.01)
            << std::hex << c.a << " on " << c.b;
}

TEST_F (ThemeTest, LegibleOnMovesAnInkJustFarEnoughTowardsBlackOrWhite)
{
    const struct
    {
        const char* name;
        juce::uint32 ink, background;
        // Set where the ink already has enough contrast and must come back unchanged apart from
        // full alpha.
        bool kept;
    } cases[] = {
        { "ink on the light surface", 0xff171717, 0xfff4f2eb, true },
        { "ochre on grey", 0xffb8890e, 0xffe7e4da, false },
        { "pale gold on the dark loop band", 0xfff5dfae, 0xff4a6fa5, false },
        { "dark ink on a dark blue", 0xff222244, 0xff2e3f8e, false },
        { "white on the mid grey where both inks are weakest", 0xffffffff, 0xff777777, false },
        { "black on the same grey", 0xff000000, 0xff767676, true },
        { "a transparent ink counts as opaque", 0x00171717, 0xffffffff, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::Colour ink (c.ink), background (c.background);
        // On 0x777777 white reaches 4.48 and black 4.69, so an ink that starts white has to pass
        // the grey and end on the dark side to gain contrast.
        const auto legible = Theme::legibleOn (ink, background);
        EXPECT_EQ (legible.getAlpha(), 0xff);
        EXPECT_GE (Theme::contrastRatio (legible, background), Theme::minimumTextContrast);
        if (c.kept)
        {
            EXPECT_EQ (legible, ink.withAlpha ((juce::uint8) 0xff));
            continue;
        }
        // The hue of a tinted ink survives, and the move stops just past the minimum unless it
        // had to go all the way.
        if (ink.getSaturation() > 0.3f)
        {
            // Weakly tinted inks are left out because rounding shifts their hue easily: the pale
            // gold has a saturation of 71 / 245 = 0.29 and is skipped.
            EXPECT_NEAR (legible.getHue(), ink.getHue(), 0.03f);
        }
        // Pure black or white is the end of the move, where the contrast is whatever the
        // background allows and may exceed the bound.
        if (legible != juce::Colours::black && legible != juce::Colours::white)
        {
            EXPECT_LE (Theme::contrastRatio (legible, background), 4.8);
        }
    }
}

TEST_F (ThemeTest, SwatchesShowTheLabelTheCustomColourTheUnsetMarkAndTheTick)
{
    // Four probes into an 18 by 18 image. (8, 9) lies on the diagonal from bottom left to top
    // right, where x + y = 17; (4, 4) and (11, 8) lie off it, so the unset mark and the tick can
    // be told apart.
    const auto interior = [] (const juce::Image& image) { return image.getPixelAt (4, 4); };
    const auto onDiagonal = [] (const juce::Image& image) { return image.getPixelAt (8, 9); };
    const auto onTick = [] (const juce::Image& image) { return image.getPixelAt (11, 8); };
    const auto onOutline = [] (const juce::Image& image) { return image.getPixelAt (9, 0); };

    const auto unset = Theme::swatchImage (0, false, std::nullopt);
    EXPECT_EQ (unset.getWidth(), 18);
    EXPECT_EQ (unset.getHeight(), 18);
    EXPECT_EQ (unset.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (interior (unset).getAlpha(), 0);
    EXPECT_EQ (unset.getPixelAt (0, 0).getAlpha(), 0); // rounded corner
    EXPECT_NEAR (onOutline (unset).getAlpha(), 0x8c, 2);
    EXPECT_NEAR (onOutline (unset).getRed(), 0x73, 2);
    EXPECT_GT (onDiagonal (unset).getAlpha(), 0x80);
    EXPECT_EQ (onTick (unset).getAlpha(), 0);

    const auto gold = Theme::swatchImage (3, false, std::nullopt);
    EXPECT_EQ (interior (gold), juce::Colour (0xffe9b424));
    EXPECT_EQ (onDiagonal (gold), juce::Colour (0xffe9b424));

    const juce::Colour custom (0x802080c0);
    const auto customSwatch = Theme::swatchImage (0, false, custom);
    // JUCE stores ARGB pixels premultiplied, so reading back a half-transparent colour loses a
    // little to rounding; the opaque gold above compares exactly.
    EXPECT_NEAR (interior (customSwatch).getAlpha(), 0x80, 1);
    EXPECT_NEAR (interior (customSwatch).getBlue(), 0xc0, 2);
    EXPECT_EQ (onDiagonal (customSwatch), interior (customSwatch)); // no unset mark

    // Three kinds of fill: a label, nothing, and a custom colour. The tick must be dark and nearly
    // opaque over each, even where the plain pixel is transparent.
    for (const auto& [label, colour] :
        { std::pair { 3, std::optional<juce::Colour>() }, std::pair { 0, std::optional<juce::Colour>() },
            std::pair { 0, std::optional<juce::Colour> (custom) } })
    {
        SCOPED_TRACE (label);
        const auto plain = Theme::swatchImage (label, false, colour);
        const auto ticked = Theme::swatchImage (label, true, colour);
        EXPECT_GT (onTick (ticked).getAlpha(), 0xc0);
        EXPECT_LT (onTick (ticked).getBrightness(), 0.3f);
        EXPECT_NE (onTick (ticked), onTick (plain));
        EXPECT_EQ (interior (ticked), interior (plain));
    }
}

} // namespace
} // namespace orvanthe
