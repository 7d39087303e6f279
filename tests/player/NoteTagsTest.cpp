/*
 * Checks how tag text is read, searched and gathered, by comparing inputs with expected results.
 * note builds a Note with just a name and tags, as the functions are tested on nothing else.
 */
#include "player/NoteTags.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

using Tags = std::vector<juce::String>;

Note note (const juce::String& name, Tags tags)
{
    Note n;
    n.name = name;
    n.tags = std::move (tags);
    return n;
}

TEST (NoteTags, ParseKeepsTheFirstFormOfEachTag)
{
    const struct
    {
        const char* text;
        Tags tags;
    } table[] = {
        { "#Blues, blues, , ii-V", { "Blues", "ii-V" } },
        { "#A, a, B, , #b", { "A", "B" } },
        { "  ## Bebop  ,Turnaround", { "Bebop", "Turnaround" } },
        { "", {} },
        { ",,#,  ", {} },
        { "Coda", { "Coda" } },
    };
    for (const auto& row : table)
        EXPECT_EQ (NoteTags::parse (row.text), row.tags) << row.text;
}

// A lone # finds hashName by the sign in its name but not blues, whose tag is stored without one.
// With letters after it, the signs are ignored for tags, so ##blue finds bluegrass.
TEST (NoteTags, MatchesNamesAndTagsWithoutTheHashSign)
{
    const auto blues = note ("Intro lick", { "Blues" });
    const auto grass = note ("Run", { "bluegrass" });
    const auto hashName = note ("#1 phrase", { "Solo" });
    const struct
    {
        const Note& n;
        const char* query;
        bool match;
    } table[] = {
        { blues, "", true },
        { blues, "intro", true },
        { blues, "#blue", true },
        { grass, "#blue", true },
        { grass, "##blue", true },
        { blues, "blue", true },
        { grass, "jazz", false },
        { blues, "#", false },
        { hashName, "#", true },
        { hashName, "#1", true },
        { hashName, "#so", true },
        { hashName, "1 p", true },
    };
    for (const auto& row : table)
        EXPECT_EQ (NoteTags::matches (row.n, row.query), row.match) << row.n.name << " / " << row.query;
}

TEST (NoteTags, CollectTakesEachTagOnceSortedIgnoringCase)
{
    std::vector<Track> tracks (2);
    tracks[0].licks = { note ("a", { "swing", "Bebop" }), note ("b", { "blues" }) };
    tracks[1].licks = { note ("c", { "BEBOP", "Ballad", "Swing" }) };
    // The first spelling met is kept, so swing and Bebop from the first track beat Swing and BEBOP
    // from the second.
    EXPECT_EQ (NoteTags::collect (tracks), (Tags { "Ballad", "Bebop", "blues", "swing" }));
    EXPECT_TRUE (NoteTags::collect ({}).empty());
}

} // namespace
} // namespace orvanthe
