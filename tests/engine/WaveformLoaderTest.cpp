/*
 * Checks the peaks WaveformLoader makes, the lowest and highest mono sample in each of 4096 bins,
 * against referencePeaks(), which decodes the whole file and sorts it frame by frame. load() takes
 * a valid cache file as it stands; otherwise it decodes the media and writes the cache, unless the
 * read broke off or there was nothing to read. To tell these paths apart, the tests write cache
 * files by hand with cacheBytes(), marked or damaged, and look at what load() returns and what is
 * left in the folder.
 */
#include "engine/WaveformLoader.h"
#include "../support/TestFiles.h"
#include "SyntheticFormat.h"
#include "model/SharedFormatManager.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace orvanthe
{
namespace
{

// 12 bytes of header (magic, version, bin count) and two lists of 4096 floats: 12 + 2 × 4096 × 4 =
// 32780.
constexpr juce::int64 fullSize = 32780;

/** The peaks computed frame by frame, the plain way, from the decoded file. */
WaveformPeaks referencePeaks (const juce::File& media)
{
    std::unique_ptr<juce::AudioFormatReader> reader (sharedFormatManager().createReaderFor (media));
    const auto length = (int) reader->lengthInSamples;
    const auto channels = (int) reader->numChannels;
    juce::AudioBuffer<float> audio (channels, length);
    reader->read (&audio, 0, length, 0, true, true);

    WaveformPeaks peaks;
    // Bins start at 0, so a minimum is never above 0 and a maximum never below it; a bin that gets
    // no frame stays at 0.
    peaks.minima.assign (4096, 0.0f);
    peaks.maxima.assign (4096, 0.0f);
    // A fraction, not a whole number of frames: 100003 frames give bins of about 24.4, so frame 24
    // goes to bin 0 and frame 25 to bin 1.
    const auto width = length / 4096.0;
    for (int f = 0; f < length; ++f)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            sum += audio.getSample (ch, f);
        // The channels are averaged before the limit applies: the burst's 1.5 and 1.25 give 1.375,
        // cut to 1.0.
        const auto mono = juce::jlimit (-1.0f, 1.0f, sum / (float) channels);
        // The upper limit keeps a last frame rounded up to 4096 inside the lists.
        const auto bin = std::min ((int) (f / width), 4095);
        peaks.minima[(size_t) bin] = std::min (peaks.minima[(size_t) bin], mono);
        peaks.maxima[(size_t) bin] = std::max (peaks.maxima[(size_t) bin], mono);
    }
    return peaks;
}

bool sameBits (const WaveformPeaks& a, const WaveformPeaks& b)
{
    // Comparing bytes is stricter than comparing values, since it tells -0.0 from 0.0. The sizes
    // are compared first so that memcmp stays within both lists.
    return a.minima.size() == b.minima.size() && a.maxima.size() == b.maxima.size()
        && std::memcmp (a.minima.data(), b.minima.data(), a.minima.size() * sizeof (float)) == 0
        && std::memcmp (a.maxima.data(), b.maxima.data(), a.maxima.size() * sizeof (float)) == 0;
}

/** Stereo noise at three-quarter scale plus a burst beyond full scale that clips. */
bool writeNoisyStereo (const juce::File& file, juce::int64 frames)
{
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> noise (-0.75f, 0.75f);
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    for (juce::int64 f = 0; f < frames; ++f)
    {
        const auto burst = f > frames / 2 && f < frames / 2 + 100;
        left[(size_t) f] = burst ? 1.5f : noise (random);
        right[(size_t) f] = burst ? 1.25f : noise (random);
    }
    return test::writeWav (
        file, 44100.0, 2, frames,
        [&] (int ch, juce::int64 f) { return (ch == 0 ? left : right)[(size_t) f]; }, 32);
}

// count is written as given and not taken from values, which lets a test build a header that
// disagrees with its data. JUCE writes the numbers in little-endian order. The values are the
// minima followed by the maxima.
juce::MemoryBlock cacheBytes (const char* magic, int version, int count, const std::vector<float>& values)
{
    juce::MemoryOutputStream out;
    out.write (magic, 4);
    out.writeInt (version);
    out.writeInt (count);
    for (auto v : values)
        out.writeFloat (v);
    return out.getMemoryBlock();
}

TEST (WaveformLoader, ComputesEveryFrameIntoItsBinAndCachesTheExactBytes)
{
    test::TempFolder folder;
    const auto media = folder / "track.wav";
    const auto cache = folder / "track.peaks";
    ASSERT_TRUE (writeNoisyStereo (media, 100003));

    const auto result = WaveformLoader::load (media, cache);
    ASSERT_TRUE (result.has_value());
    const auto expected = referencePeaks (media);
    EXPECT_TRUE (sameBits (result->peaks, expected));
    EXPECT_EQ (
        *std::max_element (expected.maxima.begin(), expected.maxima.end()), 1.0f); // the clipped burst

    ASSERT_EQ (cache.getSize(), fullSize);
    const auto bytes = test::readBytes (cache);
    EXPECT_EQ (std::memcmp (bytes.getData(), "KPLT", 4), 0);
    juce::MemoryInputStream header (bytes, false);
    header.skipNextBytes (4);
    EXPECT_EQ (header.readInt(), 2);
    EXPECT_EQ (header.readInt(), 4096);
    const auto cached = WaveformLoader::readCache (cache);
    ASSERT_TRUE (cached.has_value());
    EXPECT_TRUE (sameBits (*cached, expected));

    // Once cached, the file is what is loaded: the media is not decoded again.
    std::vector<float> marked (8192, -0.5f);
    std::fill (marked.begin() + 4096, marked.end(), 0.25f);
    ASSERT_TRUE (cache.replaceWithData (cacheBytes ("KPLT", 2, 4096, marked).getData(), (size_t) fullSize));
    const auto again = WaveformLoader::load (media, cache);
    ASSERT_TRUE (again.has_value());
    EXPECT_EQ (again->peaks.minima[17], -0.5f);
    EXPECT_EQ (again->peaks.maxima[17], 0.25f);

    const auto leftovers
        = folder.path().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    EXPECT_EQ (leftovers.size(), 2);
}

TEST (WaveformLoader, CorruptCachesAreIgnoredRecomputedAndRewritten)
{
    test::TempFolder folder;
    const auto media = folder / "track.wav";
    ASSERT_TRUE (writeNoisyStereo (media, 20000));
    const auto expected = referencePeaks (media);

    // A flat 0.125 looks nothing like the real peaks, so a bad cache taken as valid would fail the
    // comparison after load().
    std::vector<float> full (8192, 0.125f);
    auto shortened = cacheBytes ("KPLT", 2, 4096, full);
    shortened.setSize (shortened.getSize() - 1);
    auto lengthened = cacheBytes ("KPLT", 2, 4096, full);
    lengthened.append ("x", 1);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    // Each entry strays from a valid file: 32779 or 32781 bytes, a wrong version, count or magic
    // at full length, or no values at all.
    const Case cases[] = {
        { "one byte short", shortened },
        { "one byte long", lengthened },
        { "old version", cacheBytes ("KPLT", 1, 4096, full) },
        { "wrong bin count", cacheBytes ("KPLT", 2, 4095, full) },
        { "bad magic", cacheBytes ("KPLX", 2, 4096, full) },
        { "header only", cacheBytes ("KPLT", 2, 0, {}) },
        { "empty", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto cache = folder / "cache.peaks";
        ASSERT_TRUE (cache.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        EXPECT_FALSE (WaveformLoader::readCache (cache).has_value());

        const auto result = WaveformLoader::load (media, cache);
        ASSERT_TRUE (result.has_value());
        EXPECT_TRUE (sameBits (result->peaks, expected));
        const auto rewritten = WaveformLoader::readCache (cache);
        ASSERT_TRUE (rewritten.has_value());
        EXPECT_TRUE (sameBits (*rewritten, expected));
    }

    EXPECT_FALSE (WaveformLoader::readCache (folder / "missing.peaks").has_value());
    EXPECT_FALSE (WaveformLoader::readCache (folder.path()).has_value());
}

TEST (WaveformLoader, ShortTracksCancellingChannelsAndTracksWithoutFrames)
{
    test::TempFolder folder;

    // 4095 frames: frame f falls into bin f, and the last bin stays empty.
    const auto shortMedia = folder / "short.wav";
    // Whole numbers from -100 to 100 over 128 are exact in a float, so the checks below can use
    // equality. Frame 0 gives -0.78125 and frame 1 gives -63 / 128 = -0.4921875.
    const auto value = [] (juce::int64 f) { return (float) ((f * 37) % 201 - 100) / 128.0f; };
    ASSERT_TRUE (test::writeWav (
        shortMedia, 44100.0, 1, 4095, [&] (int, juce::int64 f) { return value (f); }, 32));
    const auto shortPeaks = WaveformLoader::load (shortMedia, folder / "short.peaks");
    ASSERT_TRUE (shortPeaks.has_value());
    EXPECT_TRUE (sameBits (shortPeaks->peaks, referencePeaks (shortMedia)));
    for (int f : { 0, 1, 100, 2047, 4094 })
    {
        // With one frame in a bin, the side it doesn't reach keeps its 0: frame 1 gives a minimum
        // of -0.4921875 and a maximum of 0.
        EXPECT_EQ (shortPeaks->peaks.minima[(size_t) f], std::min (0.0f, value (f))) << f;
        EXPECT_EQ (shortPeaks->peaks.maxima[(size_t) f], std::max (0.0f, value (f))) << f;
    }
    EXPECT_EQ (shortPeaks->peaks.minima[4095], 0.0f);
    EXPECT_EQ (shortPeaks->peaks.maxima[4095], 0.0f);

    const auto cancelling = folder / "cancelling.wav";
    ASSERT_TRUE (test::writeWav (
        cancelling, 44100.0, 2, 50000,
        [] (int ch, juce::int64 f)
        {
            const auto v = 0.9f * (float) std::sin (0.01 * (double) f);
            return ch == 0 ? v : -v;
        },
        32));
    const auto silent = WaveformLoader::load (cancelling, folder / "cancelling.peaks");
    ASSERT_TRUE (silent.has_value());
    ASSERT_EQ (silent->peaks.minima.size(), 4096u);
    EXPECT_TRUE (std::all_of (
        silent->peaks.minima.begin(), silent->peaks.minima.end(), [] (float v) { return v == 0.0f; }));
    EXPECT_TRUE (std::all_of (
        silent->peaks.maxima.begin(), silent->peaks.maxima.end(), [] (float v) { return v == 0.0f; }));

    // Media that cannot be opened, or holds no frames (no track can), gives no result and
    // writes nothing.
    const auto empty = folder / "empty.wav";
    ASSERT_TRUE (test::writeWav (empty, 44100.0, 2, 0, [] (int, juce::int64) { return 0.0f; }));
    const auto garbage = folder / "garbage.wav";
    garbage.replaceWithText ("not audio");
    // empty.wav has no frames, garbage.wav can't be read as sound, and missing.wav is never
    // created. No cache may remain that a later load() could take for a result.
    for (const auto* name : { "empty", "garbage", "missing" })
    {
        const auto peaks = folder / (juce::String (name) + ".peaks");
        EXPECT_FALSE (WaveformLoader::load (folder / (juce::String (name) + ".wav"), peaks).has_value()) << name;
        EXPECT_FALSE (peaks.exists()) << name;
    }
}

TEST (WaveformLoader, SurroundTracksMixAllTheirChannels)
{
    test::TempFolder folder;
    const auto media = folder / "surround.wav";
    std::mt19937 random (99);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> values (6 * 30000);
    for (auto& v : values)
        v = noise (random);
    ASSERT_TRUE (test::writeWav (
        media, 48000.0, 6, 30000, [&] (int ch, juce::int64 f) { return values[(size_t) (f * 6 + ch)]; }, 32));

    // Six channels are scaled by 1/6 before adding, so allow a rounding step.
    const auto result = WaveformLoader::load (media, folder / "surround.peaks");
    ASSERT_TRUE (result.has_value());
    const auto expected = referencePeaks (media);
    for (size_t bin = 0; bin < 4096; ++bin)
    {
        ASSERT_NEAR (result->peaks.minima[bin], expected.minima[bin], 1e-6f) << bin;
        ASSERT_NEAR (result->peaks.maxima[bin], expected.maxima[bin], 1e-6f) << bin;
    }
}

TEST (WaveformLoader, AReadFailingMidwayIsReturnedButNeverCached)
{
    test::TempFolder folder;
    const auto media = folder / "failing.synth";
    test::SyntheticSource source;
    source.channels = 2;
    source.frames = 600000;
    source.sample = [] (int, juce::int64) { return 0.5f; };
    source.failFrom = 400000; // the first 262144-frame block reads, the second fails
    test::makeSyntheticFile (media, source);

    const auto cache = folder / "failing.peaks";
    const auto result = WaveformLoader::load (media, cache);
    ASSERT_TRUE (result.has_value());
    const auto& maxima = result->peaks.maxima;
    // A bin is 146.484 frames wide, so the last frame read, 262143, falls in bin 1789 (262143 /
    // 146.484 = 1789.6). Bin 1790 begins at frame 262208, in the block that failed, and stays at 0
    // although reads fail only from frame 400000 on.
    const auto lastReadBin = (int) (262143 / (600000.0 / 4096));
    EXPECT_EQ (maxima[0], 0.5f);
    EXPECT_EQ (maxima[(size_t) lastReadBin], 0.5f);
    EXPECT_EQ (maxima[(size_t) lastReadBin + 1], 0.0f);
    EXPECT_EQ (maxima[4095], 0.0f);

    // A cached partial result would be served by later loads as if it were whole.
    EXPECT_FALSE (cache.exists());
    EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (WaveformLoader, ConcurrentLoadsOfOneTrackLeaveOneWholeFile)
{
    test::TempFolder folder;
    const auto media = folder / "track.wav";
    const auto cache = folder / "track.peaks";
    ASSERT_TRUE (writeNoisyStereo (media, 300000));

    std::vector<std::optional<WaveformLoader::Result>> results (4);
    std::vector<std::thread> threads;
    // The threads hold references to elements of results, so the vector has its full size from the
    // start and is not changed until they have joined.
    for (auto& r : results)
        threads.emplace_back ([&] { r = WaveformLoader::load (media, cache); });
    for (auto& t : threads)
        t.join();

    const auto cached = WaveformLoader::readCache (cache);
    ASSERT_TRUE (cached.has_value());
    for (const auto& r : results)
    {
        // A thread may have computed its peaks or read a cache that another had just written; both
        // must match bit for bit.
        ASSERT_TRUE (r.has_value());
        EXPECT_TRUE (sameBits (r->peaks, *cached));
    }
    EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

} // namespace
} // namespace orvanthe
