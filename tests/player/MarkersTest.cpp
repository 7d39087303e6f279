/*
 * Runs marker edits through a whole PlayerModel over a library with one selected ten-second track.
 * addAt moves the playhead and then adds, so a marker takes the playhead's time, and numbers reads
 * the result back in stored order. A drag is a preview held in the model until its commit writes
 * to the store; the listener and the store spy count what each step sets off.
 */
#include "PlayerHarness.h"
#include "StoreSpy.h"

#include <gtest/gtest.h>
#include <limits>

namespace orvanthe::test
{
namespace
{

struct Markers : ::testing::Test
{
    Markers()
    {
        id = harness.addTrack ("Take", 10.0);
        harness.makeModel().select (id, false);
    }

    PlayerModel& model() { return harness.model(); }

    void addAt (double seconds)
    {
        model().seekTo (seconds);
        model().addMarkerAtPlayhead();
    }

    std::vector<int> numbers()
    {
        std::vector<int> result;
        for (const auto& m : model().markers())
            result.push_back (m.number);
        return result;
    }

    PlayerHarness harness;
    juce::Uuid id;
};

TEST_F (Markers, NumbersLeaveGapsAndStartAboveNonPositiveOnes)
{
    addAt (1.0);
    addAt (2.0);
    addAt (3.0);
    EXPECT_EQ (numbers(), (std::vector<int> { 1, 2, 3 }));

    model().removeMarker (model().markers()[2]);
    addAt (4.0);
    EXPECT_EQ (numbers(), (std::vector<int> { 1, 2, 3 }));

    // Removing the highest number above freed 3 for reuse; removing 2 from the middle does not,
    // since the next number comes from the highest left, 3.
    model().removeMarker (model().markers()[1]);
    addAt (5.0);
    EXPECT_EQ (numbers(), (std::vector<int> { 1, 3, 4 }));

    model().clearMarkers();
    harness.editTrack (id, [] (Track& t) { t.markers = { { juce::Uuid(), 0, 1.0 }, { juce::Uuid(), -5, 2.0 } }; });
    addAt (6.0);
    EXPECT_EQ (numbers().back(), 1);

    harness.editTrack (id, [] (Track& t) { t.markers = { { juce::Uuid(), std::numeric_limits<int>::max(), 1.0 } }; });
    addAt (7.0);
    EXPECT_EQ (numbers().back(), std::numeric_limits<int>::max());
    // The number repeats the old marker's, so the time is what shows that a new one was added.
    EXPECT_EQ (model().markers().back().time, 7.0);
}

TEST_F (Markers, JumpFindsTheNumberAndRemoveNearestPrefersTheEarlier)
{
    addAt (6.0);
    addAt (4.0);
    // No marker has number 7, so the playhead stays where addAt left it.
    model().jumpToMarker (7);
    EXPECT_EQ (model().playhead, 4.0);
    model().jumpToMarker (1);
    EXPECT_EQ (model().playhead, 6.0);

    model().seekTo (5.0);
    // Both markers are 1 s from 5.0; the one at 6.0 goes because it is stored first, though its
    // time is later.
    model().removeNearestMarker();
    ASSERT_EQ (model().markers().size(), 1u);
    EXPECT_EQ (model().markers()[0].time, 4.0);
}

TEST_F (Markers, DragPreviewClampsAndOnlyACommitWrites)
{
    addAt (2.0);
    const auto marker = model().markers()[0];
    RecordingListener listener (model());
    StoreSpy spy (*model().store);

    const struct
    {
        double in, out;
    } table[] = { { -3.0, 0.0 }, { 25.0, 10.0 }, { 3.5, 3.5 } };
    for (const auto& row : table)
    {
        model().previewMarkerTime (marker.id, row.in);
        EXPECT_EQ (model().markerPreview->second, row.out);
    }
    // NaN is dropped: the last preview stays and the viewport calls remain at the three from the
    // table.
    model().previewMarkerTime (marker.id, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (model().markerPreview->second, 3.5);
    EXPECT_EQ (listener.viewportCalls, 3);
    EXPECT_EQ (spy.changes, 0);

    model().commitMarkerDrag();
    EXPECT_FALSE (model().markerPreview);
    EXPECT_EQ (model().markers()[0].time, 3.5);
    EXPECT_EQ (listener.viewportCalls, 4);

    // With no preview left, a second commit neither notifies nor writes.
    model().commitMarkerDrag();
    EXPECT_EQ (listener.viewportCalls, 4);
    EXPECT_EQ (spy.changes, 1);
}

TEST (MarkersWithoutAudio, AddNothingAndPreviewAtZero)
{
    PlayerHarness harness;
    const auto missing = harness.addMissingTrack ("Gone", 30.0);
    auto& model = harness.makeModel();

    model.previewMarkerTime (juce::Uuid(), 12.0);
    EXPECT_EQ (model.markerPreview->second,
        0.0); // nothing selected, nothing loaded

    model.select (missing, false);
    // The missing file rules out adding a marker, yet the track's length still bounds a preview.
    model.addMarkerAtPlayhead();
    EXPECT_TRUE (model.markers().empty());
    model.previewMarkerTime (juce::Uuid(), 40.0);
    EXPECT_EQ (model.markerPreview->second, 30.0); // the stored duration
}

} // namespace
} // namespace orvanthe::test
