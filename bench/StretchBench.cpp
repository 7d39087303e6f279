// CPU per second of output through the sstretch_* wrapper, beside Rubber Band driven directly in
// its own real-time loop on the same signal, with the same options and block sizes, both
// interleaved (see Interleaved.h): wrapper_cpu_ms and direct_cpu_ms are CPU milliseconds per
// output second.

#include "Interleaved.h"

#include "engine/Stretcher.h"
#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>
#include <vector>

namespace
{

constexpr double kRate = 44100.0;
constexpr int kChannels = 2;
constexpr float kSemitones = 3.0f;
constexpr double kTwoPi = 6.283185307179586;

using Channels = std::vector<std::vector<float>>;

// Four seconds of a chord with a little noise, fixed seed.
const Channels& testSignal()
{
    static const Channels signal = []
    {
        Channels channels (kChannels, std::vector<float> ((size_t) (4 * kRate)));
        std::mt19937 random (7);
        std::uniform_real_distribution<float> noise (-0.02f, 0.02f);

        for (size_t i = 0; i < channels[0].size(); ++i)
        {
            const double t = (double) i / kRate;
            const auto chord = (float) (0.2 * std::sin (kTwoPi * 220 * t) + 0.15 * std::sin (kTwoPi * 277.18 * t)
                + 0.1 * std::sin (kTwoPi * 329.63 * t));
            channels[0][i] = chord + noise (random);
            channels[1][i] = 0.8f * chord + noise (random);
        }

        return channels;
    }();

    return signal;
}

double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + now.tv_nsec * 1e-9;
}

// The engine's block: about 4096 × speed input frames into their rounded output count.
struct Blocks
{
    double speed, carry = 0;

    int nextInput (int remaining)
    {
        const double wanted = 4096.0 * speed + carry;
        carry = wanted - (int) wanted;
        return std::min ({ 8256, (int) wanted, remaining });
    }

    int outputFor (int input) const { return std::clamp ((int) std::lround (input / speed), 1, 4096); }
};

// One pass through the wrapper: seek at the start, the engine's blocks, the flush. Returns the
// output frames written.
long wrapperPass (sstretch_handle stretcher, double speed, Channels& out)
{
    const auto& signal = testSignal();
    const int frames = (int) signal[0].size();
    std::vector<const float*> in (kChannels);
    std::vector<float*> outPointers { out[0].data(), out[1].data() };
    Blocks blocks { speed };
    long written = 0;

    sstretch_reset (stretcher);
    sstretch_seek (stretcher, nullptr, 0, speed);

    for (int cursor = 0; cursor < frames;)
    {
        const int input = blocks.nextInput (frames - cursor);
        const int output = blocks.outputFor (input);

        for (int c = 0; c < kChannels; ++c)
            in[(size_t) c] = signal[(size_t) c].data() + cursor;

        sstretch_process (stretcher, in.data(), input, outPointers.data(), output);
        cursor += input;
        written += output;
    }

    for (int owed = sstretch_output_latency (stretcher); owed > 0; owed -= 4096)
    {
        sstretch_flush (stretcher, outPointers.data(), std::min (owed, 4096));
        written += std::min (owed, 4096);
    }

    return written;
}

// One pass through Rubber Band itself, the way its real-time mode is meant to be used: the start
// pad, then each block processed and whatever is ready retrieved. Returns the frames retrieved.
long directPass (RubberBand::RubberBandStretcher& stretcher, double speed, Channels& out)
{
    const auto& signal = testSignal();
    const int frames = (int) signal[0].size();
    std::vector<const float*> in (kChannels);
    std::vector<float*> outPointers { out[0].data(), out[1].data() };
    const std::vector<float> zeros (8256, 0.0f);
    Blocks blocks { speed };
    long retrieved = 0;

    stretcher.reset();
    stretcher.setTimeRatio (1.0 / speed);

    const auto retrieveReady = [&]
    {
        for (int ready; (ready = stretcher.available()) > 0;)
            retrieved += (long) stretcher.retrieve (outPointers.data(), (size_t) std::min (ready, (int) out[0].size()));
    };

    std::fill (in.begin(), in.end(), zeros.data());
    stretcher.process (in.data(), stretcher.getPreferredStartPad(), false);
    retrieveReady();

    for (int cursor = 0; cursor < frames;)
    {
        const int input = blocks.nextInput (frames - cursor);

        for (int c = 0; c < kChannels; ++c)
            in[(size_t) c] = signal[(size_t) c].data() + cursor;

        stretcher.process (in.data(), (size_t) input, false);
        retrieveReady();
        cursor += input;
    }

    return retrieved;
}

void BM_StretchOverhead (benchmark::State& state)
{
    const double speed = (double) state.range (0) / 100.0;
    Channels out (kChannels, std::vector<float> (65536));

    sstretch_handle wrapped = sstretch_create (kChannels, kRate);
    sstretch_set_transpose_semitones (wrapped, kSemitones, 8000.0f);

    using RubberBand::RubberBandStretcher;
    RubberBandStretcher direct ((size_t) kRate, kChannels,
        RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFiner
            | RubberBandStretcher::OptionChannelsTogether | RubberBandStretcher::OptionPitchHighConsistency
            | RubberBandStretcher::OptionThreadingNever);
    direct.setMaxProcessSize (8256);
    direct.setPitchScale (std::exp2 (kSemitones / 12.0));

    const auto perOutputSecond = [] (auto&& pass) {
        const double started = threadSeconds();
        const long frames = pass();
        return (threadSeconds() - started) / (frames / kRate);
    };
    orvanthe::bench::interleave (
        state, "wrapper_cpu", [&] { return perOutputSecond ([&] { return wrapperPass (wrapped, speed, out); }); },
        "direct_cpu", [&] { return perOutputSecond ([&] { return directPass (direct, speed, out); }); });

    sstretch_destroy (wrapped);
}

BENCHMARK (BM_StretchOverhead)->Arg (50)->Arg (150)->Iterations (6)->UseManualTime()->Unit (benchmark::kMillisecond);

} // namespace
