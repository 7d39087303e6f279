/*
 * Checks that == and != on Track notice a change in a single field, including fields of the nested
 * licks, markers, note groups and eq bands. A table pairs a field name with a small edit, and each
 * edit runs on its own copy of one filled-in track. Two further tests cover the equal side: an
 * untouched copy, and two groups whose ids are both null.
 */
#include "model/Track.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvanthe
{
namespace
{

TEST (RecordEquality, CopiesCompareEqual)
{
    Track track;
    track.licks.push_back (Note { juce::Uuid(), "Riff", 1.0, 2.0, 3, { "ii-v" } });
    track.markers.push_back (Marker { juce::Uuid(), 1, 4.0 });
    track.noteGroups.push_back (ItemGroup { juce::Uuid(), "Head", 2, { track.licks[0].id }, true });
    // The copy carries the ids over. Filling a second track with the lines above would not give an
    // equal one, as juce::Uuid() makes a new random id on each call.
    const Track copy = track;
    EXPECT_TRUE (copy == track);
    EXPECT_FALSE (copy != track);
}

TEST (RecordEquality, EveryFieldOfATrackCounts)
{
    // An edit must write a value that differs from the original's, otherwise the copy stays equal
    // and the row fails. The group's colorLabel goes from 2 to 0; rows such as speed or cents rely
    // on the Track default being another value.
    const std::vector<std::pair<const char*, std::function<void (Track&)>>> edits {
        { "id", [] (Track& t) { t.id = juce::Uuid(); } },
        { "fileName", [] (Track& t) { t.fileName = "b.wav"; } },
        { "videoFileName", [] (Track& t) { t.videoFileName = "b.mp4"; } },
        { "title", [] (Track& t) { t.title = "B"; } },
        { "soloist", [] (Track& t) { t.soloist = "S"; } },
        { "instrument", [] (Track& t) { t.instrument = "Alto"; } },
        { "year", [] (Track& t) { t.year = 1959; } },
        { "colorLabel", [] (Track& t) { t.colorLabel = 4; } },
        { "duration", [] (Track& t) { t.duration = 9.0; } },
        { "speed", [] (Track& t) { t.speed = 0.5; } },
        { "semitones", [] (Track& t) { t.semitones = 2; } },
        { "cents", [] (Track& t) { t.cents = 5; } },
        { "loopA", [] (Track& t) { t.loopA = 1.0; } },
        { "loopB", [] (Track& t) { t.loopB = 2.0; } },
        { "loopEnabled", [] (Track& t) { t.loopEnabled = true; } },
        { "lastPosition", [] (Track& t) { t.lastPosition = 3.0; } },
        { "notes", [] (Track& t) { t.notes = "text"; } },
        { "licks", [] (Track& t) { t.licks.push_back ({}); } },
        { "note name", [] (Track& t) { t.licks[0].name = "Other"; } },
        { "note end", [] (Track& t) { t.licks[0].b = 2.5; } },
        { "note tags", [] (Track& t) { t.licks[0].tags.push_back ("blues"); } },
        { "markers", [] (Track& t) { t.markers[0].time = 5.0; } },
        { "monoSum", [] (Track& t) { t.monoSum = true; } },
        { "channelBlend", [] (Track& t) { t.channelBlend = 0.5; } },
        { "trimStartSilence", [] (Track& t) { t.trimStartSilence = true; } },
        { "trimEndSilence", [] (Track& t) { t.trimEndSilence = true; } },
        { "eq gain", [] (Track& t) { t.eq.bands[2].gain = 3.0; } },
        { "eq kind", [] (Track& t) { t.eq.bands[0].kind = EQBand::Peak; } },
        { "note group name", [] (Track& t) { t.noteGroups[0].name = "Bridge"; } },
        { "note group members", [] (Track& t) { t.noteGroups[0].trackIDs.clear(); } },
        { "note group collapsed", [] (Track& t) { t.noteGroups[0].collapsed = false; } },
        { "note group colour", [] (Track& t) { t.noteGroups[0].colorLabel = 0; } },
    };

    // Holds one lick, one marker and one group because several edits index element 0 of these
    // lists.
    Track original;
    original.licks.push_back (Note { juce::Uuid(), "Riff", 1.0, 2.0, 3, { "ii-v" } });
    original.markers.push_back (Marker { juce::Uuid(), 1, 4.0 });
    original.noteGroups.push_back (ItemGroup { juce::Uuid(), "Head", 2, { original.licks[0].id }, true });

    for (const auto& [field, edit] : edits)
    {
        // A fresh copy per edit keeps changes from adding up, so a failure points to the field
        // printed with it.
        Track changed = original;
        edit (changed);
        EXPECT_FALSE (changed == original) << field;
        EXPECT_TRUE (changed != original) << field;
    }
}

TEST (RecordEquality, NullIdsCompareEqual)
{
    ItemGroup a, b;
    EXPECT_FALSE (a == b); // fresh random ids
    // Once the random ids are replaced, the groups differ in nothing: a null id counts as equal to
    // another null id.
    a.id = juce::Uuid::null();
    b.id = juce::Uuid::null();
    EXPECT_TRUE (a == b);
}

} // namespace
} // namespace orvanthe
