#include "engine/Stretcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

// Rubber Band's finer engine moves in hops of at most 1024 frames.
constexpr double kHop = 1024.0;

using Channels = std::vector<std::vector<float>>;

struct StretcherDeleter
{
    void operator() (sstretch_state* handle) const { sstretch_destroy (handle); }
};

using Stretcher = std::unique_ptr<sstretch_state, StretcherDeleter>;

Stretcher makeStretcher (int channels, float semitones)
{
    Stretcher stretcher (sstretch_create (channels, kRate));
    sstretch_set_transpose_semitones (stretcher.get(), semitones, 8000.0f);
    return stretcher;
}

std::vector<float> sine (int frames, double hz, float amplitude)
{
    std::vector<float> samples ((size_t) frames);

    for (int i = 0; i < frames; ++i)
        samples[(size_t) i] = amplitude * (float) std::sin (2.0 * kPi * hz * i / kRate);

    return samples;
}

// Short bursts of alternating samples in silence, one at each of `positions`.
std::vector<float> clicks (int frames, const std::vector<int>& positions)
{
    std::vector<float> samples ((size_t) frames, 0.0f);

    for (int position : positions)
        for (int i = 0; i < 30; ++i)
            samples[(size_t) (position + i)] = (i % 2 == 0 ? 0.8f : -0.8f) * (1.0f - i / 30.0f);

    return samples;
}

struct Stretched
{
    std::vector<float> output; // everything the stretcher wrote, the flush included
    int lead = 0; // sstretch_output_latency right after the seek
    int processed = 0; // output frames written by process calls, before the flush
};

// Drives the stretcher the way the engine does: a seek with the history it asks for, then blocks
// of about 4096 × speed input frames, each into its input / speed rounded output frames (at most
// 4096), then a flush of the output still owed.
Stretched stretchFrom (sstretch_state* stretcher, const std::vector<float>& source, int position, double speed)
{
    Stretched result;
    sstretch_reset (stretcher);
    const int history = std::min (sstretch_input_latency (stretcher), position);
    const float* historyStart = source.data() + position - history;
    sstretch_seek (stretcher, &historyStart, history, speed);
    result.lead = sstretch_output_latency (stretcher);

    std::vector<float> block (4096);
    float* blockStart = block.data();
    double carry = 0;

    for (int cursor = position; cursor < (int) source.size();)
    {
        const double wanted = 4096.0 * speed + carry;
        int input = std::min (8256, (int) wanted);
        carry = wanted - (int) wanted;
        input = std::min (input, (int) source.size() - cursor);
        const int output = std::clamp ((int) std::lround (input / speed), 1, 4096);

        // An exact-size copy, so that reading past the input count is caught by the sanitizer.
        std::vector<float> in (source.begin() + cursor, source.begin() + cursor + input);
        const float* inStart = in.data();
        sstretch_process (stretcher, &inStart, input, &blockStart, output);
        result.output.insert (result.output.end(), block.begin(), block.begin() + output);
        cursor += input;
    }

    result.processed = (int) result.output.size();

    for (int owed = sstretch_output_latency (stretcher); owed > 0; owed -= 4096)
    {
        const int n = std::min (owed, 4096);
        sstretch_flush (stretcher, &blockStart, n);
        result.output.insert (result.output.end(), block.begin(), block.begin() + n);
    }

    return result;
}

// Energy-weighted centre of the output around `expected`, within ± `radius` frames.
double burstCentre (const std::vector<float>& output, double expected, int radius)
{
    const int from = std::max (0, (int) expected - radius);
    const int to = std::min ((int) output.size(), (int) expected + radius);
    double energy = 0, moment = 0;

    for (int i = from; i < to; ++i)
    {
        const double e = (double) output[(size_t) i] * output[(size_t) i];
        energy += e;
        moment += e * i;
    }

    return energy > 1e-6 ? moment / energy : -1.0;
}

double rms (const std::vector<float>& samples, int from, int count)
{
    double sum = 0;

    for (int i = from; i < from + count; ++i)
        sum += (double) samples[(size_t) i] * samples[(size_t) i];

    return std::sqrt (sum / count);
}

// The first window of `window` frames in [from, to) that is silent, or -1.
int firstSilentWindow (const std::vector<float>& samples, int from, int to, int window)
{
    for (int i = from; i + window <= to; i += window)
        if (rms (samples, i, window) < 0.01)
            return i;

    return -1;
}

// Frequency from the rising zero crossings in [from, from + count).
double frequency (const std::vector<float>& samples, int from, int count)
{
    double first = -1, last = -1;
    int crossings = 0;

    for (int i = from + 1; i < from + count; ++i)
    {
        const float a = samples[(size_t) i - 1], b = samples[(size_t) i];

        if (a < 0.0f && b >= 0.0f)
        {
            const double at = i - 1 + a / (a - b);
            first = first < 0 ? at : first;
            last = at;
            ++crossings;
        }
    }

    return crossings > 1 ? (crossings - 1) * kRate / (last - first) : 0.0;
}

//==============================================================================
TEST (Stretcher, CreationRefusesNonsenseAndDestroyIgnoresNull)
{
    EXPECT_EQ (sstretch_create (0, kRate), nullptr);
    EXPECT_EQ (sstretch_create (2, 0.0), nullptr);
    sstretch_destroy (nullptr);

    Stretcher stretcher (sstretch_create (2, kRate));
    ASSERT_NE (stretcher, nullptr);
    EXPECT_EQ (sstretch_output_latency (stretcher.get()), 0);
    EXPECT_GT (sstretch_input_latency (stretcher.get()), 0);
}

TEST (Stretcher, WritesExactlyTheOutputCountOfEveryCall)
{
    // Stereo, with counts of every kind, rates jumping between calls, empty calls and flushes in
    // between: every call writes exactly its count of finite samples and not one frame more.
    auto stretcher = makeStretcher (2, 3.0f);
    std::mt19937 random (42);
    const auto signal = sine (8256, 330.0, 0.5f);
    constexpr float sentinel = 1234.5f;

    for (int call = 0; call < 24; ++call)
    {
        const int input = call % 7 == 3 ? 0 : std::uniform_int_distribution<int> (1, 8256) (random);
        const int output = call % 5 == 4 ? 0 : std::uniform_int_distribution<int> (1, 4096) (random);
        Channels in (2, std::vector<float> (signal.begin(), signal.begin() + input));
        Channels out (2, std::vector<float> ((size_t) output + 64, sentinel));
        const float* inputs[] = { in[0].data(), in[1].data() };
        float* outputs[] = { out[0].data(), out[1].data() };

        if (call % 6 == 5)
            sstretch_flush (stretcher.get(), outputs, output);
        else
            sstretch_process (stretcher.get(), inputs, input, outputs, output);

        for (const auto& channel : out)
        {
            EXPECT_TRUE (std::all_of (channel.begin(), channel.begin() + output,
                [] (float s) { return std::isfinite (s) && std::abs (s) < 4.0f; }))
                << "call " << call;
            EXPECT_TRUE (std::all_of (channel.begin() + output, channel.end(), [] (float s) { return s == sentinel; }))
                << "call " << call;
        }
    }
}

//==============================================================================
struct AlignmentCase
{
    double speed;
    float semitones;
};

void PrintTo (const AlignmentCase& c, std::ostream* out)
{
    *out << "speed " << c.speed << ", " << c.semitones << " semitones";
}

class StretcherAlignment : public ::testing::TestWithParam<AlignmentCase>
{
};

constexpr int kClickPosition = 16384;

struct ClickTrain
{
    std::vector<int> clicks; // source frames
    int ahead = 0; // how far past the read position the seek's input reached
    Stretched run;
};

// Clicks at `offsets` past the read position, stretched the engine's way from a seek whose input
// ends at the read position, or a lead (sstretch_seek_lead) past it.
ClickTrain stretchClicks (const AlignmentCase& c, const std::vector<int>& offsets, bool seekALeadAhead)
{
    ClickTrain train;
    for (int offset : offsets)
        train.clicks.push_back (kClickPosition + offset);
    const auto source = clicks (kClickPosition + 36675, train.clicks);
    auto stretcher = makeStretcher (1, c.semitones);
    train.ahead = seekALeadAhead ? sstretch_seek_lead (stretcher.get(), c.speed) : 0;
    train.run = stretchFrom (stretcher.get(), source, kClickPosition + train.ahead, c.speed);
    return train;
}

TEST_P (StretcherAlignment, ClickTrainLandsWhereTheSeekPutsIt)
{
    // Clicks after the read position land at lead + (click - position) / speed; the last one sits
    // so near the end of the source that only the flush can deliver it.
    const auto speed = GetParam().speed;
    const auto [positions, ahead, run] = stretchClicks (GetParam(), { 3000, 14025, 25050, 36075 }, false);

    EXPECT_GT (run.lead, 0);

    for (int click : positions)
    {
        const double expected = run.lead + (click - kClickPosition) / speed;
        EXPECT_NEAR (burstCentre (run.output, expected, 2000), expected, kHop)
            << "click at " << click << (expected >= run.processed ? " (delivered by the flush)" : "");
    }
}

TEST_P (StretcherAlignment, SeekedALeadAheadTheOutputStartsAtTheReadPosition)
{
    // The seek is given input up to a lead beyond the read position: the output starts at the read
    // position itself, and the clicks inside that input sound first.
    const auto speed = GetParam().speed;
    const auto [positions, ahead, run] = stretchClicks (GetParam(), { 1000, 3000, 14025, 25050 }, true);

    EXPECT_GT (ahead, 0);
    EXPECT_NEAR (run.lead * speed, ahead, speed);

    for (int click : positions)
    {
        const double expected = (click - kClickPosition) / speed;
        EXPECT_NEAR (burstCentre (run.output, expected, 2000), expected, kHop) << "click at " << click;
    }
}

INSTANTIATE_TEST_SUITE_P (SpeedsAndPitches, StretcherAlignment,
    ::testing::Values (AlignmentCase { 0.25, 0.0f }, AlignmentCase { 0.25, 12.0f }, AlignmentCase { 0.25, -12.0f },
        AlignmentCase { 0.5, 0.0f }, AlignmentCase { 0.5, 12.0f }, AlignmentCase { 0.5, -12.0f },
        AlignmentCase { 1.25, 0.0f }, AlignmentCase { 1.25, 12.0f }, AlignmentCase { 1.25, -12.0f },
        AlignmentCase { 2.0, 0.0f }, AlignmentCase { 2.0, 12.0f }, AlignmentCase { 2.0, -12.0f }),
    [] (const auto& info)
    {
        const auto& c = info.param;
        return "speed" + std::to_string ((int) std::lround (c.speed * 100)) + "_" + (c.semitones < 0 ? "down" : "up")
            + std::to_string ((int) std::abs (c.semitones));
    });

//==============================================================================
TEST (Stretcher, SoundsFromTheFirstFrameAfterASeekWithoutGaps)
{
    // A seek into the middle of a steady tone: the history fills the lead, so no stretch of the
    // output is silent, from the first frame after the seek to the end of the flushed tail.
    const auto source = sine (60000, 220.0, 0.5f);

    for (const auto& [speed, semitones] :
        { AlignmentCase { 0.25, 0.0f }, AlignmentCase { 1.0, -12.0f }, AlignmentCase { 2.0, 0.0f } })
    {
        auto stretcher = makeStretcher (1, semitones);
        const auto run = stretchFrom (stretcher.get(), source, 30000, speed);

        ASSERT_GT (run.output.size(), 4096u);
        EXPECT_GT (std::abs (run.output[0]) + std::abs (run.output[1]) + std::abs (run.output[2]), 0.0f);
        EXPECT_EQ (firstSilentWindow (run.output, 0, (int) run.output.size() - (int) kHop, 256), -1)
            << "speed " << speed << ", " << semitones << " semitones";
    }
}

TEST (Stretcher, FlushDeliversWhatIsOwedThenSilence)
{
    const auto source = sine (40000, 220.0, 0.5f);
    auto stretcher = makeStretcher (1, 0.0f);
    const auto run = stretchFrom (stretcher.get(), source, 20000, 0.5);
    const int tail = (int) run.output.size() - run.processed;

    EXPECT_GE (tail, run.lead - (int) kHop);
    EXPECT_EQ (firstSilentWindow (run.output, run.processed, run.processed + tail - (int) kHop, 256), -1);
    EXPECT_EQ (sstretch_output_latency (stretcher.get()), 0);

    std::vector<float> after (4096, 1.0f);
    float* afterStart = after.data();
    sstretch_flush (stretcher.get(), &afterStart, 4096);
    EXPECT_LT (rms (after, 2048, 2048), 1e-3);
}

TEST (Stretcher, ProcessWithoutSeekStartsWithASilentLead)
{
    const auto source = sine (8192, 220.0, 0.5f);
    auto stretcher = makeStretcher (1, 0.0f);
    sstretch_reset (stretcher.get());
    EXPECT_EQ (sstretch_output_latency (stretcher.get()), 0);

    std::vector<float> out (4096 * 2);
    for (int block = 0; block < 2; ++block)
    {
        const float* in = source.data() + block * 4096;
        float* o = out.data() + block * 4096;
        sstretch_process (stretcher.get(), &in, 4096, &o, 4096);
    }

    EXPECT_LT (rms (out, 0, 512), 1e-4);
    EXPECT_GT (rms (out, 8192 - 1024, 1024), 0.1);
}

//==============================================================================
TEST (Stretcher, TranspositionScalesTheFrequencyWhateverTheSpeed)
{
    struct Case
    {
        float semitones;
        double speed, hz;
    };

    const auto source = sine (40000, 440.0, 0.5f);

    for (const auto& c : { Case { 12.0f, 1.0, 880.0 }, Case { -12.0f, 1.0, 220.0 }, Case { 12.0f, 0.5, 880.0 },
             Case { -12.0f, 2.0, 220.0 }, Case { 0.0f, 0.5, 440.0 } })
    {
        auto stretcher = makeStretcher (1, c.semitones);
        const auto run = stretchFrom (stretcher.get(), source, 10000, c.speed);
        EXPECT_NEAR (frequency (run.output, run.lead + 2048, 8192), c.hz, c.hz * 0.01)
            << c.semitones << " semitones at speed " << c.speed;
    }
}

TEST (Stretcher, TonalityLimitChangesNothing)
{
    const auto source = sine (20000, 440.0, 0.5f);
    std::vector<float> outputs[2];

    for (int i = 0; i < 2; ++i)
    {
        Stretcher stretcher (sstretch_create (1, kRate));
        sstretch_set_transpose_semitones (stretcher.get(), 5.0f, i == 0 ? 0.0f : 8000.0f);
        outputs[i] = stretchFrom (stretcher.get(), source, 10000, 0.75).output;
    }

    EXPECT_EQ (outputs[0], outputs[1]);
}

} // namespace
