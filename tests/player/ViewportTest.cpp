/*
 * Checks the waveform view: zooming, panning, framing the loop and following the playhead. The
 * view is a start and a span in seconds, and a stored span of 0 stands for the whole trimmed
 * track. Each test sets a view, calls one of the model's view methods and compares the numbers,
 * and some also count the listener's viewport calls.
 */
#include "PlayerHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvanthe::test
{
namespace
{

/** A 100 s track whose media is missing: the view works on its stored duration. */
struct ViewportFixture : public ::testing::Test
{
    ViewportFixture()
    {
        const auto id = harness.addMissingTrack ("Long", 100.0);
        model.select (id, false);
        listener.settle();
    }

    // Writes the fields directly, with no clamping and no listener call, so a test can start from
    // any view.
    void zoomTo (double start, double span)
    {
        model.viewStart = start;
        model.viewSpan = span;
    }

    PlayerHarness harness;
    PlayerModel& model = harness.makeModel();
    RecordingListener listener { model };
};

TEST_F (ViewportFixture, TheWholeViewIsTheTrimmedTrack)
{
    EXPECT_EQ (model.effectiveViewStart(), 0.0);
    EXPECT_EQ (model.effectiveViewSpan(), 100.0);
    EXPECT_EQ (model.zoomFraction(), 0.0);

    // A span within a millisecond of the whole counts as whole.
    zoomTo (30.0, 99.9995);
    EXPECT_EQ (model.effectiveViewStart(), 0.0);
    EXPECT_EQ (model.zoomFraction(), 0.0);
}

// The new span is the old one divided by 1 + amount: 100 / 2 = 50 s, and the anchor at 0.5 keeps
// 50 s in the middle, so the view starts at 25 s. A span of 99.8 s is still under 99.9 % of the
// track, while 99.95 s is over it and becomes 0.
TEST_F (ViewportFixture, ZoomKeepsTheAnchorAndSnapsToWholeAtNinetyNinePointNinePercent)
{
    model.zoomWaveform (1.0, 0.5);
    EXPECT_DOUBLE_EQ (model.viewSpan, 50.0);
    EXPECT_DOUBLE_EQ (model.viewStart, 25.0);
    EXPECT_EQ (listener.viewportCalls, 1);

    model.zoomWaveform (50.0 / 99.8 - 1.0, 0.5);
    EXPECT_NEAR (model.viewSpan, 99.8, 1.0e-9);

    model.zoomWaveform (99.8 / 99.95 - 1.0, 0.5);
    EXPECT_EQ (model.viewSpan, 0.0);
    EXPECT_EQ (model.viewStart, 0.0);
}

// The scale is logarithmic: fraction = log (100 / span) / log (100 / 0.002), so 1.0 is the
// smallest span, 2 ms.
TEST_F (ViewportFixture, AZoomFractionMapsToASpanWhoseZoomFractionIsIt)
{
    for (const double v : { 0.1, 0.4, 0.75, 1.0 })
    {
        model.setZoomFraction (v);
        EXPECT_GT (model.viewSpan, 0.0);
        EXPECT_NEAR (model.zoomFraction(), v, 1e-9) << v;
    }
    EXPECT_NEAR (model.viewSpan, 0.002, 1e-12);

    // The last step down, and anything below, is the whole track.
    for (const double v : { 0.005, 0.0, -1.0 })
    {
        // Zooms in first, so that the 0 afterwards comes from the second call. A fraction of 0.005
        // would be about 94.7 s, too short for the 99.9 % rule, so small fractions need a limit of
        // their own.
        model.setZoomFraction (0.5);
        model.setZoomFraction (v);
        EXPECT_EQ (model.viewSpan, 0.0) << v;
        EXPECT_EQ (model.viewStart, 0.0) << v;
    }

    // Centred on the playhead, within the track.
    model.setPlayhead (99.0);
    // This fraction stands for 4 s. Centred on 99 s the view would run to 101 s, so it is moved
    // back to start at 96 s.
    model.setZoomFraction (std::log (100.0 / 4.0) / std::log (100.0 / 0.002));
    EXPECT_NEAR (model.viewSpan, 4.0, 1e-9);
    EXPECT_NEAR (model.viewStart, 96.0, 1e-9);
    model.setPlayhead (50.0);
    model.setZoomFraction (std::log (100.0 / 4.0) / std::log (100.0 / 0.002));
    EXPECT_NEAR (model.viewStart, 48.0, 1e-9);

    const auto before = model.viewSpan;
    model.setZoomFraction (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (model.viewSpan, before);
}

TEST (ViewportWithoutTrack, AZoomFractionChangesNothing)
{
    PlayerHarness harness;
    auto& model = harness.makeModel();
    model.setZoomFraction (0.6);
    EXPECT_EQ (model.viewSpan, 0.0);
    EXPECT_EQ (model.viewStart, 0.0);
}

TEST_F (ViewportFixture, TheSpanNeverGoesBelowTwoMilliseconds)
{
    model.zoomWaveform (1.0e9, 0.0);
    EXPECT_DOUBLE_EQ (model.viewSpan, 0.002);
    EXPECT_DOUBLE_EQ (model.zoomFraction(), 1.0);
}

TEST_F (ViewportFixture, BadAmountsAreIgnoredOrClamped)
{
    model.zoomWaveform (std::numeric_limits<double>::quiet_NaN(), 0.5);
    model.zoomWaveform (1.0, std::numeric_limits<double>::infinity());
    EXPECT_EQ (model.viewSpan, 0.0);
    EXPECT_EQ (listener.viewportCalls, 0);

    // Beyond −1 the amount would zoom in; it is held above −1 and zooms out.
    zoomTo (10.0, 0.01);
    // The result shows the limit: 0.01 s / (1 - 0.99) = 1 s, so the amount is held at -0.99.
    model.zoomWaveform (-5.0, 0.5);
    EXPECT_NEAR (model.viewSpan, 1.0, 1.0e-9);
}

// A drag of 50 over a width of 100 moves a 10 s view by 5 s, and a positive drag goes earlier. The
// last possible start is 100 - 10 = 90 s.
TEST_F (ViewportFixture, PanningStopsAtBothEdges)
{
    zoomTo (10.0, 10.0);
    model.panWaveform (50.0, 100.0);
    EXPECT_DOUBLE_EQ (model.viewStart, 5.0);
    model.panWaveform (1000.0, 100.0);
    EXPECT_DOUBLE_EQ (model.viewStart, 0.0);
    model.panWaveform (-10000.0, 100.0);
    EXPECT_DOUBLE_EQ (model.viewStart, 90.0);

    listener.clear();
    model.panWaveform (std::numeric_limits<double>::quiet_NaN(), 100.0);
    // A width of 0 would be divided by, so the call must be ignored.
    model.panWaveform (10.0, 0.0);
    EXPECT_DOUBLE_EQ (model.viewStart, 90.0);
    EXPECT_EQ (listener.viewportCalls, 0);
}

// The 8 s loop gets 2 s on either side, 38 to 50 s. A second press on that view returns to the
// whole, and a loop of 0.04 s is too short to be framed.
TEST_F (ViewportFixture, SmartZoomFramesTheLoopOrReturnsToWhole)
{
    model.loopA = 40.0;
    model.loopB = 48.0;
    model.smartZoomWaveform();
    EXPECT_DOUBLE_EQ (model.viewStart, 38.0);
    EXPECT_DOUBLE_EQ (model.viewSpan, 12.0);

    model.smartZoomWaveform();
    EXPECT_EQ (model.viewSpan, 0.0);

    model.loopB = 40.04;
    model.smartZoomWaveform();
    EXPECT_EQ (model.viewSpan, 0.0);
}

TEST_F (ViewportFixture, KeyboardZoomKeepsAVisiblePlayheadInPlace)
{
    zoomTo (20.0, 14.0);
    model.setPlayhead (27.0);
    // One step divides the span by 1.4: 14 s become 10 s, with 27 s still in the middle.
    model.keyboardZoom (1);
    EXPECT_NEAR (model.viewSpan, 10.0, 1.0e-9);
    EXPECT_NEAR (model.viewStart, 22.0, 1.0e-9);

    // An unseen playhead: about the centre.
    model.setPlayhead (90.0);
    model.keyboardZoom (1);
    EXPECT_NEAR (model.viewStart + model.viewSpan / 2.0, 27.0, 1.0e-9);
}

TEST_F (ViewportFixture, FollowingPagesThePlayheadFifteenPercentIn)
{
    zoomTo (0.0, 10.0);
    model.setPlayhead (5.0);
    model.followPlayhead();
    EXPECT_EQ (model.viewStart, 0.0);

    // Out of view, the playhead is put 15 % in: 25 - 1.5 = 23.5 s. At 99.5 s that would give 98 s,
    // which the edge holds at 90 s.
    model.setPlayhead (25.0);
    model.followPlayhead();
    EXPECT_DOUBLE_EQ (model.viewStart, 23.5);

    model.setPlayhead (99.5);
    model.followPlayhead();
    EXPECT_DOUBLE_EQ (model.viewStart, 90.0);
}

// Bin 1024 of 4096 is at 25 s, so with the margin the view starts at 24.85 s. The end is not
// trimmed, which leaves 75.15 s.
TEST_F (ViewportFixture, TheWholeViewStartsAtTheTrimmedStart)
{
    WaveformPeaks peaks;
    peaks.minima.assign (WaveformPeaks::binCount, 0.0f);
    peaks.maxima.assign (WaveformPeaks::binCount, 0.0f);

    for (size_t i = 1024; i < 3072; ++i)
        peaks.maxima[i] = 0.5f;

    PlayerModelProbe::installPeaks (model, peaks);
    model.setTrimStartSilence (true);

    EXPECT_NEAR (model.effectiveViewStart(), 25.0 - 0.15, 1.0e-9);
    EXPECT_NEAR (model.effectiveViewSpan(), 100.0 - 24.85, 1.0e-9);
}

} // namespace
} // namespace orvanthe::test
