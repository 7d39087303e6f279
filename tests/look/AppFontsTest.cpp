/*
 * Checks which typeface the program's fonts resolve to, and how a typeface built from embedded
 * data borrows missing characters from a second font. AppFonts keeps one registration for the
 * whole process, so its tests run in a fixture that clears it first and registers again
 * afterwards. They hand in lists of installed family names, which makes the choice independent of
 * the machine. The CarriedTypeface tests build their typefaces directly and use outlines and
 * rendered pixels to tell whose glyph was taken.
 */
#include "look/AppFonts.h"
#include "look/CarriedTypeface.h"

#include <OrvantheResources.h>
#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

/** Each test starts from a fresh registration and leaves the real one behind. */
struct AppFontsTest : ::testing::Test
{
    void SetUp() override { AppFonts::releaseBundledFonts(); }
    void TearDown() override
    {
        AppFonts::releaseBundledFonts();
        AppFonts::registerBundledFonts();
    }
};

TEST_F (AppFontsTest, LucidaGrandeWinsWhenInstalled)
{
    AppFonts::registerBundledFonts (juce::StringArray { "DejaVu Sans", "Lucida Grande" });

    struct Row
    {
        int weight;
        const char* style;
    };
    // Lucida Grande is expected to answer weight 1 with Regular, where the carried family has a
    // Medium. Weight 7 has no style of its own and falls back to Regular.
    for (const auto& row : { Row { 0, "Regular" }, Row { 1, "Regular" }, Row { 2, "Bold" }, Row { 7, "Regular" } })
    {
        const auto font = AppFonts::font (12.0f, (AppFonts::Weight) row.weight);
        EXPECT_EQ (font.getTypefaceName(), "Lucida Grande") << row.weight;
        EXPECT_EQ (font.getTypefaceStyle(), row.style) << row.weight;
        EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    }
}

TEST_F (AppFontsTest, WithoutItTheCarriedFacesServeEachWeight)
{
    // Names compare exactly: another case is another family.
    AppFonts::registerBundledFonts (juce::StringArray { "lucida grande", "Lucida" });

    struct Row
    {
        int weight;
        const char* style;
    };
    for (const auto& row :
        { Row { 0, "Regular" }, Row { 1, "Medium" }, Row { 2, "Bold" }, Row { -1, "Regular" }, Row { 3, "Regular" } })
    {
        const auto font = AppFonts::font (13.0f, (AppFonts::Weight) row.weight);
        EXPECT_EQ (font.getTypefaceName(), "JetBrains Mono") << row.weight;
        EXPECT_EQ (font.getTypefaceStyle(), row.style) << row.weight;
        EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
        // The family name alone could also come from an installed copy of the font; the cast shows
        // that the embedded one is in use.
        EXPECT_NE (dynamic_cast<CarriedTypeface*> (font.getTypefacePtr().get()), nullptr);
    }
}

TEST_F (AppFontsTest, SignsComeFromDejaVuWhateverTheFamily)
{
    // JetBrains Mono draws ♭ as a b; DejaVu's ♭ and ♯ are music signs.
    for (const auto& installed : { juce::StringArray { "Lucida Grande" }, juce::StringArray() })
    {
        // SetUp clears the registration only once per test, so each pass clears it again before
        // handing in its own list.
        AppFonts::releaseBundledFonts();
        AppFonts::registerBundledFonts (installed);
        const auto font = AppFonts::signFont (12.0f);
        EXPECT_EQ (font.getTypefaceName(), "DejaVu Sans");
        EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    }
}

TEST_F (AppFontsTest, RegistersOnceAndOnFirstUse)
{
    // Nothing has been registered since SetUp released the fonts, so this call has to do it.
    const auto first = AppFonts::font (11.0f, AppFonts::Weight::Regular).getTypefacePtr();
    ASSERT_NE (first, nullptr);
    AppFonts::registerBundledFonts();
    AppFonts::registerBundledFonts();
    // Only the height differs from the first request, so the same typeface object must come back,
    // also after the two extra registrations.
    EXPECT_EQ (AppFonts::font (20.0f, AppFonts::Weight::Regular).getTypefacePtr(), first);

    AppFonts::releaseBundledFonts();
    // `first` still holds a reference to the old typeface, so a new one cannot be allocated at the
    // same address and be mistaken for it.
    EXPECT_NE (AppFonts::font (11.0f, AppFonts::Weight::Regular).getTypefacePtr(), first);
}

// A null fallback with size 0 builds a typeface from the primary font alone.
juce::ReferenceCountedObjectPtr<CarriedTypeface> regularWith (const void* fallback, size_t fallbackSize)
{
    return new CarriedTypeface (OrvantheRes::JetBrainsMonoRegular_ttf,
        (size_t) OrvantheRes::JetBrainsMonoRegular_ttfSize, fallback, fallbackSize);
}

/** A character drawn 30 px high in black. */
juce::Image drawn (CarriedTypeface& typeface, juce::juce_wchar c)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::black);
    // The font takes a counted reference to the typeface. The caller must hold one too, or the
    // object would be deleted as soon as the font lets go.
    g.setFont (juce::Font (juce::Typeface::Ptr (&typeface)).withHeight (30.0f));
    g.drawSingleLineText (juce::String::charToString (c), 4, 30);
    return image;
}

// Compares alpha only, which is enough for black glyphs on a transparent ground. A difference must
// exceed 128 to count, so faint antialiased edges are ignored: 0 against 200 counts, 0 against 100
// does not. The walk follows the size of `a`, so both images should have the same size.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += std::abs (a.getPixelAt (x, y).getAlpha() - b.getPixelAt (x, y).getAlpha()) > 128;
    return n;
}

TEST (CarriedTypefaceTest, TakesMissingCharactersFromTheFallback)
{
    const auto both = regularWith (OrvantheRes::DejaVuSans_ttf, (size_t) OrvantheRes::DejaVuSans_ttfSize);
    const auto monoOnly = regularWith (nullptr, 0);
    ASSERT_TRUE (both->isValid());

    const juce::juce_wchar sun = 0x263c; // which JetBrains Mono lacks
    EXPECT_TRUE (both->covers ('A'));
    EXPECT_TRUE (both->covers (sun));
    EXPECT_FALSE (monoOnly->covers (sun));

    // The fallback's glyph is drawn, not the primary's box; the primary's own glyphs stay.
    const juce::Image blank (juce::Image::ARGB, 40, 40, true);
    EXPECT_GT (differingPixels (drawn (*both, sun), blank), 20);
    EXPECT_GT (differingPixels (drawn (*both, 'A'), blank), 20);
    // (JUCE caches rendered glyphs by family and style, so the two are compared as outlines.)
    const auto outline = [] (CarriedTypeface& t, juce::juce_wchar c)
    {
        // The character code itself is passed as the glyph number.
        juce::Path p;
        t.getOutlineForGlyph ((int) c, p);
        return p;
    };
    EXPECT_NE (outline (*both, sun), outline (*monoOnly, sun));
    EXPECT_EQ (outline (*both, 'A'), outline (*monoOnly, 'A'));
    EXPECT_FALSE (outline (*both, 'A').isEmpty());
}

TEST (CarriedTypefaceTest, NotAFontIsNotValid)
{
    static const char junk[] = "not a font";
    const juce::ReferenceCountedObjectPtr<CarriedTypeface> typeface
        = new CarriedTypeface (junk, sizeof (junk), nullptr, 0);
    // Unreadable data does not make the constructor fail; the typeface reports it here and covers
    // no character.
    EXPECT_FALSE (typeface->isValid());
    EXPECT_FALSE (typeface->covers ('A'));
}

} // namespace
} // namespace orvanthe
