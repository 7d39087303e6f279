/*
 * Checks the player's transport through PlayerHarness: where play, pause, stop and seek leave the
 * playhead, when playing is refused, and how silence trimming moves the ends of a track. The tests
 * add tracks, make the model, select one and then press the same methods as the interface would.
 * Results are read from the model, from the stored track and from the engine, which have to agree.
 * The trim tests put a synthetic waveform envelope into the model, so that the expected seconds
 * can be worked out from bin numbers.
 */
#include "PlayerHarness.h"
#include "engine/AudioOutput.h"

#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

TEST (PlayerTransport, PausingReturnsWhereAPlayStartedWithRespectForTheLoop)
{
    struct Case
    {
        const char* name;
        double start;
        bool inPlace;
        double expected;
    };
    // Loop 1 .. 2 s, enabled.
    const Case cases[] = {
        { "before A", 0.5, false, 1.0 },
        { "inside", 1.5, false, 1.5 },
        { "at B", 2.0, false, 1.0 },
        { "after B", 2.5, false, 1.0 },
        { "in place", 0.5, true, 0.5 },
    };

    PlayerHarness harness;
    const auto id = harness.addTrack ("Take", 4.0);
    auto& model = harness.makeModel();
    model.select (id, false);
    model.loopA = 1.0;
    model.loopB = 2.0;
    model.loopEnabled = true;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        model.stopPausesInPlace = c.inPlace;
        model.seekTo (c.start);
        model.togglePlayPause();
        ASSERT_TRUE (model.playing);
        // Play keeps its exact starting point even outside the loop; the move to A shows only at
        // the pause.
        EXPECT_EQ (model.playStart, c.start);

        model.togglePlayPause();

        EXPECT_FALSE (model.playing);
        EXPECT_NEAR (model.playhead, c.expected, 1.0e-3);
        EXPECT_NEAR (model.selectedTrack()->lastPosition, c.expected, 1.0e-3);
    }
}

TEST (PlayerTransport, SeeksAreClampedAndNonFiniteOnesIgnored)
{
    PlayerHarness harness;
    const auto id = harness.addTrack ("Take", 2.0);
    auto& model = harness.makeModel();

    // Before a track is selected there is no duration to clamp to, so the seek has to be dropped
    // rather than kept for later.
    model.seekTo (1.0);
    EXPECT_EQ (model.playhead, 0.0) << "nothing loaded: nothing moves";

    model.select (id, false);
    model.seekTo (-3.0);
    EXPECT_EQ (model.playhead, 0.0);
    model.seekTo (10.0);
    EXPECT_NEAR (model.playhead, 2.0, 1.0e-6);
    // Neither value may reach the playhead or the engine; both stay at the 2.0 s the clamped seek
    // left.
    model.seekTo (std::numeric_limits<double>::quiet_NaN());
    model.seekBy (std::numeric_limits<double>::infinity());
    EXPECT_NEAR (model.playhead, 2.0, 1.0e-6);
    EXPECT_NEAR (model.engine.position(), 2.0, 1.0e-6);
}

TEST (PlayerTransport, StopGoesToTheLoopStartOrZeroIgnoringTheTrim)
{
    PlayerHarness harness;
    const auto id = harness.addTrack ("Take", 3.0);
    auto& model = harness.makeModel();
    model.select (id, true);
    model.seekTo (2.0);
    // Only A is set, without a B, and that is enough for Stop to have a loop start to return to.
    model.loopA = 1.0;

    model.loopEnabled = true;
    model.stopPressed();
    EXPECT_FALSE (model.playing);
    EXPECT_NEAR (model.playhead, 1.0, 1.0e-3);

    // A still holds 1.0 s, but a disabled loop does not count and Stop goes to zero.
    model.loopEnabled = false;
    model.stopPressed();
    EXPECT_EQ (model.playhead, 0.0);
}

TEST (PlayerTransport, NothingPlaysWhileTheSystemIsRecorded)
{
    PlayerHarness harness;
    const auto first = harness.addTrack ("One", 2.0);
    const auto second = harness.addTrack ("Two", 2.0);
    auto& model = harness.makeModel();
    model.select (first, false);
    ASSERT_EQ (model.recorder.start(), juce::String());

    // Both ways into playing are tried while the recorder runs: the play key, and a selection that
    // asks to play at once.
    model.togglePlayPause();
    EXPECT_FALSE (model.engine.isPlaying());
    model.select (second, true);
    EXPECT_FALSE (model.engine.isPlaying());
    EXPECT_FALSE (model.playing);

    // Ending the recording is all it takes to allow playing again.
    model.recorder.cancel();
    model.togglePlayPause();
    EXPECT_TRUE (model.playing);
}

TEST (PlayerTransport, PlayWithoutAnOutputDeviceSaysSoAndMovesNothing)
{
    PlayerHarness harness;
    const auto id = harness.addTrack ("Take", 2.0);
    auto& model = harness.makeModel();
    auto& output = AudioOutput::shared();

    // Space on a loaded track, and Space with nothing loaded, which loads the first track to play it.
    for (const bool loaded : { true, false })
    {
        SCOPED_TRACE (loaded ? "loaded" : "nothing loaded");
        if (loaded)
        {
            model.select (id, false);
            model.seekTo (0.5);
        }
        else
        {
            // Unloading the engine alone would leave a selected track behind, so the selection is
            // cleared as well.
            model.engine.unload();
            model.selectedTrackID.reset();
        }
        // Read after the set-up of this pass, since the two passes need not start from the same
        // position.
        const auto before = model.playhead;
        model.rejectedMessage.reset();

        // As when the device went away and none could be opened again.
        output.deviceManager.closeAudioDevice();
        model.togglePlayPause();

        EXPECT_TRUE (model.engine.isLoaded());
        EXPECT_FALSE (model.playing);
        EXPECT_FALSE (model.engine.isPlaying());
        EXPECT_NEAR (model.playhead, before, 1.0e-6);
        EXPECT_EQ (model.rejectedMessage.value_or ("(nothing shown)"), "No sound output is available.");

        // The closed device would also silence the next pass and the check after the loop, so each
        // pass ends with a new fake output.
        output.shutdown();
        ASSERT_TRUE (useFakeSharedOutput (PlayerHarness::sampleRate));
    }

    // With the device back, the same key plays and says nothing.
    model.rejectedMessage.reset();
    model.togglePlayPause();
    EXPECT_TRUE (model.playing);
    EXPECT_FALSE (model.rejectedMessage.has_value());
}

//==============================================================================
struct TrimCase
{
    const char* name;
    std::vector<int> loudBins;
    double duration;
    double start;
    double end;
};

// Builds peaks that are silent except in the given bins. Bins index the arrays unchecked, so they
// must lie in 0 .. binCount - 1.
WaveformPeaks envelope (const std::vector<int>& loudBins)
{
    WaveformPeaks peaks;
    peaks.minima.assign (WaveformPeaks::binCount, 0.0f);
    peaks.maxima.assign (WaveformPeaks::binCount, 0.0004f); // under the absolute floor

    for (const int bin : loudBins)
    {
        peaks.minima[(size_t) bin] = -0.8f;
        peaks.maxima[(size_t) bin] = 0.6f;
    }

    return peaks;
}

// Half-open: range (1000, 1003) gives 1000, 1001 and 1002, and `to` not above `from` gives none.
std::vector<int> range (int from, int to)
{
    std::vector<int> bins;

    for (int i = from; i < to; ++i)
        bins.push_back (i);

    return bins;
}

// The trim starts 0.15 s before the first audible bin and ends 0.25 s after the last. Bins 1000 to
// 1999 at 10 ms sound from 10.00 to 20.00 s, giving 9.85 and 20.25. Bins 1000 to 1002 would give
// 9.85 to 10.28, only 0.43 s, so the whole track stays. Bins 10 to 4089 would give -0.05 to 41.15,
// held to 0 and 40.96.
TEST (PlayerTransport, SilenceTrimFindsTheAudiblePart)
{
    // 4096 bins: 10 ms each over 40.96 s, 1 s each over 4096 s.
    auto lone = range (1000, 2000);
    lone.push_back (100);

    const TrimCase cases[] = {
        { "a lone loud bin is not the start", lone, 40.96, 9.85, 20.25 },
        { "a lone bin among the last three is", { 4094 }, 4096.0, 4093.85, 4095.25 },
        { "a lone bin before the last three is not", { 4092 }, 4096.0, 0.0, 4096.0 },
        { "shorter than half a second", range (1000, 1003), 40.96, 0.0, 40.96 },
        { "all silent", {}, 40.96, 0.0, 40.96 },
        { "margins clamped", range (10, 4090), 40.96, 0.0, 40.96 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlayerHarness harness;
        const auto id = harness.addMissingTrack ("Synthetic", c.duration);
        auto& model = harness.makeModel();
        model.select (id, false);
        PlayerModelProbe::installPeaks (model, envelope (c.loudBins));

        const auto [start, end] = model.silenceTrim();

        EXPECT_NEAR (start, c.start, 1.0e-9);
        EXPECT_NEAR (end, c.end, 1.0e-9);
    }
}

// The first reading fills the memo, so the second is right only if installing peaks discards it:
// bin 3000 is at 30.00 s, less 0.15 s.
TEST (PlayerTransport, TheTrimMemoFollowsNewPeaks)
{
    PlayerHarness harness;
    const auto id = harness.addMissingTrack ("Synthetic", 40.96);
    auto& model = harness.makeModel();
    model.select (id, false);

    PlayerModelProbe::installPeaks (model, envelope (range (1000, 2000)));
    EXPECT_NEAR (model.silenceTrim().first, 9.85, 1.0e-9);
    PlayerModelProbe::installPeaks (model, envelope (range (3000, 4000)));
    EXPECT_NEAR (model.silenceTrim().first, 29.85, 1.0e-9);
}

TEST (PlayerTransport, TrimFlagsNeedPeaksAndMoveAPausedPlayhead)
{
    PlayerHarness harness;
    const auto id = harness.addTrack ("Take", 4.0);
    auto& model = harness.makeModel();
    model.select (id, false);
    // The track's own analysis has to finish first, or its late result could replace the peaks
    // installed below.
    ASSERT_TRUE (dispatchUntil ([&] { return model.peaks.has_value(); }, PlayerHarness::jobWaitMs));
    PlayerModelProbe::clearPeaks (model);

    model.setTrimStartSilence (true);
    EXPECT_EQ (model.trimmedStart(), 0.0) << "no peaks: untrimmed";

    // Sound from 1.0 s to 3.0 s of the 4 s track.
    PlayerModelProbe::installPeaks (model, envelope (range (1024, 3072)));
    // A bin lasts 4 / 4096 s, so bin 1024 is at 1.0 s and the start at 0.85 s. The end stays at
    // 4.0 s until its own flag is set.
    model.setTrimStartSilence (true);
    EXPECT_NEAR (model.playhead, 0.85, 1.0e-3);
    EXPECT_NEAR (model.trimmedEnd(), 4.0, 1.0e-9);

    model.setTrimEndSilence (true);
    EXPECT_NEAR (model.trimmedEnd(), 3.25, 1.0e-9);
}

TEST (PlayerTransport, TheEndOfATrackRewindsToTheTrimmedStart)
{
    PlayerHarness harness;
    const auto id = harness.addTrack ("Late", 2.0,
        [] (int, juce::int64 frame) { return frame < 44100 ? 0.0f : 0.5f * (float) std::sin ((double) frame * 0.06); });
    harness.editTrack (id, [] (Track& t) { t.trimStartSilence = true; });
    auto& model = harness.makeModel();
    model.select (id, false);
    // Without peaks the trimmed start would read as 0 and the rewind could not be told from one to
    // the beginning.
    ASSERT_TRUE (dispatchUntil ([&] { return model.peaks.has_value(); }, PlayerHarness::jobWaitMs));
    const double audible = model.trimmedStart();
    ASSERT_GT (audible, 0.5);

    model.seekTo (1.8);
    model.togglePlayPause();
    // Only 0.2 s are left after 1.8 s, so 0.5 s runs past the end.
    harness.play (0.5);
    ASSERT_TRUE (
        dispatchUntil ([&] { return ! model.playing && ! model.engine.isPlaying(); }, PlayerHarness::jobWaitMs));
    // Waited for separately, because the rewind may arrive after playing has stopped.
    ASSERT_TRUE (dispatchUntil ([&] { return model.playhead == audible; }, PlayerHarness::jobWaitMs));

    EXPECT_NEAR (model.selectedTrack()->lastPosition, audible, 1.0e-9);
    EXPECT_NEAR (model.engine.position(), audible, 1.0e-3);
}

} // namespace
} // namespace orvanthe::test
