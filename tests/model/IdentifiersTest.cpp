/*
 * Checks the text form of ids and the default values of the library records. Ids are written in
 * one canonical spelling, 36 characters in upper case, but read from several, and idFromString()
 * and idFromUtf8() must agree on which ones. Text that is no id reads as the null id instead of
 * throwing.
 */
#include "model/Identifiers.h"
#include "model/LibraryDocument.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

const juce::String canonical = "0A1B2C3D-4E5F-4607-8899-AABBCCDDEEFF";

TEST (Identifiers, RoundTripIsExactAndUpperCase)
{
    for (int i = 0; i < 50; ++i)
    {
        juce::Uuid id;
        const auto text = idToString (id);
        EXPECT_EQ (text.length(), 36);
        EXPECT_EQ (text, text.toUpperCase());
        EXPECT_EQ (idFromString (text), id);
    }
    // The null id has an ordinary spelling, so reading it back looks the same as a failed read.
    EXPECT_EQ (idToString (juce::Uuid::null()), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ (idFromString (idToString (juce::Uuid::null())), juce::Uuid::null());
    EXPECT_EQ (idToString (idFromString (canonical)), canonical);
}

TEST (Identifiers, ReadsEveryAcceptedSpellingAndRejectsTheRest)
{
    const auto id = idFromString (canonical);
    // Were this null, the true and false rows below would expect the same value and the table
    // would prove nothing.
    ASSERT_FALSE (id.isNull());

    struct Case
    {
        const char* text;
        bool same; // reads as `id`; otherwise as the null id
    };
    // Braces and hyphens are ignored wherever they stand, white space just at the ends, and
    // exactly 32 hex digits must remain. The é row splits its literal so that the E's after \xa9
    // do not join the escape.
    const Case cases[] = {
        { "{0A1B2C3D-4E5F-4607-8899-AABBCCDDEEFF}", true },
        { "0a1b2c3d4e5f46078899aabbccddeeff", true },
        { "0a1b2c3d-4e5f-4607-8899-aabbccddeeff", true },
        { "  \n0A1B2C3D-4E5F-4607-8899-AABBCCDDEEFF\t ", true },
        { "0A-1B2C3D4E5F46078899AABB-CCDD--EEFF{}", true },
        { "}}0A1B2C3D4E5F46078899AABBCCDDEEFF{{", true },
        { "0A1B2C3D4E5F46078899AABBCCDDEEF", false },   // 31 digits
        { "0A1B2C3D4E5F46078899AABBCCDDEEFF0", false }, // 33 digits
        { "0A1B2C3D 4E5F46078899AABBCCDDEEFF", false }, // blank inside
        { "0A1B2C3D4E5F46078899AABBCCDDEEFG", false },  // beyond f
        { "0A1B2C3D4E5F46078899AABBCCDD\xc3\xa9" "EEFF", false }, // not ASCII
        { "00000000-0000-0000-0000-000000000000", false },
        { "", false },
    };
    for (const auto& c : cases)
    {
        const auto expected = c.same ? id : juce::Uuid::null();
        EXPECT_EQ (idFromString (juce::String::fromUTF8 (c.text)), expected) << c.text;
        EXPECT_EQ (idFromUtf8 (c.text), expected) << c.text;
    }
}

TEST (Records, DefaultsMatchTheLibraryRules)
{
    const Track track;
    EXPECT_EQ (track.speed, 1.0);
    ASSERT_EQ (track.eq.bands.size(), 5u);
    EXPECT_FALSE (track.id.isNull());
    // Each new track draws its own id, so two default tracks differ.
    EXPECT_NE (track.id, Track().id);

    const Track imported ("take.mp3", "Take", "Bird", "Alto Sax", 1949, 12.5);
    EXPECT_EQ (imported.fileName, "take.mp3");
    EXPECT_EQ (imported.year, 1949);
    EXPECT_EQ (imported.speed, 1.0);
    EXPECT_EQ (imported.eq.bands.size(), 5u);

    const LibraryDocument doc;
    EXPECT_TRUE (doc.heatmapEnabled);
    EXPECT_EQ (doc.volume, 0.8);
    EXPECT_FALSE (doc.darkMode || doc.keyboardVisible || doc.notesPanelVisible || doc.eqPanelVisible
                  || doc.videoVisible || doc.linkToolDeclined || doc.stopPausesInPlace);
    EXPECT_EQ (ItemGroup().name, "Group");
    EXPECT_EQ (Marker().number, 1);
}

} // namespace
} // namespace orvanthe
