/*
 * Checks SystemAudioRecorder from the first block of sound to the WAV file it leaves. Most tests
 * put a fake source into the recorder, which hands that source its block handler on start; the
 * test then plays computed blocks into the handler and compares levels, times and the file read
 * back with the same formulas. The others record from a private PulseAudio server, or try to reach
 * a server that is absent, mute or without an output. Both kinds use a fixture that points TMPDIR
 * at a folder of the test's own before a recorder exists.
 */
#include "engine/SystemAudioRecorder.h"

#include "model/PrivateTempFolder.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PrivatePulseServer.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TestFiles.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvanthe
{
namespace
{

/** Sound handed in by the test itself, as the sound server's client thread would. */
class FakeSource final : public SystemAudioRecorder::Source
{
public:
    double sampleRate = 48000.0;
    int channels = 2;
    juce::String openFailure, startFailure;
    int opened = 0;

    // Counts failed attempts too. The rate and channel count are filled in only on success.
    juce::String open (double& rate, int& n) override
    {
        ++opened;
        if (openFailure.isNotEmpty())
            return openFailure;
        rate = sampleRate;
        n = channels;
        return {};
    }

    // On failure the handler is not stored, so a play after a failed first start stops at its own
    // assertion.
    juce::String start (BlockHandler h) override
    {
        if (startFailure.isEmpty())
            handler = std::move (h);
        return startFailure;
    }

    void close() override { handler = nullptr; }

    /** One block of `frames` frames; sample (channel, frame) = value(channel, frame). */
    template <typename Value> void play (int frames, Value value)
    {
        // A fatal assertion in a helper returns from the helper alone; the calling test is marked
        // failed but goes on.
        ASSERT_TRUE (handler != nullptr);
        std::vector<float> block ((size_t) frames * (size_t) channels);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                block[(size_t) i * (size_t) channels + (size_t) c] = value (c, i);
        // The handler runs on the test's own thread and has returned by the time play ends, so a
        // test can query the recorder right after without waiting.
        handler (block.data(), frames, channels);
    }

    BlockHandler handler;
};

struct Recording
{
    double sampleRate = 0;
    int channels = 0;
    juce::AudioBuffer<float> samples;
};

// A file that cannot be decoded gives 0 channels and no samples, so tests assert the channel and
// sample counts before they index into the buffer.
Recording readRecording (const juce::File& file)
{
    Recording r;
    juce::WavAudioFormat wav;
    // The reader takes over the released stream; the true flag has the stream deleted if no reader
    // can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return r;
    r.sampleRate = reader->sampleRate;
    r.channels = (int) reader->numChannels;
    r.samples.setSize (r.channels, (int) reader->lengthInSamples);
    reader->read (&r.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return r;
}

/** Every test writes its recordings into a temporary folder of its own. */
class RecorderTest : public ::testing::Test
{
protected:
    // Declared first because both variables below take their values from its path; it is also
    // destroyed last, after they have been undone.
    test::TempFolder temp;
    test::ScopedEnvironmentVariable tmpdir { "TMPDIR", temp.path().getFullPathName() };
    // libpulse would otherwise make a cookie in the user's home.
    test::ScopedEnvironmentVariable cookie { "PULSE_COOKIE", (temp / "cookie").getFullPathName() };

    static int recordingsLeft()
    {
        return privateTempFolder().getNumberOfChildFiles (juce::File::findFiles, "Orvanthe-Recording-*.wav");
    }
};

class FakeRecorderTest : public RecorderTest
{
protected:
    // Dangles once the recorder is reset or replaced; make points it at the new source.
    FakeSource* source = nullptr; // owned by the recorder
    std::unique_ptr<SystemAudioRecorder> recorder;

    void make (double sampleRate, int channels)
    {
        auto fake = std::make_unique<FakeSource>();
        fake->sampleRate = sampleRate;
        fake->channels = channels;
        // Taken before the move below, which leaves fake empty.
        source = fake.get();
        recorder = std::make_unique<SystemAudioRecorder> (std::move (fake));
    }

    std::vector<float> minima, maxima;
    void columns (int count) { recorder->recentColumns (count, minima, maxima); }
};

// Starts at 0.1, well above the silence threshold, so recording begins with the first frame.
// Channels and neighbouring frames differ, which exposes swapped channels or shifted frames: ramp
// (1, 499) is 0.1 + 0.001 + 0.00499 = 0.10599.
float ramp (int channel, int frame)
{
    return 0.1f + 0.001f * (float) channel + 0.00001f * (float) frame;
}

TEST_F (FakeRecorderTest, SilenceBeforeTheFirstSoundInAnyChannelIsNotRecorded)
{
    make (48000, 2);
    ASSERT_EQ (recorder->start(), "");
    EXPECT_TRUE (recorder->isRecording());

    source->play (4800, [] (int, int) { return 0.004f; }); // at the threshold: still silence
    EXPECT_FALSE (recorder->hasAudio());
    EXPECT_EQ (recorder->elapsedSeconds(), 0.0);
    columns (10);
    EXPECT_TRUE (minima.empty());

    // The first sound is in the second channel only, a little into the block: the block is kept whole.
    source->play (1000, [] (int c, int i) { return c == 1 && i >= 600 ? 0.5f : 0.001f * (float) c; });
    // The 4800 silent frames are dropped, so these 500 and the 1000 before them make the 1500
    // frames expected below.
    source->play (500, [] (int c, int i) { return ramp (c, i); });
    EXPECT_TRUE (recorder->hasAudio());
    EXPECT_NEAR (recorder->elapsedSeconds(), 1500.0 / 48000.0, 1e-12);
    // The expected peak is 0.10599, from the latest block; the 0.5 in the block before it no
    // longer counts.
    EXPECT_NEAR (recorder->peakLevel(), ramp (1, 499), 1e-6);

    const auto file = recorder->stop();
    EXPECT_FALSE (recorder->isRecording());
    EXPECT_EQ (recorder->damageMessage(), "");
    EXPECT_EQ (file.getParentDirectory(), privateTempFolder());
    EXPECT_TRUE (file.getFileName().matchesWildcard ("Orvanthe-Recording-*.wav", false));
    EXPECT_EQ (file.getFileNameWithoutExtension().fromFirstOccurrenceOf ("Recording-", false, false).length(),
               32);

    const auto r = readRecording (file);
    EXPECT_EQ (r.sampleRate, 48000.0);
    ASSERT_EQ (r.channels, 2);
    ASSERT_EQ (r.samples.getNumSamples(), 1500);
    // Exact equality needs a file that stores floats unrounded, as 16 or 24 bit integers cannot
    // hold 0.001f. This sample is below the threshold and comes before the sound at frame 600,
    // which shows that the block was not trimmed.
    EXPECT_EQ (r.samples.getSample (1, 0), 0.001f);
    EXPECT_EQ (r.samples.getSample (1, 600), 0.5f);
    EXPECT_EQ (r.samples.getSample (0, 1000), ramp (0, 0));
    EXPECT_EQ (r.samples.getSample (1, 1499), ramp (1, 499));
}

TEST_F (FakeRecorderTest, ARecordingThatNeverHeardASoundIsEmpty)
{
    make (44100, 2);
    ASSERT_EQ (recorder->start(), "");
    // A full second that swings between -0.003 and 0.003 stays under the 0.004 threshold on both
    // sides of zero. Stopping still gives a valid file with its two channels, just without frames.
    source->play (44100, [] (int, int i) { return i % 2 ? 0.003f : -0.003f; });
    EXPECT_FALSE (recorder->hasAudio());
    const auto r = readRecording (recorder->stop());
    EXPECT_EQ (r.channels, 2);
    EXPECT_EQ (r.samples.getNumSamples(), 0);
}

TEST_F (FakeRecorderTest, LevelColumnsCoverAbout43Milliseconds)
{
    // 0.043 s at 48000 Hz is 2064 frames, and at 44100 Hz it is 1896.3, cut to 1896. At 4000 Hz it
    // would be 172, but a column has at least 256 frames.
    const std::pair<double, int> sizes[] = { { 48000, 2064 }, { 44100, 1896 }, { 8000, 344 }, { 4000, 256 } };
    for (const auto& [rate, frames] : sizes)
        EXPECT_EQ (SystemAudioRecorder::framesPerColumn (rate), frames) << rate;

    make (48000, 2);
    ASSERT_EQ (recorder->start(), "");
    // Column k holds mono values 0.1 k .. 0.1 k + 0.05 (the mean of both channels).
    const auto value = [] (int c, int i) {
        // Frame 7 of each column carries 0.1 more in the first channel alone, which lifts the mean
        // by 0.05. Column 1 thus runs from 0.11 to 0.16; a level taken from one channel instead of
        // the mean would give 0.21 or 0.11 as its maximum.
        const int column = i / 2064, within = i % 2064;
        return 0.1f * (float) column + (within == 7 ? (c == 0 ? 0.1f : 0.0f) : 0.0f) + 0.01f;
    };
    // The 100 frames past the third column begin a fourth, which must not be reported while it is
    // unfinished.
    source->play (3 * 2064 + 100, value);

    columns (100); // more than there are: only the finished ones
    ASSERT_EQ (minima.size(), 3u);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR (minima[(size_t) k], 0.1f * (float) k + 0.01f, 1e-6) << k;
        EXPECT_NEAR (maxima[(size_t) k], 0.1f * (float) k + 0.06f, 1e-6) << k;
    }
    // Columns 1 and 2 remain, with maxima 0.16 and 0.26.
    columns (2); // the newest, oldest first
    ASSERT_EQ (maxima.size(), 2u);
    EXPECT_NEAR (maxima[0], 0.16f, 1e-6);
    EXPECT_NEAR (maxima[1], 0.26f, 1e-6);
    recorder->cancel();
}

TEST_F (FakeRecorderTest, ABlockLongerThanASliceIsKeptWhole)
{
    make (48000, 2);
    ASSERT_EQ (recorder->start(), "");
    source->play (20000, ramp);
    EXPECT_NEAR (recorder->elapsedSeconds(), 20000.0 / 48000.0, 1e-12);
    columns (100);
    // Nine columns take 18576 frames; the other 1424 are in an unfinished tenth, yet they must
    // still reach the file.
    EXPECT_EQ (minima.size(), 9u); // 20000 / 2064

    const auto r = readRecording (recorder->stop());
    ASSERT_EQ (r.samples.getNumSamples(), 20000);
    // Looks at both sides of frame 8192, at its double and at the very last frame, where a block
    // written in pieces could lose or repeat frames.
    for (int i : { 0, 8191, 8192, 16384, 19999 })
        for (int c : { 0, 1 })
            EXPECT_EQ (r.samples.getSample (c, i), ramp (c, i)) << c << " " << i;
}

TEST_F (FakeRecorderTest, StopsWritingAt1200Seconds)
{
    // 1200 s at 100 Hz is 120000 frames. The loop plays 130000, so the last ten blocks go beyond
    // the limit.
    make (100, 1); // a low rate keeps 20 minutes small
    ASSERT_EQ (recorder->start(), "");
    for (int block = 0; block < 130; ++block)
        source->play (1000, [] (int, int) { return 0.25f; });
    EXPECT_EQ (recorder->elapsedSeconds(), 1200.0);
    // Reaching the limit neither ends the recording nor counts as damage; the file is still handed
    // over by stop.
    EXPECT_TRUE (recorder->isRecording());
    const auto r = readRecording (recorder->stop());
    EXPECT_EQ (r.samples.getNumSamples(), 120000);
    EXPECT_EQ (recorder->damageMessage(), "");
}

TEST_F (FakeRecorderTest, MonoStaysMonoAndWiderSoundKeepsItsFirstTwoChannels)
{
    struct Case
    {
        int inputChannels, fileChannels;
    };
    for (const auto& c : { Case { 1, 1 }, Case { 3, 2 } })
    {
        SCOPED_TRACE (c.inputChannels);
        make (48000, c.inputChannels);
        ASSERT_EQ (recorder->start(), "");
        // Exactly one column at 48000 Hz, so its minimum is the mean at frame 0 and its maximum
        // the mean at frame 2063.
        source->play (2064, ramp);
        columns (1);
        ASSERT_EQ (minima.size(), 1u);
        // Three channels have offsets 0, 0.001 and 0.002, so the mean is 0.001 above the first.
        // The third channel counts towards the level although the file leaves it out.
        const float meanOffset
            = 0.001f * (float) (c.inputChannels - 1) / 2.0f; // mean over every input channel
        EXPECT_NEAR (minima[0], ramp (0, 0) + meanOffset, 1e-6);
        EXPECT_NEAR (maxima[0], ramp (0, 2063) + meanOffset, 1e-6);

        const auto r = readRecording (recorder->stop());
        ASSERT_EQ (r.channels, c.fileChannels);
        ASSERT_EQ (r.samples.getNumSamples(), 2064);
        for (int ch = 0; ch < c.fileChannels; ++ch)
            EXPECT_EQ (r.samples.getSample (ch, 100), ramp (ch, 100));
    }
}

TEST_F (FakeRecorderTest, StartStopAndCancelKeepTheirPromises)
{
    make (48000, 2);
    EXPECT_EQ (recorder->stop(), juce::File()); // idle: no file
    ASSERT_EQ (recorder->start(), "");
    source->play (100, ramp);
    // The source's open count and the elapsed time show that the running recording was neither
    // reopened nor restarted.
    EXPECT_EQ (recorder->start(), ""); // already recording: nothing changes
    EXPECT_EQ (source->opened, 1);
    EXPECT_EQ (recorder->elapsedSeconds(), 100.0 / 48000.0);

    const auto kept = recorder->stop();
    EXPECT_TRUE (kept.existsAsFile());
    // The fake clears its handler in close, so this shows that stop closed the source.
    EXPECT_TRUE (source->handler == nullptr);

    ASSERT_EQ (recorder->start(), "");
    EXPECT_EQ (recorder->elapsedSeconds(), 0.0);
    EXPECT_FALSE (recorder->hasAudio());
    source->play (100, ramp);
    recorder->cancel();
    EXPECT_FALSE (recorder->isRecording());
    EXPECT_TRUE (kept.existsAsFile());
    // The one file left is the kept recording; cancel removed its own.
    EXPECT_EQ (recordingsLeft(), 1);

    // Failures leave no file behind and the recorder idle.
    source->openFailure = "Could not reach the sound server to record system audio.";
    EXPECT_EQ (recorder->start(), source->openFailure);
    // Cleared so that the next start gets past open and fails in the source's start instead, after
    // the device has been opened.
    source->openFailure = {};
    source->startFailure = "Could not start the recording device (error 3).";
    EXPECT_EQ (recorder->start(), source->startFailure);
    EXPECT_FALSE (recorder->isRecording());
    EXPECT_EQ (recordingsLeft(), 1);

    // Destroyed while idle: a stopped recording still at the last path goes with it.
    source->startFailure = {};
    ASSERT_EQ (recorder->start(), "");
    source->play (100, ramp);
    const auto last = recorder->stop();
    recorder.reset();
    EXPECT_FALSE (last.exists());
    // The first recording survives because later starts have made it no longer the recorder's last
    // one.
    EXPECT_TRUE (kept.existsAsFile());
}

TEST_F (FakeRecorderTest, AFailedDiskWriteMarksTheRecordingDamaged)
{
    // Files of this process may not grow past 64 kB while the limit holds.
    test::FileSizeLimit limit (64 * 1024);
    // Without the limit every write could succeed and the test would have no failure to look at.
    ASSERT_TRUE (limit.isHeld());

    make (48000, 2);
    ASSERT_EQ (recorder->start(), "");
    // At four bytes a sample a block is 38400 bytes, so the data passes 65536 bytes within the
    // second block and comes to 384000 in all.
    for (int block = 0; block < 10; ++block)
        source->play (4800, ramp);
    recorder->stop();

    // Lifted before the second recording, which has to be able to write its file. The message must
    // outlast stop and be cleared by the next start.
    limit.lift();
    EXPECT_EQ (recorder->damageMessage(),
               "Part of the recording was lost because it could not be written to disk.");

    ASSERT_EQ (recorder->start(), ""); // a new recording starts whole
    EXPECT_EQ (recorder->damageMessage(), "");
    recorder->cancel();
}

/** Sound through a real sound server: the monitor of its default output. */
class PulseRecorderTest : public RecorderTest
{
};

TEST_F (PulseRecorderTest, RecordsTheDefaultOutputFromTheFirstSound)
{
    test::PrivatePulseServer pulse ({ 44100, 2 });
    if (! pulse.isRunning())
        GTEST_SKIP() << "No PulseAudio daemon could be started here: " << pulse.failure();

    // 0.3 s of silence, then 0.6 s of 1 kHz.
    const auto sound = temp / "tone.wav";
    // 39690 frames are 0.9 s at 44100 Hz: 13230 silent ones, then 26460 of tone. The sine starts
    // at phase zero, so it rises from silence without a jump.
    ASSERT_TRUE (test::writeWav (sound, 44100, 2, 39690, [] (int, juce::int64 n) {
        return n < 13230 ? 0.0f
                         : 0.5f * (float) std::sin (2.0 * M_PI * 1000.0 * (double) (n - 13230) / 44100.0);
    }));

    SystemAudioRecorder recorder;
    // Started before the sound is played, so that the leading silence passes through the recorder
    // and its removal is really tested.
    ASSERT_EQ (recorder.start(), "");
    ASSERT_TRUE (pulse.play (sound));
    // The recording starts at the tone; waits until all of it has been written, however slowly
    // the monitor's last fragments arrive on a loaded machine.
    for (int i = 0; i < 1000 && recorder.elapsedSeconds() < 0.7; ++i)
        juce::Thread::sleep (10);
    // The wait aims at 0.7 s, longer than the 0.6 s tone, so the whole tone is in by then. It
    // gives up after 1000 sleeps of 10 ms and leaves the verdict to the checks below.
    const auto file = recorder.stop();
    EXPECT_EQ (recorder.damageMessage(), "");

    const auto r = readRecording (file);
    EXPECT_EQ (r.sampleRate, 44100.0);
    ASSERT_EQ (r.channels, 2);
    // More than 0.5 s. An onset below 4410 plus the 17640 frames examined later stays within this
    // length.
    ASSERT_GT (r.samples.getNumSamples(), 22050);

    // It starts at the tone: at most a fragment of the silence before it is kept.
    const float* left = r.samples.getReadPointer (0);
    // Uses the same 0.004 limit as the silence test, so the onset is the first frame that counts
    // as sound.
    int onset = 0;
    while (onset < r.samples.getNumSamples() && std::abs (left[onset]) <= 0.004f)
        ++onset;
    EXPECT_LT (onset, 4410);

    // 1 kHz: 400 rising zero crossings in 0.4 s.
    int rising = 0;
    // 17640 frames are 0.4 s. Only steps from below zero to zero or above count, which gives one
    // per period; the tolerance of 4 is one percent.
    for (int i = onset + 1; i < onset + 17640; ++i)
        rising += left[i - 1] < 0.0f && left[i] >= 0.0f;
    EXPECT_NEAR (rising, 400, 4);
    EXPECT_NEAR (r.samples.getMagnitude (0, onset, 17640), 0.5f, 0.02f);
    file.deleteFile();
}

/** A Unix socket that takes connections and never answers, like a hung sound server. */
class MuteServer
{
public:
    explicit MuteServer (const juce::File& path)
        : fd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        path.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
        // Listening is enough for clients to connect, as the kernel queues them without an accept.
        // The client therefore sees a working connection and waits for a reply until its own time
        // limit.
        listening = fd >= 0 && ::bind (fd, (const sockaddr*) &address, sizeof (address)) == 0
            && ::listen (fd, 4) == 0;
    }
    ~MuteServer() { ::close (fd); }
    MuteServer (const MuteServer&) = delete;
    MuteServer& operator= (const MuteServer&) = delete;

    // Stays false if any of the socket calls failed; the test asserts it, since a constructor
    // cannot report failure by a return value.
    bool listening = false;

private:
    int fd;
};

TEST_F (PulseRecorderTest, WithoutAServerOrAnOutputItSaysSoAndLeavesNoFile)
{
    enum class Server
    {
        none,
        mute,
        withoutOutput
    };
    const std::pair<Server, juce::String> cases[] = {
        { Server::none, "Could not reach the sound server to record system audio." },
        { Server::mute, "Could not reach the sound server to record system audio." }, // gives up in time
        { Server::withoutOutput, "The sound server has no output to record system audio from." },
    };
    for (const auto& [server, message] : cases)
    {
        SCOPED_TRACE ((int) server);
        const auto socket = temp / "socket";
        // All three helpers belong to one round of the loop and are gone before the next, so no
        // server or variable carries over into another case.
        std::unique_ptr<MuteServer> mute;
        std::unique_ptr<test::ScopedEnvironmentVariable> address;
        std::unique_ptr<test::PrivatePulseServer> pulse;
        if (server == Server::withoutOutput)
        {
            pulse = std::make_unique<test::PrivatePulseServer> (
                test::PrivatePulseServer::Options { 48000, 2, false });
            // This is the last case, so the two that need no daemon have already run when the test
            // is skipped.
            if (! pulse->isRunning())
                GTEST_SKIP() << "No PulseAudio daemon could be started here: " << pulse->failure();
        }
        else
        {
            if (server == Server::mute)
            {
                mute = std::make_unique<MuteServer> (socket);
                ASSERT_TRUE (mute->listening);
            }
            // Points the client at the test's own socket path, so that a sound server running on
            // the machine is not used. With Server::none nothing exists at that path.
            address = std::make_unique<test::ScopedEnvironmentVariable> ("PULSE_SERVER",
                                                                         "unix:" + socket.getFullPathName());
        }

        SystemAudioRecorder recorder;
        EXPECT_EQ (recorder.start(), message);
        EXPECT_FALSE (recorder.isRecording());
        // A failed start leaves the recorder idle, so stop has no file to return.
        EXPECT_EQ (recorder.stop(), juce::File());
        EXPECT_EQ (recordingsLeft(), 0);
        mute.reset();
        // Closing a Unix socket leaves its path in the file system, so it is removed separately.
        socket.deleteFile();
    }
}

} // namespace
} // namespace orvanthe
