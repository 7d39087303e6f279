#include "engine/TonePlayer.h"

#include "engine/AudioOutput.h"
#include "tests/engine/RestNow.h"
#include "tests/support/FakeAudioDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvanthe
{
namespace
{

constexpr double kRate = 44100.0;

// Tells when the device manager starts and stops calling the tone, that is, when it is added to
// and removed from the running device.
class WatchedTone : public TonePlayer
{
public:
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        ++starts;
        TonePlayer::audioDeviceAboutToStart (device);
    }

    void audioDeviceStopped() override { ++stops; }

    int starts = 0, stops = 0;
};

class TonePlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shared output runs on a fake device, never a real one. The tone learns the rate
        // from the device when it registers; the tests fix it the way a device would.
        ASSERT_TRUE (test::useFakeSharedOutput (kRate));
        tone.audioDeviceAboutToStart (nullptr);
    }

    // Drives the callback directly, as the device thread would, with a left, a missing and a
    // right channel; returns the left channel after checking that the right one matches it.
    std::vector<float> render (int numSamples)
    {
        std::vector<float> left ((size_t) numSamples, 9.0f), right ((size_t) numSamples, 9.0f);
        float* outputs[] = { left.data(), nullptr, right.data() };
        tone.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 3, numSamples, {});
        EXPECT_EQ (left, right);
        return left;
    }

    // The amplitude around sample `at`: the largest magnitude within one period of `hz`.
    static double amplitude (const std::vector<float>& samples, int at, double hz)
    {
        const int half = (int) std::ceil (kRate / hz / 2) + 1;
        float peak = 0;

        for (int i = std::max (0, at - half); i < std::min ((int) samples.size(), at + half); ++i)
            peak = std::max (peak, std::abs (samples[(size_t) i]));

        return peak;
    }

    static int samplesAt (double seconds) { return (int) std::lround (seconds * kRate); }

    WatchedTone tone;
};

TEST_F (TonePlayerTest, NotesSoundAtTheirEqualTemperedPitch)
{
    tone.prepare();
    EXPECT_EQ (tone.starts, 2);
    tone.audioDeviceAboutToStart (nullptr);

    for (const auto& [note, hz] : { std::pair { 60, 261.6256 }, std::pair { 69, 440.0 }, std::pair { 81, 880.0 } })
    {
        tone.noteOn (note);
        render (samplesAt (0.1));
        const auto samples = render (samplesAt (1.0));

        double first = -1, last = -1;
        int crossings = 0;

        for (size_t i = 1; i < samples.size(); ++i)
            if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            {
                const double at = (double) i - 1 + samples[i - 1] / (samples[i - 1] - samples[i]);
                first = first < 0 ? at : first;
                last = at;
                ++crossings;
            }

        EXPECT_NEAR ((crossings - 1) * kRate / (last - first), hz, hz * 1e-4) << "note " << note;
    }
}

TEST_F (TonePlayerTest, NotesRiseAndFallAlongA15MillisecondEnvelope)
{
    // A high note, so that one period is short against the envelope.
    constexpr double hz = 3520.0;
    constexpr double peak = 0.3 * 0.6;
    tone.noteOn (105);
    const auto rise = render (samplesAt (0.1));

    EXPECT_LT (amplitude (rise, 6, hz), 0.02 * peak);
    EXPECT_NEAR (amplitude (rise, samplesAt (0.015), hz), (1 - std::exp (-1.0)) * peak, 0.03 * peak);
    EXPECT_NEAR (amplitude (rise, samplesAt (0.030), hz), (1 - std::exp (-2.0)) * peak, 0.03 * peak);
    EXPECT_NEAR (amplitude (rise, samplesAt (0.090), hz), peak, 0.01 * peak);

    tone.noteOff();
    const auto fall = render (samplesAt (0.5));
    EXPECT_NEAR (amplitude (fall, samplesAt (0.015), hz), std::exp (-1.0) * peak, 0.03 * peak);
    EXPECT_NEAR (amplitude (fall, samplesAt (0.045), hz), std::exp (-3.0) * peak, 0.01 * peak);

    // Once decayed, the callback writes exact silence.
    const auto after = render (512);
    EXPECT_TRUE (std::all_of (after.begin(), after.end(), [] (float s) { return s == 0.0f; }));
}

TEST_F (TonePlayerTest, ANoteRightAfterANoteOffGlidesOnWithoutAClick)
{
    std::vector<float> samples;
    const auto play = [&] (int count)
    {
        for (int done = 0; done < count; done += 128)
        {
            const auto block = render (std::min (128, count - done));
            samples.insert (samples.end(), block.begin(), block.end());
        }
    };

    tone.noteOn (69);
    play (samplesAt (0.1));
    tone.noteOff();
    play (samplesAt (0.003));
    const int restart = (int) samples.size();
    tone.noteOn (72);
    play (samplesAt (0.1));

    // No step beyond what the steepest of the two sines moves in one sample.
    const double steepest = 0.3 * 0.6 * 2 * juce::MathConstants<double>::pi * 523.2511 / kRate;
    double largestStep = 0;

    for (size_t i = 1; i < samples.size(); ++i)
        largestStep = std::max (largestStep, (double) std::abs (samples[i] - samples[i - 1]));

    EXPECT_LT (largestStep, steepest * 1.05);
    EXPECT_GT (amplitude (samples, restart + 5, 523.2511), 0.1);
    EXPECT_NEAR (amplitude (samples, restart + samplesAt (0.09), 523.2511), 0.18, 0.005);
}

TEST_F (TonePlayerTest, StopLeavesTheDeviceAtOnceAndTheNextNoteRegistersAgain)
{
    tone.noteOn (69);
    EXPECT_EQ (tone.starts, 2);
    tone.noteOff();
    tone.noteOn (69);
    EXPECT_EQ (tone.starts, 2) << "registered once only";

    // Removed from the device, the tone is not called again: silent at once, without the fade.
    tone.stop();
    EXPECT_EQ (tone.stops, 1);
    tone.stop();
    EXPECT_EQ (tone.stops, 1);

    tone.noteOn (69);
    EXPECT_EQ (tone.starts, 3);
    tone.audioDeviceAboutToStart (nullptr);
    EXPECT_GT (amplitude (render (2048), 2000, 440.0), 0.05);
}

TEST_F (TonePlayerTest, OnlyASoundingNoteKeepsTheOutputFromRestingAndTheNextNoteWakesIt)
{
    auto& output = AudioOutput::shared();
    tone.prepare();
    test::restNow (output);
    ASSERT_TRUE (output.isResting()) << "a keyboard shown holds no device";
    EXPECT_EQ (tone.stops, 1);

    tone.noteOn (69);
    EXPECT_FALSE (output.isResting());
    EXPECT_NE (output.deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (tone.starts, 3) << "the device opened again starts the tone";

    test::restNow (output);
    EXPECT_FALSE (output.isResting()) << "a held note";
    tone.noteOff();
    test::restNow (output);
    EXPECT_TRUE (output.isResting());
}

TEST_F (TonePlayerTest, LevelIsClampedAndWaitsForTheNextNoteWhenSilent)
{
    EXPECT_DOUBLE_EQ (tone.noteOnLevel(), 0.6);
    tone.setLevel (0.0);
    EXPECT_DOUBLE_EQ (tone.noteOnLevel(), 0.08);
    tone.setLevel (2.0);
    EXPECT_DOUBLE_EQ (tone.noteOnLevel(), 1.0);

    tone.setLevel (0.5);
    const auto silent = render (1024);
    EXPECT_TRUE (std::all_of (silent.begin(), silent.end(), [] (float s) { return s == 0.0f; }));

    tone.noteOn (69);
    EXPECT_NEAR (amplitude (render (samplesAt (0.2)), samplesAt (0.19), 440.0), 0.3 * 0.5, 0.002);

    tone.setLevel (0.2);
    EXPECT_NEAR (amplitude (render (samplesAt (0.2)), samplesAt (0.19), 440.0), 0.3 * 0.2, 0.002);
}

} // namespace
} // namespace orvanthe
