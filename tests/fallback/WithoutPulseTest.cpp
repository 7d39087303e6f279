/*
 * Checks that, with libpulse hidden, the recorder reports capture as unavailable and refuses to
 * start.
 */
#include "Hidden.h"
#include "engine/PulseLibrary.h"
#include "engine/SystemAudioRecorder.h"

namespace orvanthe
{
namespace
{

TEST (WithoutPulse, RecordingIsUnavailableAndRefusesWithItsSentence)
{
    ORVANTHE_REQUIRE_HIDDEN_LIBRARY();
    ASSERT_EQ (pulse::library(), nullptr) << "libpulse was not hidden";

    EXPECT_FALSE (SystemAudioRecorder::captureAvailable());
    SystemAudioRecorder recorder;
    // The second attempt shows that a refused start, followed by a stop, leaves the recorder in a
    // state that refuses the same way again.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_EQ (recorder.start(), "Could not reach the sound server to record system audio.");
        EXPECT_FALSE (recorder.isRecording());
        EXPECT_EQ (recorder.stop(), juce::File());
    }
    recorder.cancel();
}

} // namespace
} // namespace orvanthe
