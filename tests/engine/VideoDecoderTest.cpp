/*
 * Drives VideoDecoder with short clips whose frames can be read back as their own index, so a
 * picture shown can be matched to a time. The decoder works on its own thread, so openAndWait()
 * and pictureAt() poll until the outcome or the wanted frame turns up. Where timing matters, a
 * test can hold the decoder's work mutex or hand it a clock of its own instead of relying on real
 * delays. The last test checks that extracted sound and decoded picture agree in time.
 */
#include "engine/VideoAudio.h"
#include "engine/VideoDecoder.h"

#include "model/SharedFormatManager.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace orvanthe
{

/** Holds the decoder thread still between two steps of its work. */
struct VideoDecoderProbe
{
    static std::mutex& work (VideoDecoder& decoder) { return decoder.workMutex; }
};

namespace
{

using Picture = std::shared_ptr<const VideoDecoder::Picture>;

/** Polls until `ready` holds; false when it never does (a generous limit, not a measurement). */
template <typename Ready>
bool waitFor (Ready&& ready)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (! ready())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

/** Opens `file` and waits for the outcome: "" or the reason. */
juce::String openAndWait (VideoDecoder& decoder, const juce::File& file)
{
    // error is written before done is set, and the atomic makes that order visible to the waiting
    // thread, so error can be read once done is true.
    std::atomic<bool> done { false };
    juce::String error;
    decoder.open (file, [&] (const juce::String& e) {
        error = e;
        done = true;
    });
    EXPECT_TRUE (waitFor ([&] { return done.load(); }));
    return error;
}

/** Waits until the picture shown is the frame whose span holds `t`. */
Picture pictureAt (VideoDecoder& decoder, double t, double interval)
{
    Picture picture;
    // A frame fits when it starts at or before t and less than one interval earlier. For t = 2.0
    // and 0.04 the frame at 2.0 fits and the one at 1.96 doesn't; the 1.0e-6 absorbs rounding. If
    // the wait runs out, the last picture polled is returned, perhaps null or another frame, so
    // callers check it.
    waitFor ([&] {
        picture = decoder.currentPicture();
        return picture != nullptr && picture->time <= t + 1.0e-6 && picture->time > t - interval + 1.0e-6;
    });
    return picture;
}

int shown (const Picture& picture)
{
    return picture == nullptr ? -1 : test::indexShown (picture->pixels.data(), picture->width, picture->height);
}

class VideoDecoderTest : public ::testing::Test
{
protected:
    void SetUp() override { ORVANTHE_REQUIRE_TOOL ("ffmpeg"); }

    juce::File indexClip (double seconds = 4.0)
    {
        const auto file = test::makeIndexClip (folder / "index.mp4", seconds);
        EXPECT_TRUE (file.existsAsFile());
        return file;
    }

    test::TempFolder folder;
};

TEST_F (VideoDecoderTest, ASeekShowsTheFrameAtTheTargetNotTheKeyFrame)
{
    VideoDecoder decoder;
    ASSERT_EQ (openAndWait (decoder, indexClip()), "");
    const auto info = decoder.info();
    EXPECT_EQ (info.width, test::indexClipWidth);
    EXPECT_EQ (info.height, test::indexClipHeight);
    EXPECT_NEAR (info.duration, 4.0, 0.05);
    EXPECT_EQ (shown (decoder.currentPicture()), 0); // the first frame is there before success

    // Forwards and backwards, across key frames, on frame starts and between them.
    for (const double t : { 1.23, 0.5, 1.99, 2.0, 3.97, 0.61, 0.0, 2.52, 2.55 })
    {
        decoder.seek (t);
        const auto picture = pictureAt (decoder, t, 0.04);
        ASSERT_NE (picture, nullptr) << t;
        // The 1.0e-9 keeps a time on a frame's start from rounding down into the frame before:
        // 2.52 at 25 frames a second is frame 63, even if the product comes out just below 63.
        EXPECT_EQ (shown (picture), (int) std::floor (t * test::indexClipRate + 1.0e-9)) << t;
        EXPECT_EQ (picture->width, test::indexClipWidth);
        EXPECT_DOUBLE_EQ (decoder.position(), t);
    }

    // Beyond the end the last frame stays and the clock stops at the end.
    decoder.seek (9.0);
    // No frame spans 9.0, so the wait asks for 3.999, inside frame 99, which runs from 3.96 to
    // 4.0.
    const auto last = pictureAt (decoder, 3.999, 0.04);
    EXPECT_EQ (shown (last), 99);
    EXPECT_NEAR (decoder.position(), info.duration, 1.0e-9);
}

TEST_F (VideoDecoderTest, NativeSizeFollowsTheSampleAspectAndTheRotation)
{
    struct Case
    {
        const char* name;
        juce::StringArray args;
        int rotate; // the display matrix a phone writes, added to the encoded clip
        int width, height;
    };
    // The clip is encoded as 128 by 32. A quarter turn swaps the sides, a half turn keeps them,
    // and a sample aspect of 2 doubles the width to 256.
    const Case cases[] = {
        { "plain.mp4", {}, 0, 128, 32 },
        { "turned.mp4", {}, 90, 32, 128 },
        { "upside.mov", {}, 180, 128, 32 },
        { "wide.mp4", { "-vf", "setsar=2" }, 0, 256, 32 },
    };
    for (const auto& c : cases)
    {
        VideoDecoder decoder;
        auto file = test::makeIndexClip (folder / ("encoded-" + juce::String (c.name)), 1.0, c.args);
        ASSERT_TRUE (file.existsAsFile()) << c.name;
        if (c.rotate != 0)
        {
            const auto turned = folder / c.name;
            ASSERT_TRUE (test::encodeWithFfmpeg (
                file, turned, { "-c", "copy", "-metadata:s:v:0", "rotate=" + juce::String (c.rotate) }));
            file = turned;
        }
        ASSERT_EQ (openAndWait (decoder, file), "") << c.name;
        EXPECT_EQ (decoder.info().width, c.width) << c.name;
        EXPECT_EQ (decoder.info().height, c.height) << c.name;

        // Pictures come upright at the size asked for; frame 5 reads 5 once turned back.
        decoder.setOutputSize (c.width, c.height);
        decoder.seek (0.2);
        Picture picture;
        // A frame with the right time may still have the size from before setOutputSize, so the
        // outer wait repeats until the width fits as well.
        ASSERT_TRUE (waitFor ([&] {
            picture = pictureAt (decoder, 0.2, 0.04);
            return picture != nullptr && picture->width == c.width;
        })) << c.name;
        EXPECT_EQ (picture->height, c.height) << c.name;
        if (c.width == 128 || c.width == 256)
        {
            const bool upsideDown = juce::String (c.name) == "upside.mov";
            std::vector<juce::uint8> pixels (picture->pixels);
            // Reversing all pixels in order is a half turn: in 128 by 32 the first pixel changes
            // places with number 4095. It works on a copy because the picture is const.
            if (upsideDown)
                std::reverse (reinterpret_cast<juce::uint32*> (pixels.data()),
                              reinterpret_cast<juce::uint32*> (pixels.data()) + c.width * c.height);
            EXPECT_EQ (test::indexShown (pixels.data(), c.width, c.height), 5) << c.name;
        }
    }
}

TEST_F (VideoDecoderTest, SoundWithCoverArtAndBrokenFilesFailCleanly)
{
    const auto clip = indexClip();
    const auto bytes = test::readBytes (clip);
    const auto half = folder / "half.mp4";
    ASSERT_TRUE (half.replaceWithData (bytes.getData(), bytes.getSize() / 2));
    const auto head = folder / "head.mp4";
    ASSERT_TRUE (head.replaceWithData (bytes.getData(), 600));
    const auto empty = folder / "empty.mp4";
    ASSERT_TRUE (empty.create());

    // Cover art is listed as a video stream by libavformat, so having such a stream isn't enough
    // for a file to open. The other files are cut short, empty, absent or a folder.
    const juce::File cases[] = {
        test::makeSoundWithCover (folder / "cover.m4a"),
        test::makeSoundWithCover (folder / "cover.mp3"),
        half, head, empty,
        folder / "missing.mp4",
        folder.path(),
    };
    for (const auto& file : cases)
    {
        VideoDecoder decoder;
        EXPECT_NE (openAndWait (decoder, file), "") << file.getFileName();
        EXPECT_EQ (decoder.info().width, 0);
        EXPECT_EQ (decoder.currentPicture(), nullptr);
    }
}

TEST_F (VideoDecoderTest, QuickSeeksKeepOnlyTheNewestTarget)
{
    VideoDecoder decoder;
    ASSERT_EQ (openAndWait (decoder, indexClip (8.0)), "");
    pictureAt (decoder, 0.0, 0.04);
    juce::int64 before = 0;
    {
        // Fifty targets all over the movie arrive while the decoder is busy.
        const std::lock_guard<std::mutex> busy (VideoDecoderProbe::work (decoder));
        // counters() and seek() are called while workMutex is held here, so neither may lock it,
        // or the test would hang.
        before = decoder.counters().decoded;
        for (int i = 0; i < 50; ++i)
            decoder.seek (std::fmod (i * 3.37, 7.5) + 0.1);
    }
    // 49 × 3.37 is 165.13, which leaves 0.13 after 22 times 7.5; plus 0.1 that is 0.23, within
    // frame 5.
    const double last = std::fmod (49 * 3.37, 7.5) + 0.1;
    const auto picture = pictureAt (decoder, last, 0.04);
    EXPECT_EQ (shown (picture), (int) std::floor (last * test::indexClipRate));
    // Serving each of the fifty seeks would take at least one decoded frame apiece.
    EXPECT_LT (decoder.counters().decoded - before, 50);
}

TEST_F (VideoDecoderTest, WhilePlayingThePictureTrailsTheClockByTheDisplayDelayAndLateFramesAreDropped)
{
    struct Case
    {
        double rate, delay, elapsed;
        int frame; // shown at clock `elapsed` × `rate`, `delay` × `rate` earlier
    };
    // The frame is (elapsed - delay) × rate × 25, rounded down: the last case gives (2.0 - 0.1) ×
    // 0.5 = 0.95, and 0.95 × 25 = 23.75, so frame 23.
    const Case cases[] = { { 1.0, 0.0, 1.0, 25 }, { 1.0, 0.2, 1.0, 20 }, { 2.0, 0.2, 0.5, 15 }, { 0.5, 0.1, 2.0, 23 } };
    const auto clip = indexClip();
    for (const auto& c : cases)
    {
        // The decoder reads this clock by reference, so it's declared first and outlives it.
        // Starting at 100 shows that only the time passed since play() counts.
        std::atomic<double> now { 100.0 };
        VideoDecoder decoder ([&] { return now.load(); });
        ASSERT_EQ (openAndWait (decoder, clip), "");
        decoder.setDisplayDelay (c.delay);
        decoder.setRate (c.rate);
        decoder.play();
        // The clock leaps the whole way at once, which makes the frames in between late; they have
        // to be decoded to reach the target but aren't all converted.
        now = now + c.elapsed;
        EXPECT_DOUBLE_EQ (decoder.position(), c.elapsed * c.rate);
        const auto picture = pictureAt (decoder, (c.elapsed - c.delay) * c.rate, 0.04);
        EXPECT_EQ (shown (picture), c.frame) << c.rate << " " << c.delay;
        EXPECT_GT (decoder.counters().dropped, 0);
        EXPECT_LT (decoder.counters().converted, decoder.counters().decoded);
    }
}

TEST_F (VideoDecoderTest, ClosingDuringALoadAndDestroyingDuringPlaybackAreClean)
{
    const auto clip = indexClip();
    for (int i = 0; i < 20; ++i)
    {
        std::atomic<int> calls { 0 };
        int callsAtClose = 0;
        {
            VideoDecoder decoder;
            decoder.open (clip, [&] (const juce::String&) { ++calls; });
            std::this_thread::sleep_for (std::chrono::microseconds (i * 150));
            decoder.close();
            // From here no callback may arrive, neither during the calls on the closed decoder nor
            // while it is destroyed.
            callsAtClose = calls;
            decoder.seek (1.0);
            decoder.play();
        }
        EXPECT_EQ (calls.load(), callsAtClose);
    }

    for (int i = 0; i < 5; ++i)
    {
        VideoDecoder decoder;
        ASSERT_EQ (openAndWait (decoder, clip), "");
        decoder.setOutputSize (64, 16);
        decoder.setRate (2.0);
        decoder.play();
        decoder.seek (0.5 * i);
        std::this_thread::sleep_for (std::chrono::milliseconds (i * 10));
        decoder.currentPicture();
    }
}

TEST_F (VideoDecoderTest, TheFlashShowsWithTheBeepOfTheExtractedSound)
{
    const auto movie = test::makeFlashAndBeep (folder / "flash.mp4");
    ASSERT_TRUE (movie.existsAsFile());

    juce::File sound;
    ASSERT_EQ (extractVideoAudio (movie, folder / "sound", sound), "");
    std::unique_ptr<juce::AudioFormatReader> reader (sharedFormatManager().createReaderFor (sound));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> samples (1, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&samples, 0, samples.getNumSamples(), 0, true, false));
    double beep = -1.0;
    for (int i = 0; i < samples.getNumSamples() && beep < 0.0; ++i)
        if (std::abs (samples.getSample (0, i)) > 0.1f)
            beep = i / reader->sampleRate;

    VideoDecoder decoder;
    ASSERT_EQ (openAndWait (decoder, movie), "");
    double flash = -1.0;
    // Frames 15 to 39 cover 0.6 s to 1.6 s, around the beep expected at 1 s. Aiming at a frame's
    // middle, 0.62 for frame 15, keeps rounding from choosing a neighbour.
    for (int frame = 15; frame < 40 && flash < 0.0; ++frame)
    {
        const double t = (frame + 0.5) / 25.0;
        decoder.seek (t);
        const auto picture = pictureAt (decoder, t, 0.04);
        ASSERT_NE (picture, nullptr);
        const auto centre = ((size_t) (picture->height / 2) * (size_t) picture->width + (size_t) picture->width / 2) * 4;
        if (picture->pixels[centre + 1] > 128)
            flash = picture->time;
    }
    EXPECT_NEAR (beep, 1.0, 0.01);
    EXPECT_NEAR (flash, beep, 1.0 / 25.0);
}

} // namespace
} // namespace orvanthe
