/*
 * Builds pyramids from small generated media files and compares the stored 16-bit mono samples,
 * the minimum and maximum bins of the levels and the null results with worked-out values. The
 * tests write media into a temporary folder and pass it, with a cancel callback, to
 * WaveformPyramid::build. The sound is taken in blocks of 65536 frames; the first level has 32
 * samples to a bin, and each further level doubles that. Synthetic sources let a test count reads,
 * make reading fail at a chosen frame, or run code in the middle of a build.
 */
#include "engine/WaveformPyramid.h"
#include "../support/TestFiles.h"
#include "SyntheticFormat.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <unistd.h>

namespace orvanthe
{
namespace
{

const auto neverCancel = [] { return false; };

/** A mono synthetic track of `frames` frames with a fixed pseudo-random waveform. */
juce::File makeTrack (const test::TempFolder& folder, juce::int64 frames, juce::int64 failFrom = -1,
    std::shared_ptr<std::atomic<int>> reads = {})
{
    test::SyntheticSource source;
    source.frames = frames;
    source.failFrom = failFrom;
    // The remainder lies between 0 and 2000, so values run from -1.0 to 1.0: frame 0 gives -1.0,
    // and frame 1 gives 7919 % 2001 = 1916, hence 0.916. The product is taken in 64 bits, so long
    // tracks don't overflow it.
    source.sample = [] (int, juce::int64 f) { return (float) ((f * 7919) % 2001 - 1000) / 1000.0f; };
    if (reads)
        source.reads = reads;
    // Both numbers go into the name so that tracks of different length or failure point can share
    // a folder.
    const auto file = folder / ("track-" + juce::String (frames) + "-" + juce::String (failFrom) + ".synth");
    test::makeSyntheticFile (file, source);
    return file;
}

TEST (WaveformPyramid, LevelsHalveUntilTheFirstWithAtMost1024Bins)
{
    test::TempFolder folder;
    struct Case
    {
        juce::int64 samples;
        std::vector<std::pair<int, size_t>> levels; // samples per bin, bins
    };
    // The last bin may be partly filled, so counts round up. 32768 samples fill exactly 1024 bins
    // and one level is enough; one sample more needs 1025 bins, which is over the limit, so a
    // second level of 513 follows. Three minutes at 44100 Hz are 7938000 samples, or 248062.5 bins
    // of 32, rounded up to 248063, and the halving goes on until 969.
    const Case cases[] = {
        { 1, { { 32, 1 } } },
        { 32768, { { 32, 1024 } } },
        { 32769, { { 32, 1025 }, { 64, 513 } } },
        { 44100 * 180,
            { { 32, 248063 }, { 64, 124032 }, { 128, 62016 }, { 256, 31008 }, { 512, 15504 }, { 1024, 7752 },
                { 2048, 3876 }, { 4096, 1938 }, { 8192, 969 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.samples);
        const auto pyramid = WaveformPyramid::build (makeTrack (folder, c.samples), neverCancel);
        ASSERT_NE (pyramid, nullptr);
        ASSERT_EQ (pyramid->samples.size(), (size_t) c.samples);
        // The counts must agree before the loop, which indexes the built levels by the expected
        // ones.
        ASSERT_EQ (pyramid->levels.size(), c.levels.size());
        for (size_t i = 0; i < c.levels.size(); ++i)
        {
            EXPECT_EQ (pyramid->levels[i].samplesPerBin, c.levels[i].first);
            EXPECT_EQ (pyramid->levels[i].minima.size(), c.levels[i].second);
            EXPECT_EQ (pyramid->levels[i].maxima.size(), c.levels[i].second);
        }
    }
}

TEST (WaveformPyramid, EveryBinHoldsTheExtremesOfItsSamples)
{
    test::TempFolder folder;
    // 100001 is 3125 * 32 + 1, so the last bin of the first level holds a single sample. The
    // further levels end in a partly filled bin too.
    const auto pyramid = WaveformPyramid::build (makeTrack (folder, 100001), neverCancel);
    ASSERT_NE (pyramid, nullptr);
    const auto& samples = pyramid->samples;

    for (const auto& level : pyramid->levels)
    {
        SCOPED_TRACE (level.samplesPerBin);
        for (size_t j = 0; j < level.minima.size(); ++j)
        {
            const auto first = samples.begin() + (std::ptrdiff_t) (j * (size_t) level.samplesPerBin);
            // The end is held to the sample count, because the last bin's full width would reach
            // past the samples.
            const auto last = samples.begin()
                + (std::ptrdiff_t) std::min ((j + 1) * (size_t) level.samplesPerBin, samples.size());
            ASSERT_EQ (level.minima[j], *std::min_element (first, last)) << j;
            ASSERT_EQ (level.maxima[j], *std::max_element (first, last)) << j;
        }
    }
}

TEST (WaveformPyramid, SamplesAreTheClampedMonoMixAtFullScale)
{
    test::TempFolder folder;
    struct Case
    {
        float left, right;
        std::int16_t sample;
    };
    // Expected values are the mean of both channels, held to -1.0 to 1.0, times 32767, with the
    // fraction dropped towards zero. 0.5 and 0.25 give 0.375 * 32767 = 12287.6, hence 12287; -0.25
    // gives -8191.75, hence -8191. Full scale is symmetric, so the lowest value is -32767 and not
    // -32768.
    const Case cases[] = {
        { 1.0f, 1.0f, 32767 },
        { -1.0f, -1.0f, -32767 },
        { 1.5f, 1.5f, 32767 },
        { -2.0f, -1.0f, -32767 },
        { 0.5f, 0.5f, 16383 },
        { -0.25f, -0.25f, -8191 },
        { 0.5f, 0.25f, 12287 },
        { 0.7f, -0.7f, 0 },
    };
    const auto media = folder / "values.wav";
    ASSERT_TRUE (test::writeWav (
        media, 48000.0, 2, std::size (cases),
        [&] (int ch, juce::int64 f) { return ch == 0 ? cases[f].left : cases[f].right; }, 32));

    const auto pyramid = WaveformPyramid::build (media, neverCancel);
    ASSERT_NE (pyramid, nullptr);
    EXPECT_EQ (pyramid->sampleRate, 48000.0);
    ASSERT_EQ (pyramid->samples.size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (pyramid->samples[i], cases[i].sample) << i;
    // Eight samples fit in one bin of 32, so there is one level whose only bin holds the extremes
    // of the whole table.
    ASSERT_EQ (pyramid->levels.size(), 1u);
    EXPECT_EQ (pyramid->levels[0].minima, WaveformPyramid::Samples { -32767 });
    EXPECT_EQ (pyramid->levels[0].maxima, WaveformPyramid::Samples { 32767 });

    const auto single = folder / "single.wav";
    ASSERT_TRUE (test::writeWav (
        single, 44100.0, 1, 1, [] (int, juce::int64) { return -0.5f; }, 32));
    // A single mono frame is the smallest track with a waveform: its one bin has equal extremes,
    // -0.5 * 32767 = -16383.5 cut to -16383.
    const auto one = WaveformPyramid::build (single, neverCancel);
    ASSERT_NE (one, nullptr);
    ASSERT_EQ (one->levels.size(), 1u);
    EXPECT_EQ (one->levels[0].minima, WaveformPyramid::Samples { -16383 });
    EXPECT_EQ (one->levels[0].maxima, WaveformPyramid::Samples { -16383 });
}

TEST (WaveformPyramid, ValuesConvertAlikeInBulkAndInTheTail)
{
    test::TempFolder folder;
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float left, right;
        std::int16_t sample;
    };
    // Not-a-number of either sign comes out as positive full scale, infinities as the full scale
    // of their sign. 3e38 + 3e38 overflows a float to infinity and is still held to 32767, while
    // the tiny 1e-40 becomes 0. Changing the order of comparisons in the clamp can change the
    // not-a-number rows.
    const Case cases[] = {
        { nan, 0.0f, 32767 },
        { inf, inf, 32767 },
        { -inf, 0.5f, -32767 },
        { 3e38f, 3e38f, 32767 },
        { -0.75f, -0.75f, -24575 },
        { 0.75f, 0.25f, 16383 },
        { -0.5f, 0.0f, -8191 },
        { 1e-40f, 1e-40f, 0 },
        { -3.0f, 0.5f, -32767 },
        { 0.25f, 0.0f, 4095 },
        { -1e30f, 1e30f, 0 },
        { 0.0f, -nan, 32767 },
    };
    constexpr int count = (int) std::size (cases);

    // Twelve frames are converted eight at a time and then one by one; across the three
    // rotations every value is met both ways.
    for (const int rotation : { 0, 4, 8 })
    {
        SCOPED_TRACE (rotation);
        test::SyntheticSource source;
        source.channels = 2;
        source.frames = count;
        source.sample = [&] (int ch, juce::int64 f)
        {
            // Frames 8 to 11 form the tail. Rotation 0 puts cases 8 to 11 there, rotation 4 cases
            // 0 to 3, and rotation 8 cases 4 to 7, so each case is in the tail once and in the
            // bulk twice.
            const auto& c = cases[(f + rotation) % count];
            return ch == 0 ? c.left : c.right;
        };
        const auto media = folder / ("rotated-" + juce::String (rotation) + ".synth");
        test::makeSyntheticFile (media, source);

        const auto pyramid = WaveformPyramid::build (media, neverCancel);
        ASSERT_NE (pyramid, nullptr);
        ASSERT_EQ (pyramid->samples.size(), (size_t) count);
        for (int f = 0; f < count; ++f)
            EXPECT_EQ (pyramid->samples[(size_t) f], cases[(f + rotation) % count].sample) << f;
    }
}

TEST (WaveformPyramid, CancellingStopsBeforeTheNextBlockOrLevel)
{
    test::TempFolder folder;
    constexpr int blocks = 6; // 6 blocks of 65536 frames; their 12288 bins need 4 further levels
    struct Case
    {
        int cancelAtCall;
        int expectedReads;
    };
    // The callback is asked once before each block and once before each further level. Cancelling
    // at call 3 therefore leaves two blocks read, call 7 comes after all six blocks and before the
    // second level, and call 9 falls between further levels.
    const Case cases[] = { { 1, 0 }, { 3, 2 }, { blocks + 1, blocks }, { blocks + 3, blocks } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cancelAtCall);
        auto reads = std::make_shared<std::atomic<int>> (0);
        const auto media = makeTrack (folder, (juce::int64) blocks * 65536, -1, reads);
        int calls = 0;
        // True is returned at one call only, so the count checked below also shows that the build
        // does not ask again once it was told to stop.
        const auto pyramid = WaveformPyramid::build (media, [&] { return ++calls == c.cancelAtCall; });
        EXPECT_EQ (pyramid, nullptr);
        EXPECT_EQ (calls, c.cancelAtCall);
        EXPECT_EQ (reads->load(), c.expectedReads);
    }

    int calls = 0;
    // The count never drops below zero, so this callback only counts. Six blocks and four further
    // levels make ten calls; the first level has none of its own.
    const auto whole = WaveformPyramid::build (
        makeTrack (folder, (juce::int64) blocks * 65536), [&] { return ++calls < 0; });
    ASSERT_NE (whole, nullptr);
    EXPECT_EQ (whole->levels.size(), 5u);
    EXPECT_EQ (calls, blocks + 4);
}

TEST (WaveformPyramid, FailuresGiveNothingOrThePartRead)
{
    test::TempFolder folder;
    // The failure at frame 10 lies in the first block, so no whole block was read and the ten good
    // frames are not kept.
    EXPECT_EQ (WaveformPyramid::build (makeTrack (folder, 200000, 10), neverCancel), nullptr);
    EXPECT_EQ (WaveformPyramid::build (makeTrack (folder, 0), neverCancel), nullptr);
    EXPECT_EQ (WaveformPyramid::build (folder / "missing.wav", neverCancel), nullptr);

    // Frame 140000 lies in the third block, which starts at 131072. Only the two whole blocks
    // before it are kept; the 8928 readable frames of the third are dropped.
    const auto partial = WaveformPyramid::build (makeTrack (folder, 200000, 140000), neverCancel);
    ASSERT_NE (partial, nullptr);
    EXPECT_EQ (partial->samples.size(), 2u * 65536);
    EXPECT_EQ (partial->levels[0].minima.size(), 2u * 65536 / 32);
}

TEST (WaveformPyramid, MemoryIsTakenAsItIsWrittenNotAsTheHeaderPromises)
{
    // A header promising 2^28 frames, 512 MB of samples, over three blocks of sound: the pages
    // taken ahead of the writing stay within a few megabytes.
    test::TempFolder folder;
    // The second number in statm is the count of resident pages. Cutting up to the first space
    // leaves it in front, and the integer parse stops at the space after it.
    const auto resident = []
    {
        const auto pages = juce::File ("/proc/self/statm").loadFileAsString().fromFirstOccurrenceOf (" ", false, false);
        return pages.getLargeIntValue() * (juce::int64) sysconf (_SC_PAGESIZE);
    };
    juce::int64 before = 0, during = 0;
    test::SyntheticSource source;
    source.frames = (juce::int64) 1 << 28;
    source.failFrom = 3 * 65536;
    source.sample = [&] (int, juce::int64 f)
    {
        // This is the first frame of the third block, asked for while the build is running, so the
        // reading shows the memory taken before the samples are trimmed or freed.
        if (f == 2 * 65536)
            during = resident();
        return 0.25f;
    };
    const auto media = folder / "promising.synth";
    test::makeSyntheticFile (media, source);

    // Taken after the file is made, so that the difference covers the build alone.
    before = resident();
    const auto pyramid = WaveformPyramid::build (media, neverCancel);
    ASSERT_NE (pyramid, nullptr);
    EXPECT_EQ (pyramid->samples.size(), 3u * 65536);
    // The limit of 64 MB leaves room for unrelated allocations, yet is far below the 512 MB that
    // touching the whole promised length would take.
    EXPECT_LT (during - before, (juce::int64) 64 << 20);
}

} // namespace
} // namespace orvanthe
