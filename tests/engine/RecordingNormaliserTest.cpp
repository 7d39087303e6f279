/*
 * Checks the gain rule of RecordingNormaliser on its own, then the rewriting of real files in
 * place. The gain aims at a peak of -1 dB, about 0.891, and is absent when the level should be
 * left alone. The file tests measure the peak again after normalising, or compare bytes to prove
 * that nothing changed, and two of them count the folder's entries to catch leftover files.
 */
#include "engine/RecordingNormaliser.h"
#include "model/SharedFormatManager.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvanthe
{
namespace
{

struct GainCase
{
    const char* name;
    float peak;
    // Empty means the recording is left alone, which differs from a gain of 1.
    std::optional<float> gain;
};

void PrintTo (const GainCase& c, std::ostream* os)
{
    *os << c.name;
}

class NormalisationGain : public ::testing::TestWithParam<GainCase>
{
};

TEST_P (NormalisationGain, FollowsTheRule)
{
    const auto c = GetParam();
    const auto gain = RecordingNormaliser::gainFor (c.peak);
    ASSERT_EQ (gain.has_value(), c.gain.has_value()) << c.name;
    if (gain)
    {
        // The table's gains are rounded, hence the tolerance.
        EXPECT_NEAR (*gain, *c.gain, 0.005f) << c.name;
    }
}

// The gain is 0.891 divided by the peak: 0.1 gives 8.91 and 2.0 gives 0.4455. A peak of 0.9 is
// about -0.92 dB, near enough to the target to skip. For 0.0001 the division would give about
// 8910, so the 30 dB limit applies, a factor of 31.62.
INSTANTIATE_TEST_SUITE_P (
    Table, NormalisationGain,
    ::testing::Values (GainCase { "-20 dB is raised to -1 dB", 0.1f, 8.91f },
                       GainCase { "-1 dB is left alone", 0.891f, std::nullopt },
                       GainCase { "within 0.1 dB of -1 dB is left alone", 0.9f, std::nullopt },
                       GainCase { "silence is left alone", 0.0f, std::nullopt },
                       GainCase { "not a number is left alone", std::nanf (""), std::nullopt },
                       GainCase { "very quiet is raised by 30 dB at most", 0.0001f, 31.62f },
                       GainCase { "over full scale is lowered", 2.0f, 0.4455f }));

float filePeak (const juce::File& file, unsigned int* bits = nullptr)
{
    std::unique_ptr<juce::AudioFormatReader> reader (sharedFormatManager().createReaderFor (file));
    if (reader == nullptr)
        return -1.0f;
    if (bits != nullptr)
        *bits = reader->bitsPerSample;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    return peak;
}

TEST (RecordingNormaliser, RaisesAQuietRecordingInPlaceAsFloat)
{
    test::TempFolder folder;
    const auto file = folder / "Recording.wav";
    // 1.5 s of stereo: several blocks, the loudest sample in the right channel of the last one.
    ASSERT_TRUE (test::writeWav (file, 48000.0, 2, 72000, [] (int ch, juce::int64 i) {
        return i == 70000 && ch == 1 ? -0.1f : 0.05f * std::sin ((float) i * 0.01f);
    }, 32));

    ASSERT_TRUE (RecordingNormaliser::normalise (file));

    unsigned int bits = 0;
    EXPECT_NEAR (filePeak (file, &bits), 0.891f, 1.0e-4f);
    EXPECT_EQ (bits, 32u);
    // Only the recording itself may remain in the folder.
    EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (RecordingNormaliser, LeavesSilenceAndFullLevelUntouched)
{
    // Silence has no usable peak and 0.891 is already at the target. Both return false, the same
    // result as a failed rewrite, so false alone does not tell a caller which happened.
    for (const float level : { 0.0f, 0.891f })
    {
        test::TempFolder folder;
        const auto file = folder / "Recording.wav";
        ASSERT_TRUE (test::writeWav (file, 48000.0, 1, 4800, [level] (int, juce::int64 i) {
            return i == 100 ? level : 0.0f;
        }, 32));
        const auto before = test::readBytes (file);
        EXPECT_FALSE (RecordingNormaliser::normalise (file));
        EXPECT_EQ (test::readBytes (file), before) << level;
    }
}

TEST (RecordingNormaliser, AFailedRewriteKeepsTheRecording)
{
    test::TempFolder folder;
    const auto file = folder / "Recording.wav";
    // A level of 0.1 needs a gain, so the rewrite really begins before it is stopped.
    ASSERT_TRUE (test::writeWav (file, 48000.0, 1, 96000, [] (int, juce::int64) { return 0.1f; }, 32));
    const auto before = test::readBytes (file);
    // The count runs on from measuring into rewriting, so the fifth call is the first to return
    // false.
    int asked = 0;
    // Measuring asks for each of its 3 blocks; the rewrite is stopped after its first block.
    EXPECT_FALSE (RecordingNormaliser::normalise (file, [&] { return ++asked <= 4; }));
    EXPECT_EQ (test::readBytes (file), before);
    EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

} // namespace
} // namespace orvanthe
