/*
 * Writes a real sine WAV into the harness library, lists it as a track and selects it, so tests
 * start with a model that has something loaded. The file and the track entry must exist before the
 * selection, which finds the track by its id.
 */
#pragma once

#include "tests/player/PlayerHarness.h"
#include "tests/support/TestFiles.h"

#include <cmath>
#include <gtest/gtest.h>

namespace orvanthe::test
{

/** A headless player model with one 10 s track of the given channel count selected. */
struct TrackFixture
{
    explicit TrackFixture (int channels = 2)
    {
        const auto file = harness.library().root().getChildFile ("Media").getChildFile ("tone.wav");
        file.getParentDirectory().createDirectory();
        // 441000 frames must match the 10.0 s given to the track below.
        EXPECT_TRUE (writeWav (file, PlayerHarness::sampleRate, channels, 441000,
            [] (int, juce::int64 frame) { return 0.2f * (float) std::sin (0.05 * (double) frame); }));
        Track track ("tone.wav", "Tone", {}, {}, std::nullopt, 10.0);
        trackId = track.id;
        harness.library().document().tracks.push_back (track);
        harness.makeModel().select (trackId, false);
    }

    PlayerModel& model() { return harness.model(); }

    PlayerHarness harness;
    juce::Uuid trackId;
};

} // namespace orvanthe::test
