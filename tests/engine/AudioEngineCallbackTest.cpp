/*
 * Asks the engine for blocks by hand through a fake output and compares them with values worked
 * out apart from it: constant levels, the raw source samples, an offline filter and resampler. The
 * fixture writes float WAVs whose content shows where the output stands; a test loads one, sets
 * the engine up, and an EngineDriver then starts playback and renders blocks of 512 frames. The
 * last two tests reach through AudioEngineProbe for the lock the callback needs, and check what a
 * block does when it meets that lock held.
 */
#include "engine/AudioEngine.h"
#include "model/SharedFormatManager.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>

namespace orvanthe
{
namespace
{

constexpr double rate = 44100.0;
constexpr int block = 512;

class AudioEngineCallbackTest : public ::testing::Test
{
protected:
    // The signal path sample by sample: the fades at Play are another test's.
    void SetUp() override
    {
        ASSERT_TRUE (test::useFakeSharedOutput (rate));
        AudioEngineProbe::withoutFades (engine);
    }

    juce::File writeFloatWav (int channels, double seconds, const std::function<float (int, juce::int64)>& generator)
    {
        // A new name for each call (track1.wav, track2.wav), so that a later file does not
        // overwrite one the engine has loaded.
        const auto file = folder / ("track" + juce::String (++files) + ".wav");
        // 32 bits keep the floats unrounded, which the bit-exact comparison relies on. A fraction
        // of a frame is dropped: 0.5 s is 22050 frames.
        test::writeWav (file, rate, channels, (juce::int64) (seconds * rate), generator, 32);
        return file;
    }

    // Each sample says where it stands: the left channel climbs, the right falls.
    static float ramp (int ch, juce::int64 k) { return (ch == 0 ? 1.0f : -1.0f) * (float) (k % 1000) / 1000.0f; }

    // A failed ASSERT leaves only this helper, so callers check HasFatalFailure() before they go
    // on. Afterwards frames 0 to 1535 have been played and the next block starts at frame 1536.
    void playRampThreeBlocksIn (test::EngineDriver& driver)
    {
        ASSERT_TRUE (engine.load (writeFloatWav (2, 1.0, ramp), 0.0));
        driver.start();
        driver.render (3 * block);
    }

    // The source as the engine reads it.
    static test::Channels readAll (const juce::File& file)
    {
        // The caller owns the reader. The file has to be one the manager can open, since the
        // reader is used at once.
        std::unique_ptr<juce::AudioFormatReader> reader (sharedFormatManager().createReaderFor (file));
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, buffer.getNumSamples());
        test::Channels channels;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            channels.emplace_back (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples());

        return channels;
    }

    // Members are destroyed in reverse order, so the engine is gone before the folder that holds
    // its files.
    test::TempFolder folder;
    int files = 0;
    AudioEngine engine;
};

struct MatrixCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    std::vector<float> levels; // one constant level per source channel
    double blend;
    bool monoSum;
    double volume;
    float left, right; // expected outputs
};

// GoogleTest prints the parameter with this; otherwise a failure would show the struct's bytes.
std::ostream& operator<< (std::ostream& out, const MatrixCase& c)
{
    return out << c.name;
}

class AudioEngineMatrixTest : public AudioEngineCallbackTest, public ::testing::WithParamInterface<MatrixCase>
{
};

TEST_P (AudioEngineMatrixTest, MapsTheSourceChannelsToTheOutputs)
{
    const auto& c = GetParam();
    const auto file
        = writeFloatWav ((int) c.levels.size(), 0.5, [&] (int ch, juce::int64) { return c.levels[(size_t) ch]; });
    ASSERT_TRUE (engine.load (file, 0.0));
    engine.setChannelBlend (c.blend);
    engine.setMonoSum (c.monoSum);
    engine.setVolume (c.volume);

    test::EngineDriver driver (engine, rate, block);
    driver.start();
    const auto out = driver.render (2 * block);

    // Frame 0 counts too: blend, mono sum and volume were set before the start, and the fades are
    // off.
    for (size_t i = 0; i < out[0].size(); ++i)
    {
        ASSERT_NEAR (out[0][i], c.left, 1e-6f) << "frame " << i;
        ASSERT_NEAR (out[1][i], c.right, 1e-6f) << "frame " << i;
    }
}

// A blend of -0.5 leaves the left output at 0.5 and makes the right half of each channel: (-0.25 +
// 0.5) / 2 = 0.125. The mono sum is the mean of what the blend gives, so after a blend of -1 it is
// 0.5, not 0.125. With three channels neither applies, and the first two play as they are.
INSTANTIATE_TEST_SUITE_P (Cases, AudioEngineMatrixTest,
    ::testing::Values (MatrixCase { "Identity", { 0.5f, -0.25f }, 0.0, false, 1.0, 0.5f, -0.25f },
        MatrixCase { "AllLeft", { 0.5f, -0.25f }, -1.0, false, 1.0, 0.5f, 0.5f },
        MatrixCase { "AllRight", { 0.5f, -0.25f }, 1.0, false, 1.0, -0.25f, -0.25f },
        MatrixCase { "HalfLeft", { 0.5f, -0.25f }, -0.5, false, 1.0, 0.5f, 0.125f },
        MatrixCase { "HalfRight", { 0.5f, -0.25f }, 0.5, false, 1.0, 0.125f, -0.25f },
        MatrixCase { "MonoSum", { 0.5f, -0.25f }, 0.0, true, 1.0, 0.125f, 0.125f },
        MatrixCase { "MonoSumOfAllLeft", { 0.5f, -0.25f }, -1.0, true, 1.0, 0.5f, 0.5f },
        MatrixCase { "HalfVolume", { 0.5f, -0.25f }, 0.0, false, 0.5, 0.25f, -0.125f },
        MatrixCase { "MonoFile", { 0.5f }, -1.0, false, 1.0, 0.5f, 0.5f },
        MatrixCase { "ThreeChannelsSkipTheMatrix", { 0.5f, -0.25f, 0.75f }, -1.0, true, 1.0, 0.5f, -0.25f }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (AudioEngineCallbackTest, IdentityPathIsBitExact)
{
    // The fixed seed gives the same noise in every run; the samples are kept because the expected
    // output is cut from them.
    std::mt19937 random (5);
    std::uniform_real_distribution<float> noise (-0.9f, 0.9f);
    std::vector<std::vector<float>> samples (2);

    for (auto& channel : samples)
        for (int i = 0; i < (int) rate; ++i)
            channel.push_back (noise (random));

    const auto file = writeFloatWav (2, 1.0, [&] (int ch, juce::int64 k) { return samples[(size_t) ch][(size_t) k]; });
    ASSERT_TRUE (engine.load (file, 0.25));
    engine.setEQ (EQSettings::neutral());
    engine.setVolume (1.0);

    test::EngineDriver driver (engine, rate, block);
    driver.start();
    auto out = driver.render (16 * block);
    engine.setSpeed (1.0); // the value it already has: nothing may change
    const auto more = driver.render (16 * block);

    // Playback starts at frame 11025 and 32 blocks are 16384 frames, so the expected range ends at
    // 27409, inside the 44100 written.
    const auto first = (size_t) (0.25 * rate);

    for (size_t ch = 0; ch < 2; ++ch)
    {
        out[ch].insert (out[ch].end(), more[ch].begin(), more[ch].end());
        const std::vector<float> expected (
            samples[ch].begin() + (long) first, samples[ch].begin() + (long) (first + out[ch].size()));
        EXPECT_TRUE (out[ch] == expected) << "channel " << ch;
    }
}

TEST_F (AudioEngineCallbackTest, EqualisedAndResampledOutputMatchesAnOfflineReference)
{
    const auto file = writeFloatWav (1, 1.0,
        [] (int, juce::int64 k)
        {
            return 0.3f
                * (float) (std::sin (2.0 * M_PI * 1000.0 * (double) k / rate)
                    + std::sin (2.0 * M_PI * 150.0 * (double) k / rate));
        });

    // Band 1 stays neutral, which is why the reference below filters with bands 0 and 2 alone.
    auto settings = EQSettings::neutral();
    settings.bands[2].frequency = 1000.0;
    settings.bands[2].gain = 6.0;
    settings.bands[0].gain = -4.0;

    ASSERT_TRUE (engine.load (file, 0.0));
    engine.setEQ (settings);

    constexpr double deviceRate = 48000.0;
    test::EngineDriver driver (engine, deviceRate, block);
    driver.start();

    // 512 device frames at 48 kHz take 470.4 source frames; 479 are read, about 470 consumed.
    driver.block();
    EXPECT_NEAR ((double) AudioEngineProbe::readPos (engine), 470.4, 1.0);

    // The single block above was the first of 81, so this output is compared from expected[512]
    // on. Together they take about 38102 source frames, fewer than the file's 44100.
    const auto out = driver.render (80 * block);

    // Reference: every source frame through the same float biquads once, then one resampler.
    auto source = readAll (file)[0];

    for (size_t b = 0; b < 3; b += 2)
    {
        // The coefficients are for the file's rate, not the device's: the equaliser comes before
        // the resampler.
        const auto c = EQSettings::coefficients (settings.bands[b], rate);
        const float b0 = (float) (c.b0 / c.a0), b1 = (float) (c.b1 / c.a0), b2 = (float) (c.b2 / c.a0);
        const float a1 = (float) (c.a1 / c.a0), a2 = (float) (c.a2 / c.a0);
        float z1 = 0.0f, z2 = 0.0f;

        for (auto& x : source)
        {
            const float in = x, y = b0 * in + z1;
            // z1 takes the old z2, so it has to be updated first.
            z1 = b1 * in - a1 * y + z2;
            z2 = b2 * in - a2 * y;
            x = y;
        }
    }

    std::vector<float> expected (81 * block, 0.0f);
    juce::LagrangeInterpolator resampler;
    resampler.process (rate / deviceRate, source.data(), expected.data(), (int) expected.size());

    float worst = 0.0f;

    for (size_t i = 0; i < out[0].size(); ++i)
        worst = std::max (worst, std::abs (out[0][i] - expected[(size_t) block + i]));

    // The engine works block by block and the reference in one go, so filter or resampler state
    // lost between blocks would show here.
    EXPECT_LT (worst, 1e-5f);
    EXPECT_EQ (out[1], out[0]);
}

TEST_F (AudioEngineCallbackTest, AHeldLockGivesASilentBlockAndLosesNothing)
{
    test::EngineDriver driver (engine, rate, block);
    playRampThreeBlocksIn (driver);
    if (HasFatalFailure())
        return;

    // Reading the position takes the same lock, and a juce::SpinLock is not re-entrant, so both
    // reads stay outside the scope that holds it.
    const auto readPos = AudioEngineProbe::readPos (engine);
    const double position = engine.position();

    {
        const juce::SpinLock::ScopedLockType held (AudioEngineProbe::lock (engine));
        const auto out = driver.racingBlock (1.0f);
        EXPECT_EQ (test::lastAudibleSample (out[0], 0.0f), -1);
        EXPECT_EQ (test::lastAudibleSample (out[1], 0.0f), -1);
    }

    EXPECT_EQ (AudioEngineProbe::readPos (engine), readPos);
    EXPECT_EQ (engine.position(), position);

    // Nothing was skipped: frame 1536 is 536 steps up the ramp, 0.536 on the left and -0.536 on
    // the right.
    const auto next = driver.block();
    EXPECT_FLOAT_EQ (next[0].front(), ramp (0, 3 * block));
    EXPECT_FLOAT_EQ (next[1].front(), ramp (1, 3 * block));
}

// The position read or a block published holds the lock for a moment: a callback that meets such
// a hold waits it out rather than playing its whole period as silence.
TEST_F (AudioEngineCallbackTest, ALockHeldForAMomentCostsNoBlock)
{
    test::EngineDriver driver (engine, rate, block);
    playRampThreeBlocksIn (driver);
    if (HasFatalFailure())
        return;

    auto& lock = AudioEngineProbe::lock (engine);
    bool released = false;
    // The hook runs when the callback finds the lock busy and releases it there, so the hold ends
    // during the callback's wait and not after some chosen time.
    AudioEngineProbe::whileLockBusy (engine,
        [&]
        {
            lock.exit();
            released = true;
        });
    lock.enter();
    const auto out = driver.racingBlock();
    // The hook refers to this test's locals, and the engine outlives them.
    AudioEngineProbe::whileLockBusy (engine, {});

    ASSERT_TRUE (released) << "the callback found the lock free";
    EXPECT_FLOAT_EQ (out[0].front(), ramp (0, 3 * block));
    // The block ends at frame 2047, where the ramp is 0.047 and not zero, so it has to sound to
    // its last sample.
    EXPECT_EQ (test::lastAudibleSample (out[0], 0.0f), block - 1);
}

} // namespace
} // namespace orvanthe
