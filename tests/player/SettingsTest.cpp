/*
 * Checks that settings commands change the model and the library document together. StoreSpy
 * counts the writes and RecordingListener the change messages, so that a command given an
 * unchanged value can be shown to cause neither. The keyboard test also runs the tone player's
 * audio callback by hand, with no device.
 */
#include "PlayerHarness.h"
#include "StoreSpy.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

TEST (Settings, AnUnchangedFlagSendsNothingAndWritesNothing)
{
    PlayerHarness harness;
    auto& model = harness.makeModel();
    RecordingListener listener (model);
    // Settled before the commands run, so that the expected count of 0 speaks for them alone.
    listener.settle();
    StoreSpy spy (*model.store);

    const std::function<void (bool)> setters[] = {
        [&] (bool on) { model.setNotesPanelVisible (on); },
        [&] (bool on) { model.setVideoVisible (on); },
        [&] (bool on) { model.setStopPausesInPlace (on); },
    };
    // The flags start out false, which makes each of these calls a change to the same value.
    for (const auto& set : setters)
        set (false);
    model.setVideoFrame (model.videoFrame);
    // Change messages arrive through the message queue. Without this call a count of 0 could just
    // mean that none had been delivered yet.
    model.dispatchPendingMessages();
    EXPECT_EQ (spy.changes, 0);
    EXPECT_EQ (listener.changeMessages, 0);

    for (const auto& set : setters)
        set (true);
    // A reference to the live document, so the video frame set further down can be read through it
    // too.
    const auto& doc = model.store->document();
    EXPECT_TRUE (doc.notesPanelVisible && doc.videoVisible && doc.stopPausesInPlace);
    EXPECT_TRUE (model.notesPanelVisible && model.videoVisible && model.stopPausesInPlace);
    EXPECT_EQ (spy.changes, 3);

    // The third value is w. One command that changes the frame adds one write to the three from
    // the flags.
    model.setVideoFrame ({ 0.2, 0.5, 0.4 });
    EXPECT_EQ (doc.videoFrame.w, 0.4);
    EXPECT_EQ (spy.changes, 4);
}

TEST (Settings, VolumeIsLimitedInTheModelAndTheDocument)
{
    PlayerHarness harness;
    auto& model = harness.makeModel();
    const struct
    {
        double in, out;
    } table[] = { { 1.4, 1.0 }, { -0.2, 0.0 }, { 0.3, 0.3 } };
    for (const auto& row : table)
    {
        model.setVolume (row.in);
        EXPECT_EQ (model.volume, row.out);
        // The limited value has to be stored, not the one passed in: 1.4 is kept as 1.0 in both
        // places.
        EXPECT_EQ (model.store->document().volume, row.out);
    }
}

TEST (Settings, PanelsThemeAndKeyboardAreStored)
{
    PlayerHarness harness;
    auto& model = harness.makeModel();
    model.setDarkMode (true);
    model.setEQPanelVisible (true);
    model.setKeyboardVisible (true);
    model.setKeyboardVisible (false); // stops the tone player again
    const auto& doc = model.store->document();
    EXPECT_TRUE (doc.darkMode);
    EXPECT_TRUE (doc.eqPanelVisible);
    EXPECT_FALSE (doc.keyboardVisible);
    EXPECT_TRUE (model.darkMode && model.eqPanelVisible);
    EXPECT_FALSE (model.keyboardVisible);
}

TEST (Settings, HidingTheKeyboardSilencesTheTone)
{
    PlayerHarness harness;
    auto& model = harness.makeModel();
    model.setKeyboardVisible (true);
    // The test takes the device's place and has none to pass. The start call comes before the
    // note, as it would with a real device.
    model.tonePlayer.audioDeviceAboutToStart (nullptr);
    model.tonePlayer.noteOn (69);

    // Drives the tone's callback as the device thread would.
    const auto loudest = [&]
    {
        // Each call renders the next 512 frames into zeroed buffers and returns the largest
        // magnitude in the left channel, so calling it also moves the tone forward.
        std::vector<float> left (512), right (512);
        float* outputs[] = { left.data(), right.data() };
        model.tonePlayer.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, 512, {});
        float peak = 0.0f;
        for (const auto sample : left)
            peak = std::max (peak, std::abs (sample));
        return peak;
    };
    EXPECT_GT (loudest(), 0.01f);
    model.setKeyboardVisible (false);

    // The device stops calling it; called anyway, it has nothing more to sound.
    for (int block = 0; block < 50; ++block)
        loudest();
    // The 50 blocks before this, 25600 frames, leave time for a fade-out, so the last block can be
    // held to exact silence.
    EXPECT_EQ (loudest(), 0.0f);
}

TEST (Settings, SwitchingTheHeatMapOffClearsBothMaps)
{
    PlayerHarness harness;
    auto& model = harness.makeModel();
    // Filled by hand, so that finding both maps empty afterwards shows the command cleared them.
    model.rawHeatmap = PitchHeatmap { { { 60, 1.0 } }, 1.0, 2.0 };
    model.heatmap = model.rawHeatmap;

    model.setHeatmapEnabled (false);
    EXPECT_FALSE (model.rawHeatmap);
    EXPECT_FALSE (model.heatmap);
    EXPECT_FALSE (model.store->document().heatmapEnabled);
}

} // namespace
} // namespace orvanthe::test
