/*
 * Renders passages of generated WAV files through OfflineRenderer::renderRange and decodes the
 * results to compare them frame by frame. An empty string means success, and failures are matched
 * by their exact message. The source signal is a pure function of channel and frame, so the
 * expected output can be recomputed at any offset without keeping the source in memory. Each test
 * works in its own temporary folder.
 */
#include "engine/OfflineRenderer.h"
#include "model/SharedFormatManager.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

/** A fixed pseudo-random signal on the 24-bit grid, so a 24-bit copy must be bit-exact. */
float fixtureSample (int channel, juce::int64 frame)
{
    // The cast keeps the low 32 bits, so neighbouring frames and the different channels get
    // scattered values and an offset or swapped channel shows up at once.
    const auto k = (juce::uint32) (frame * 2654435761u + (juce::uint32) channel * 40503u);
    // The remainder is 0 to 8000000, so the numerator stays within ±4000000 and the sample within
    // about ±0.477, clear of clipping. Dividing by 2^23 is exact in float for integers of this
    // size: frame 0 of channel 0 gives k = 0 and -4000000 / 8388608.
    return (float) ((int) (k % 8000001u) - 4000000) / 8388608.0f;
}

// Holds the decoded file; the zero defaults stand for a file that could not be read.
struct Decoded
{
    double rate = 0.0;
    int channels = 0;
    unsigned int bits = 0;
    juce::AudioBuffer<float> audio;
};

Decoded decode (const juce::File& file)
{
    Decoded d;
    std::unique_ptr<juce::AudioFormatReader> reader (sharedFormatManager().createReaderFor (file));
    // An unreadable file comes back as zero rate, channels and frames, so the caller's comparisons
    // fail instead of a null reader being used.
    if (reader == nullptr)
        return d;
    d.rate = reader->sampleRate;
    d.channels = (int) reader->numChannels;
    d.bits = reader->bitsPerSample;
    // The whole file is held in memory and its length narrowed to int, which suits fixtures of a
    // few seconds.
    d.audio.setSize (d.channels, (int) reader->lengthInSamples);
    reader->read (&d.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return d;
}

struct ExactCase
{
    double rate;
    int channels;
    double start;
    double end;
    juce::int64 first; // expected frames [first, last)
    juce::int64 last;
};

void PrintTo (const ExactCase& c, std::ostream* os)
{
    *os << c.channels << " channel(s) at " << c.rate << " Hz, " << c.start << " to " << c.end << " s";
}

class OfflineRendererExact : public ::testing::TestWithParam<ExactCase>
{
};

TEST_P (OfflineRendererExact, CopiesExactlyTheTruncatedFramesAsDecoded)
{
    const auto c = GetParam();
    test::TempFolder folder;
    const auto source = folder / "source.wav";
    // Two seconds of source, so a 44.1 kHz case has 88200 frames; the clamped case expects exactly
    // that as its end.
    const juce::int64 length = (juce::int64) (2 * c.rate);
    ASSERT_TRUE (test::writeWav (source, c.rate, c.channels, length, fixtureSample));
    const auto destination = folder / "passage.wav";

    EXPECT_EQ (OfflineRenderer::renderRange (source, destination, c.start, c.end), "");

    const auto out = decode (destination);
    EXPECT_EQ (out.rate, c.rate);
    EXPECT_EQ (out.channels, c.channels);
    EXPECT_EQ (out.bits, 24u);
    // Stops here on a wrong length, because the loop below pairs output frame i with source frame
    // first + i and would only report a flood of shifted samples.
    ASSERT_EQ (out.audio.getNumSamples(), c.last - c.first);
    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < out.audio.getNumSamples(); ++i)
            ASSERT_EQ (out.audio.getSample (ch, i), fixtureSample (ch, c.first + i)) << "channel " << ch << " frame " << i;
}

// Start and end times are multiplied by the rate and cut down to whole frames: 0.1234 s × 44100 is
// 5441.94, which gives frame 5441, not 5442. The end frame is exclusive, so 0.25 to 1.875 s at 48
// kHz gives 90000 - 12000 = 78000 frames.
INSTANTIATE_TEST_SUITE_P (
    Fixtures, OfflineRendererExact,
    ::testing::Values (ExactCase { 48000.0, 1, 0.25, 1.875, 12000, 90000 },      // mono 48 kHz, three blocks
                       ExactCase { 44100.0, 2, 0.1234, 1.5, 5441, 66150 },    // stereo 44.1 kHz, truncated ends
                       ExactCase { 44100.0, 2, -3.0, 99.0, 0, 88200 }));      // clamped to the file

struct FailureCase
{
    const char* name;
    double start;
    double end;
    const char* error;
};

void PrintTo (const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class OfflineRendererFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P (OfflineRendererFailure, SaysWhatWentWrong)
{
    const auto c = GetParam();
    test::TempFolder folder;
    const auto source = folder / "source.wav";
    ASSERT_TRUE (test::writeWav (source, 48000.0, 1, 96000, fixtureSample));
    EXPECT_EQ (OfflineRenderer::renderRange (source, folder / "out.wav", c.start, c.end), c.error) << c.name;
}

// The source lasts 2 s, so 5 to 6 s leaves nothing after clamping. At 48 kHz the minimum of 0.05 s
// is 2400 frames, and 2399 is the longest passage still refused. A NaN bound must end in the same
// message.
INSTANTIATE_TEST_SUITE_P (
    Ranges, OfflineRendererFailure,
    ::testing::Values (FailureCase { "wholly after the end", 5.0, 6.0, "The selection is too short to make a track from." },
                       FailureCase { "one frame short of 0.05 s", 1.0, 1.0 + 2399.0 / 48000.0,
                                     "The selection is too short to make a track from." },
                       FailureCase { "not a number", std::nan (""), std::nan (""),
                                     "The selection is too short to make a track from." }));

TEST (OfflineRenderer, ExactlyFiftyMillisecondsIsEnough)
{
    test::TempFolder folder;
    const auto source = folder / "source.wav";
    ASSERT_TRUE (test::writeWav (source, 48000.0, 1, 96000, fixtureSample));
    // The other side of that limit: 0.05 s × 48000 is 2400 frames, which must be accepted and
    // written in full.
    EXPECT_EQ (OfflineRenderer::renderRange (source, folder / "out.wav", 0.0, 0.05), "");
    EXPECT_EQ (decode (folder / "out.wav").audio.getNumSamples(), 2400);
}

TEST (OfflineRenderer, UnreadableSourceAndUnwritableDestination)
{
    test::TempFolder folder;
    const auto text = folder / "notes.wav";
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    EXPECT_EQ (OfflineRenderer::renderRange (text, folder / "out.wav", 0.0, 1.0), "Couldn't open the track's audio.");

    const auto source = folder / "source.wav";
    ASSERT_TRUE (test::writeWav (source, 48000.0, 1, 96000, fixtureSample));
    // The parent folder is never created, so the source opens but the destination cannot, which
    // separates this message from the one above.
    EXPECT_EQ (OfflineRenderer::renderRange (source, folder.path().getChildFile ("missing-folder/out.wav"), 0.0, 1.0),
               "Couldn't write the new track.");
}

TEST (OfflineRenderer, OverwritesTheReservedFileInPlace)
{
    test::TempFolder folder;
    const auto source = folder / "source.wav";
    ASSERT_TRUE (test::writeWav (source, 48000.0, 1, 96000, fixtureSample));
    const auto destination = folder / "reserved.wav";
    // One mebibyte of filler is far larger than the result: 24000 mono frames of 3 bytes are about
    // 72000 bytes. If the old content were not cut off, the size check below would catch the
    // leftover tail.
    juce::MemoryBlock junk (1 << 20);
    junk.fillWith (0x5a);
    ASSERT_TRUE (destination.replaceWithData (junk.getData(), junk.getSize()));

    ASSERT_EQ (OfflineRenderer::renderRange (source, destination, 0.0, 0.5), "");
    EXPECT_EQ (decode (destination).audio.getNumSamples(), 24000);
    EXPECT_LT (destination.getSize(), (juce::int64) junk.getSize());
}

TEST (OfflineRenderer, StopsBetweenBlocksWhenAskedTo)
{
    test::TempFolder folder;
    const auto source = folder / "source.wav";
    ASSERT_TRUE (test::writeWav (source, 48000.0, 1, 96000, fixtureSample));
    // The first call returns true and the second false, so a count of exactly 2 shows that the
    // renderer asks again after going on and stops asking once refused. Being stopped gives the
    // same message as a failed write.
    int asked = 0;
    EXPECT_EQ (OfflineRenderer::renderRange (source, folder / "out.wav", 0.0, 2.0, [&] { return ++asked < 2; }),
               "Couldn't write the new track.");
    EXPECT_EQ (asked, 2);
}

} // namespace
} // namespace orvanthe
