/*
 * Builds short movies with the ffmpeg tool, runs extractVideoAudio on them and checks the .m4a it
 * leaves in a destination folder. An empty returned message means success and sets the out file;
 * any other message means failure and leaves out as the caller had it. Written files are read back
 * two ways: through the program's own format manager for decoded samples, and through probe() for
 * what libavformat sees of codec, timing and packets.
 */
#include "engine/VideoAudio.h"

#include "model/FFmpegLibrary.h"
#include "model/SharedFormatManager.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TestFiles.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace orvanthe
{
namespace
{

struct VideoSpec
{
    const char* name;
    const char* audioCodec; // nullptr: a video without sound
    int sampleRate = 44100;
    int channels = 2;
    double soundStart = 0.0; // where the sound begins in the movie
    double soundLength = 2.0;
};

/** A small black movie whose sound is a 440 Hz sine. */
juce::File makeVideo (const juce::File& folder, const VideoSpec& spec)
{
    const auto file = folder.getChildFile (spec.name);
    const auto movieLength = spec.soundStart + spec.soundLength;
    juce::StringArray args {
        "ffmpeg", "-nostdin", "-v",
        "error",  "-y",       "-f",
        "lavfi",  "-i",       "color=c=black:s=64x48:r=25:d=" + juce::String (movieLength)
    };
    if (spec.audioCodec != nullptr)
    {
        // -itsoffset acts on the input that follows it, so it has to come before the sine's -i;
        // the picture, already listed, keeps its start at 0.
        if (spec.soundStart > 0.0)
            args.addArray ({ "-itsoffset", juce::String (spec.soundStart) });
        args.addArray ({ "-f", "lavfi", "-i",
                         "sine=frequency=440:sample_rate=" + juce::String (spec.sampleRate)
                             + ":duration=" + juce::String (spec.soundLength),
                         "-c:a", spec.audioCodec, "-ac", juce::String (spec.channels) });
    }
    args.addArray ({ "-c:v", "mpeg4", file.getFullPathName() });
    return test::runTool (args) ? file : juce::File();
}

// The defaults are what a caller sees when the file can't be opened or has no audio stream; ok
// turns true only once such a stream is found, even if no packet of it follows.
struct Probe
{
    bool ok = false;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int sampleRate = 0, channels = 0;
    double start = 0, duration = 0;
    std::vector<uint8_t> firstPacket;
};

/** What libavformat makes of a file's first audio stream. */
Probe probe (const juce::File& file)
{
    Probe result;
    const auto* library = ffmpeg::library();
    if (library == nullptr)
        return result;
    const auto& av = *library;
    AVFormatContext* context = nullptr;
    // On failure avformat_open_input frees the context itself, so only the paths after this one
    // need the close below.
    if (av.avformat_open_input (&context, file.getFullPathName().toRawUTF8(), nullptr, nullptr) < 0)
        return result;
    if (av.avformat_find_stream_info (context, nullptr) >= 0)
    {
        const int index = av.av_find_best_stream (context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index >= 0)
        {
            const AVStream* stream = context->streams[index];
            result.codec = stream->codecpar->codec_id;
            result.sampleRate = stream->codecpar->sample_rate;
            result.channels = stream->codecpar->ch_layout.nb_channels;
            const auto base = av_q2d (stream->time_base);
            // Stream times count in units of time_base, whereas the container's duration below
            // counts in millionths of a second. A stream without a known start is taken to begin
            // at 0.
            result.start = stream->start_time == AV_NOPTS_VALUE ? 0.0 : (double) stream->start_time * base;
            result.duration = (double) context->duration / AV_TIME_BASE;
            AVPacket* packet = av.av_packet_alloc();
            // Packets of sound and picture come interleaved, so those of other streams are
            // skipped. The bytes are copied before av_packet_unref, which may free them, and the
            // matching packet is released too before the loop ends.
            while (av.av_read_frame (context, packet) >= 0)
            {
                const bool found = packet->stream_index == index;
                if (found)
                    result.firstPacket.assign (packet->data, packet->data + packet->size);
                av.av_packet_unref (packet);
                if (found)
                    break;
            }
            av.av_packet_free (&packet);
            result.ok = true;
        }
    }
    av.avformat_close_input (&context);
    return result;
}

/** Seconds from the start to the first sample of channel 0 louder than 0.01; -1 when none. */
double firstSound (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> block (1, 4096);
    for (juce::int64 start = 0; start < reader.lengthInSamples; start += block.getNumSamples())
    {
        if (! reader.read (&block, 0, block.getNumSamples(), start, true, false))
            return -1.0;
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (std::abs (block.getSample (0, i)) > 0.01f)
                return (double) (start + i) / reader.sampleRate;
    }
    return -1.0;
}

class VideoAudioTest : public ::testing::Test
{
protected:
    test::TempFolder folder;
    // Built from folder, so it must stay declared after it. Nothing creates it here, which lets
    // the failure tests see whether the extraction did.
    const juce::File dest = folder / "Excerpts";

    juce::File video (const VideoSpec& spec)
    {
        auto file = makeVideo (folder.path(), spec);
        if (file == juce::File())
            ADD_FAILURE() << "the ffmpeg tool could not make " << spec.name;
        return file;
    }

    int filesIn (const juce::File& dir) const
    {
        return dir.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles);
    }
};

TEST (VideoFile, IsToldByTheExtensionAlone)
{
    // The files don't exist, so the answer can't come from their contents. Case is ignored and
    // only what follows the last dot counts, which rules out a.mp4.txt and the bare name mp4.
    const std::pair<const char*, bool> cases[] = {
        { "a.mp4", true },    { "a.M4V", true },   { "a..mov", true },
        { "clip.MoV", true }, { "a.mp3", false },  { "a.mp4.txt", false },
        { "mp4", false },     { "a.mp4x", false }, { "a.", false },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (isVideoFile (juce::File ("/nowhere").getChildFile (name)), expected) << name;
}

TEST_F (VideoAudioTest, WritesTheSoundInStepWithThePicture)
{
    struct Case
    {
        VideoSpec spec;
        bool copied; // the sound's own packets, unchanged
        double expectedLength;
    };
    // AAC and ALAC sound is expected to pass through unchanged, PCM to come out as AAC. The late
    // movie holds AAC too, but isn't expected as a copy: its 2.0 s are 0.5 s of silence followed
    // by 1.5 s of sound.
    const Case cases[] = {
        { { "aac.mp4", "aac" }, true, 2.0 },
        { { "lossless.mov", "alac", 48000, 2 }, true, 2.0 },
        { { "pcm.mov", "pcm_s16le", 48000, 1 }, false, 2.0 },
        { { "late.mp4", "aac", 44100, 2, 0.5, 1.5 }, false, 2.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.spec.name);
        const auto movie = video (c.spec);
        juce::File out;
        ASSERT_EQ (extractVideoAudio (movie, dest, out), "");
        EXPECT_EQ (out, dest.getChildFile (movie.getFileNameWithoutExtension() + ".m4a"));

        // The program's own decoder reads it with the sound's length, the sound where it was.
        std::unique_ptr<juce::AudioFormatReader> reader (sharedFormatManager().createReaderFor (out));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->numChannels, c.spec.channels);
        EXPECT_EQ (reader->sampleRate, (double) c.spec.sampleRate);
        EXPECT_NEAR ((double) reader->lengthInSamples / reader->sampleRate, c.expectedLength, 0.05);
        // Two milliseconds is much less than one AAC frame, 1024 samples or about 23 ms at 44.1
        // kHz, so encoder delay left in the output would fail here.
        EXPECT_NEAR (firstSound (*reader), c.spec.soundStart, 0.002);

        const auto source = probe (movie);
        const auto result = probe (out);
        ASSERT_TRUE (result.ok);
        EXPECT_NEAR (result.duration, c.expectedLength, 0.05);
        EXPECT_NEAR (result.start, 0.0, 0.001);
        EXPECT_EQ (result.channels, c.spec.channels);
        if (c.copied)
        {
            // Equal codecs alone would also fit sound encoded afresh; equal bytes in the first
            // packet show that the packets were carried over.
            EXPECT_EQ (result.codec, source.codec);
            EXPECT_EQ (result.firstPacket, source.firstPacket);
        }
        else
        {
            EXPECT_EQ (result.codec, AV_CODEC_ID_AAC);
        }
    }
}

TEST_F (VideoAudioTest, TakesTheNextFreeNameAndLeavesTheOldFileAlone)
{
    const auto movie = video ({ "clip.mp4", "aac" });
    ASSERT_TRUE (dest.createDirectory());
    ASSERT_TRUE (dest.getChildFile ("clip.m4a").replaceWithText ("older"));

    juce::File first, second;
    ASSERT_EQ (extractVideoAudio (movie, dest, first), "");
    ASSERT_EQ (extractVideoAudio (movie, dest, second), "");
    EXPECT_EQ (first, dest.getChildFile ("clip2.m4a"));
    EXPECT_EQ (second, dest.getChildFile ("clip3.m4a"));
    EXPECT_EQ (dest.getChildFile ("clip.m4a").loadFileAsString(), "older");
}

TEST_F (VideoAudioTest, WorkersExtractingTogetherNeverShareAFile)
{
    const auto movie = video ({ "clip.mov", "pcm_s16le" });
    constexpr int workers = 4;
    juce::File results[workers];
    juce::String messages[workers];
    std::vector<std::thread> threads;
    // Each worker writes to its own slot, with i captured by value, so the arrays need no lock;
    // they are read only after all threads have joined.
    for (int i = 0; i < workers; ++i)
        threads.emplace_back ([&, i] { messages[i] = extractVideoAudio (movie, dest, results[i]); });
    for (auto& t : threads)
        t.join();

    std::set<juce::String> names;
    for (int i = 0; i < workers; ++i)
    {
        EXPECT_EQ (messages[i], "");
        names.insert (results[i].getFileName());
        EXPECT_NEAR (probe (results[i]).duration, 2.0, 0.05);
    }
    EXPECT_EQ (names.size(), (size_t) workers);
}

TEST_F (VideoAudioTest, FailuresLeaveNothingBehind)
{
    const auto silentMovie = video ({ "silent.mp4", nullptr });
    const auto corrupt = folder / "corrupt.mp4";
    juce::Random random (7);
    juce::MemoryBlock noise (64 * 1024);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    ASSERT_TRUE (corrupt.replaceWithData (noise.getData(), noise.getSize()));

    struct Case
    {
        juce::File video;
        juce::String message;
        bool folderMade;
    };
    const Case cases[] = {
        { silentMovie, "silent.mp4 has no sound to import.", false },
        { corrupt, "Couldn't read the audio in corrupt.mp4.", false },
        { folder / "missing.mov", "Couldn't read the audio in missing.mov.", false },
        { folder.path(), "Couldn't read the audio in " + folder.path().getFileName() + ".", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.video.getFileName());
        // A path that isn't empty shows that out is left alone on failure, not just cleared.
        juce::File out ("/untouched");
        EXPECT_EQ (extractVideoAudio (c.video, dest, out), c.message);
        EXPECT_EQ (out, juce::File ("/untouched"));
        EXPECT_EQ (dest.exists(), c.folderMade);
    }
}

TEST_F (VideoAudioTest, UndecodableSoundLeavesNoPartialFile)
{
    // MP2 sound whose every frame is zeroed: the movie opens, no packet decodes.
    auto movie = video ({ "broken.mov", "mp2" });
    juce::MemoryBlock bytes;
    ASSERT_TRUE (movie.loadFileAsData (bytes));
    const auto* data = static_cast<uint8_t*> (bytes.getData());
    size_t mdat = 0;
    // The search starts at 4 because the four bytes before the tag hold the box's size; mdat left
    // at 0 means no tag was found.
    for (size_t i = 4; i + 4 <= bytes.getSize(); ++i)
        if (std::memcmp (data + i, "mdat", 4) == 0)
        {
            mdat = i;
            break;
        }
    ASSERT_GT (mdat, 0u);
    // A box's size counts its own 8 bytes of size and tag. With size 1000 and the tag at offset
    // 44, the box runs from 40 to 1040 and the 992 bytes from 48 on are zeroed. The tables that
    // describe the streams lie outside mdat, so the movie still opens.
    const auto size = (size_t) juce::ByteOrder::bigEndianInt (data + mdat - 4);
    ASSERT_LE (mdat - 4 + size, bytes.getSize());
    std::memset (static_cast<uint8_t*> (bytes.getData()) + mdat + 4, 0, size - 8);
    ASSERT_TRUE (movie.replaceWithData (bytes.getData(), bytes.getSize()));

    juce::File out;
    EXPECT_EQ (extractVideoAudio (movie, dest, out), "Couldn't read the audio in broken.mov.");
    EXPECT_EQ (out, juce::File());
    EXPECT_EQ (filesIn (dest), 0);
}

TEST_F (VideoAudioTest, GivesUpAtTheTimeLimit)
{
    const auto movie = video ({ "slow.mov", "pcm_s16le" });
    juce::File out;
    // A limit of 0.0 leaves no time at all, and gives the same message as sound that can't be
    // read.
    EXPECT_EQ (extractVideoAudio (movie, dest, out, 0.0), "Couldn't read the audio in slow.mov.");
    EXPECT_EQ (out, juce::File());
    EXPECT_EQ (filesIn (dest), 0);
}

} // namespace
} // namespace orvanthe
