#include "model/FFmpegAudioFormat.h"
#include "../support/MediaFixtures.h"
#include "../support/TestFiles.h"
#include "model/SharedFormatManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

namespace orvanthe
{
namespace
{

using test::TempFolder;

// Inharmonic partials, a slow swell and a little noise, different on each channel, so that a shift,
// a swap or a lost frame shows; the noise comes from a hash, so the signal has no state.
float musicLike (int channel, juce::int64 frame, double sampleRate)
{
    const auto t = (double) frame / sampleRate;
    const auto swell = 0.6 + 0.4 * std::sin (2.0 * M_PI * 0.7 * t);
    const auto base = channel == 0 ? 220.0 : 277.2;
    const auto tone = 0.30 * std::sin (2.0 * M_PI * base * t) + 0.15 * std::sin (2.0 * M_PI * base * 2.73 * t)
        + 0.08 * std::sin (2.0 * M_PI * (900.0 + 400.0 * t) * t);
    auto hash = (uint32_t) frame * 2654435761u ^ (uint32_t) (channel + 1) * 40503u;
    hash ^= hash >> 15;
    hash *= 2246822519u;
    hash ^= hash >> 13;
    const auto noise = ((double) (hash & 0xffff) / 65535.0 - 0.5) * 0.02;
    return (float) (swell * tone + noise);
}

juce::File makeSource (const TempFolder& folder, double sampleRate, int channels, juce::int64 frames)
{
    const auto file
        = folder / ("source-" + juce::String ((int) sampleRate) + "-" + juce::String (channels) + ".wav");
    if (! file.existsAsFile())
        test::writeWav (file, sampleRate, channels, frames,
            [&] (int ch, juce::int64 n) { return musicLike (ch, n, sampleRate); });
    return file;
}

std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
{
    return std::unique_ptr<juce::AudioFormatReader> (sharedFormatManager().createReaderFor (file));
}

// The whole file and `extra` frames past its end, read front to back in odd-sized blocks.
juce::AudioBuffer<float> readStraight (juce::AudioFormatReader& reader, int extra = 0)
{
    const auto total = (int) reader.lengthInSamples + extra;
    juce::AudioBuffer<float> all ((int) reader.numChannels, total);
    for (int start = 0; start < total; start += 1000)
        EXPECT_TRUE (reader.read (&all, start, std::min (1000, total - start), start, true, true));
    return all;
}

// The first frame where the two differ by more than `tolerance` in any channel, or -1.
int firstDifference (const juce::AudioBuffer<float>& a, int aStart, const juce::AudioBuffer<float>& b,
    int bStart, int count, float tolerance = 0.0f)
{
    for (int i = 0; i < count; ++i)
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (! (std::abs (a.getSample (ch, aStart + i) - b.getSample (ch, bStart + i)) <= tolerance))
                return i;
    return -1;
}

// The shift of `decoded` against `source`, within +-range frames, where they agree best.
int bestLag (const juce::AudioBuffer<float>& source, const juce::AudioBuffer<float>& decoded, int range)
{
    const auto centre = source.getNumSamples() / 2;
    constexpr int span = 4096;
    auto best = 0;
    auto bestScore = -1.0e30;
    for (int lag = -range; lag <= range; ++lag)
    {
        auto score = 0.0;
        for (int i = centre; i < centre + span; ++i)
            score += (double) source.getSample (0, i) * decoded.getSample (0, i + lag);
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

struct Encoding
{
    const char* name;
    const char* fileName;
    const char* tool;
    double sampleRate = 44100.0;
    int channels = 2;
    bool gapless = true; // the file records its encoder delay and padding: exact start and length
    bool lossless = false; // decodes to the source's very samples
    juce::StringArray args;
    float seekTolerance = 0.0f; // how far a read after a seek may stray from a straight decode
};

void PrintTo (const Encoding& e, std::ostream* out)
{
    *out << e.fileName;
}

// 3 s and a bit: no codec's frame size divides it.
constexpr juce::int64 sourceFrames = 3 * 44100 + 123;

const Encoding encodings[] = {
    { "Mp3Cbr", "cbr.mp3", "ffmpeg", 44100.0, 2, true, false, { "-c:a", "libmp3lame", "-b:a", "128k" } },
    { "Mp3Vbr", "vbr.mp3", "ffmpeg", 44100.0, 2, true, false, { "-c:a", "libmp3lame", "-q:a", "4" } },
    // The edit list is written in the movie's time scale: at the sample rate it holds the exact length.
    // Noise substitution is off: the decoder fills such bands from a running random generator that
    // no seek can bring back to the state a straight decode has there.
    { "M4a", "tune.m4a", "ffmpeg", 44100.0, 2, true, false,
        { "-c:a", "aac", "-aac_pns", "0", "-b:a", "128k", "-movie_timescale", "44100" } },
    // With it, a read after a seek differs from a straight decode only in that synthesised noise.
    { "M4aNoiseSubstitution", "noisy.m4a", "ffmpeg", 44100.0, 2, true, false,
        { "-c:a", "aac", "-aac_pns", "1", "-b:a", "128k", "-movie_timescale", "44100" }, 0.05f },
    // Raw ADTS keeps no delay or length: the decoder's output is the whole truth.
    { "Aac", "tune.aac", "ffmpeg", 44100.0, 2, false, false,
        { "-c:a", "aac", "-aac_pns", "0", "-b:a", "128k", "-f", "adts" } },
    { "Caf", "tune.caf", "sox", 48000.0, 1, true, true, { "-b", "24", "-e", "signed-integer" } },
    // WAV, AIFF and FLAC go through FFmpeg as well; the 24-bit source survives them unchanged.
    { "Flac", "tune.flac", "ffmpeg", 44100.0, 2, true, true, { "-c:a", "flac" } },
    { "Aiff", "tune.aiff", "ffmpeg", 44100.0, 2, true, true, { "-c:a", "pcm_s24be" } },
    { "Wav", "tune.wav", "sox", 48000.0, 1, true, true, { "-b", "24", "-e", "signed-integer" } },
    { "Mp4Video", "clip.mp4", "ffmpeg", 44100.0, 2, true, false,
        { "-f", "lavfi", "-i", "testsrc=duration=4:size=64x48:rate=10", "-map", "1:v", "-map", "0:a", "-c:v",
            "mpeg4", "-c:a", "aac", "-aac_pns", "0", "-movie_timescale", "44100" } },
};

class FFmpegDecoding : public ::testing::TestWithParam<Encoding>
{
protected:
    void SetUp() override
    {
        const auto& e = GetParam();
        ORVANTHE_REQUIRE_TOOL (e.tool);
        const auto frames = (juce::int64) std::llround ((double) sourceFrames * e.sampleRate / 44100.0);
        source = makeSource (folder, e.sampleRate, e.channels, frames);
        encoded = folder / e.fileName;
        const auto made = juce::String (e.tool) == "sox" ? test::convertWithSox (source, encoded, e.args)
                                                         : test::encodeWithFfmpeg (source, encoded, e.args);
        ASSERT_TRUE (made) << "could not make " << e.fileName;
    }

    TempFolder folder;
    juce::File source, encoded;
};

TEST_P (FFmpegDecoding, DecodesInPlaceWithTheFilesRateChannelsAndLength)
{
    const auto& e = GetParam();
    const auto reader = open (encoded);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "FFmpeg");
    EXPECT_EQ (reader->sampleRate, e.sampleRate);
    EXPECT_EQ ((int) reader->numChannels, e.channels);

    const auto wav = open (source);
    ASSERT_NE (wav, nullptr);
    if (e.gapless)
    {
        EXPECT_EQ (reader->lengthInSamples, wav->lengthInSamples);
    }
    else
    {
        EXPECT_GE (reader->lengthInSamples, wav->lengthInSamples);
    }

    const auto original = readStraight (*wav);
    const auto decoded = readStraight (*reader, 500);
    for (int ch = 0; ch < e.channels; ++ch)
        EXPECT_EQ (decoded.getMagnitude (ch, (int) reader->lengthInSamples, 500), 0.0f) << "past the end";

    if (e.lossless)
    {
        EXPECT_EQ (firstDifference (original, 0, decoded, 0, original.getNumSamples()), -1);
    }
    else if (e.gapless)
    {
        EXPECT_EQ (bestLag (original, decoded, 1500), 0) << "the encoder's delay is not removed";
    }
}

TEST_P (FFmpegDecoding, RandomReadsMatchAStraightDecode)
{
    const auto straightReader = open (encoded);
    const auto reader = open (encoded);
    ASSERT_NE (straightReader, nullptr);
    ASSERT_NE (reader, nullptr);

    constexpr int past = 3000;
    const auto straight = readStraight (*straightReader, past);
    const auto end = (int) reader->lengthInSamples + past;

    // Fifty random reads, then back to the very start and across the very end.
    std::mt19937 random (20240611);
    std::vector<std::pair<int, int>> reads; // start, count
    for (int i = 0; i < 50; ++i)
    {
        const auto count = std::uniform_int_distribution<int> (1, 4096) (random);
        reads.emplace_back (std::uniform_int_distribution<int> (0, end - count) (random), count);
    }
    reads.emplace_back (0, 100);
    reads.emplace_back ((int) reader->lengthInSamples - 50, 100);

    juce::AudioBuffer<float> block ((int) reader->numChannels, 4096);
    for (const auto& [start, count] : reads)
    {
        block.clear();
        ASSERT_TRUE (reader->read (&block, 0, count, start, true, true));
        EXPECT_EQ (firstDifference (straight, start, block, 0, count, GetParam().seekTolerance), -1)
            << count << " frames at " << start;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, FFmpegDecoding, ::testing::ValuesIn (encodings),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (FFmpegAudioFormat, ReadsAStreamLikeTheFile)
{
    ORVANTHE_REQUIRE_TOOL ("ffmpeg");
    TempFolder folder;
    const auto source = makeSource (folder, 44100.0, 2, sourceFrames);
    for (const auto* name : { "tune.mp3", "tune.m4a" })
    {
        const auto file = folder / name;
        ASSERT_TRUE (test::encodeWithFfmpeg (source, file, {}));

        const auto fromFile = open (file);
        std::unique_ptr<juce::AudioFormatReader> fromStream (sharedFormatManager().createReaderFor (
            std::make_unique<juce::MemoryInputStream> (test::readBytes (file), true)));
        ASSERT_NE (fromFile, nullptr);
        ASSERT_NE (fromStream, nullptr) << name;
        EXPECT_EQ (fromStream->getFormatName(), "FFmpeg");
        ASSERT_EQ (fromStream->lengthInSamples, fromFile->lengthInSamples);

        const auto a = readStraight (*fromFile);
        const auto b = readStraight (*fromStream);
        EXPECT_EQ (firstDifference (a, 0, b, 0, a.getNumSamples()), -1) << name;
    }
}

TEST (FFmpegAudioFormat, RejectsWhatItCannotDecode)
{
    ORVANTHE_REQUIRE_TOOL ("ffmpeg");
    TempFolder folder;
    const auto source = makeSource (folder, 44100.0, 2, sourceFrames);

    juce::MemoryBlock noise (65536);
    std::mt19937 random (7);
    for (auto& byte : noise)
        byte = (char) (random() & 0xff);

    // Cut in half: the movie's index comes last, so nothing of it is left.
    const auto truncatedMovie = folder / "cut.m4a";
    ASSERT_TRUE (test::encodeWithFfmpeg (source, truncatedMovie, {}));
    const auto whole = test::readBytes (truncatedMovie);

    struct Case
    {
        const char* fileName;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        { "empty.mp3", {} },
        { "noise.mp3", noise },
        { "noise.m4a", noise },
        { "noise.caf", noise },
        { "text.aac", juce::MemoryBlock ("not audio at all\n", 17) },
        { "cut.m4a", juce::MemoryBlock (whole.getData(), whole.getSize() / 2) },
    };
    for (const auto& c : cases)
    {
        const auto file = folder / c.fileName;
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        EXPECT_EQ (open (file), nullptr) << c.fileName;
        const std::unique_ptr<juce::AudioFormatReader> fromStream (sharedFormatManager().createReaderFor (
            std::make_unique<juce::MemoryInputStream> (c.bytes, false)));
        EXPECT_EQ (fromStream, nullptr) << c.fileName << " as a stream";
    }

    const auto silentVideo = folder / "silent.mp4";
    ASSERT_TRUE (test::encodeWithFfmpeg (source, silentVideo,
        { "-f", "lavfi", "-i", "testsrc=duration=1:size=64x48:rate=10", "-map", "1:v", "-c:v", "mpeg4" }));
    EXPECT_EQ (open (silentVideo), nullptr) << "a video without sound";
}

TEST (FFmpegAudioFormat, ReadsTheRestOfATruncatedFileAsZeros)
{
    ORVANTHE_REQUIRE_TOOL ("ffmpeg");
    TempFolder folder;
    const auto source = makeSource (folder, 44100.0, 2, sourceFrames);

    struct Case
    {
        const char* fileName;
        juce::StringArray args;
    };
    const Case cases[] = {
        { "cut.mp3", {} },
        // With the index first, a cut file still opens and promises its whole length.
        { "cut.m4a", { "-movflags", "+faststart", "-movie_timescale", "44100" } },
    };
    for (const auto& c : cases)
    {
        const auto file = folder / c.fileName;
        ASSERT_TRUE (test::encodeWithFfmpeg (source, file, c.args));
        const auto whole = test::readBytes (file);
        ASSERT_TRUE (file.replaceWithData (whole.getData(), whole.getSize() / 2));

        const auto reader = open (file);
        ASSERT_NE (reader, nullptr) << c.fileName;
        ASSERT_GT (reader->lengthInSamples, sourceFrames / 4) << c.fileName;
        ASSERT_LE (reader->lengthInSamples, sourceFrames) << c.fileName;

        const auto length = (int) reader->lengthInSamples;
        const auto decoded = readStraight (*reader, 2000);
        EXPECT_GT (decoded.getMagnitude (0, 0, length / 4), 0.1f) << c.fileName;
        EXPECT_EQ (decoded.getMagnitude (0, length, 2000), 0.0f) << c.fileName;
        if (juce::String (c.fileName).endsWith (".m4a"))
        {
            EXPECT_EQ (decoded.getMagnitude (0, length * 3 / 4, length / 4), 0.0f)
                << "where the data is gone";
        }
    }
}

// Small valid files of every format the program reads, for the media fuzzer: its first byte
// picks the extension (wav aiff flac mp3 m4a aac caf mp4 mov), the rest is the file.
TEST (FFmpegAudioFormat, WritesFuzzSeedCorpus)
{
    ORVANTHE_REQUIRE_TOOL ("ffmpeg");
    TempFolder tmp;
    const auto* target = std::getenv ("ORVANTHE_FUZZ_CORPUS");
    const auto folder = target != nullptr ? juce::File (target) : tmp.path();
    folder.createDirectory();

    const auto source = tmp / "source.wav";
    ASSERT_TRUE (test::writeWav (source, 22050.0, 2, 2000, [] (int ch, juce::int64 n) {
        return 0.4f * (float) std::sin (0.03 * (double) n * (ch + 1));
    }, 16));

    const std::pair<const char*, juce::StringArray> seeds[] = {
        { "wav", { "-c:a", "pcm_s16le" } }, { "aiff", { "-c:a", "pcm_s16be" } }, { "flac", { "-c:a", "flac" } },
        { "mp3", { "-c:a", "libmp3lame", "-b:a", "32k" } }, { "m4a", { "-c:a", "aac", "-b:a", "32k" } },
        { "aac", { "-c:a", "aac", "-b:a", "32k", "-f", "adts" } }, { "caf", { "-c:a", "alac" } },
        { "mp4", { "-c:a", "aac", "-b:a", "32k" } }, { "mov", { "-c:a", "pcm_s16le" } },
    };
    for (size_t i = 0; i < std::size (seeds); ++i)
    {
        const auto encoded = tmp / (juce::String ("seed.") + seeds[i].first);
        ASSERT_TRUE (test::encodeWithFfmpeg (source, encoded, seeds[i].second)) << seeds[i].first;
        juce::MemoryBlock seed;
        const auto selector = (char) i;
        seed.append (&selector, 1);
        const auto bytes = test::readBytes (encoded);
        seed.append (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (folder.getChildFile (juce::String ("seed-") + seeds[i].first).replaceWithData (seed.getData(), seed.getSize()));
    }
}

TEST (SharedFormatManager, ReadsEveryFormatThroughFFmpeg)
{
    auto& manager = sharedFormatManager();
    ASSERT_NE (manager.getDefaultFormat(), nullptr);
    EXPECT_EQ (manager.getDefaultFormat()->getFormatName(), "FFmpeg");

    for (const auto* name :
        { "a.mp3", "a.M4A", "a.aac", "a.caf", "a.mp4", "a.mov", "a.m4v", "a.wav", "a.aif", "a.AIFF", "a.flac" })
        EXPECT_EQ (
            manager.findFormatForFileExtension (juce::String (name).fromLastOccurrenceOf (".", true, false))
                ->getFormatName(),
            "FFmpeg")
            << name;
}

} // namespace
} // namespace orvanthe
