#include "engine/AudioEngine.h"
#include "engine/Stretcher.h"
#include "model/SharedFormatManager.h"
#include "tests/support/FakeAudioDevice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <random>

namespace orvanthe
{
namespace
{

constexpr double sourceRate = 44100.0;
constexpr double deviceRate = 48000.0;
constexpr double sourceSeconds = 4.0;
constexpr int deviceBlock = 512;

double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

/** Four seconds of stereo material (a few partials, a little noise, a slow swell) in a float
    WAV, the same samples in memory, and an engine on a fake 48 kHz device. Built once per run. */
struct Setup
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("orvanthe-bench-", ".wav", false);
    juce::AudioBuffer<float> material { 2, (int) (sourceSeconds * sourceRate) };

    Setup()
    {
        std::mt19937 random (11);
        std::uniform_real_distribution<float> noise (-0.02f, 0.02f);

        for (int i = 0; i < material.getNumSamples(); ++i)
        {
            const double t = i / sourceRate;
            const double swell = 0.6 + 0.4 * std::sin (2.0 * M_PI * 0.25 * t);

            for (int ch = 0; ch < 2; ++ch)
            {
                const double tone = std::sin (2.0 * M_PI * (220.0 + 110.0 * ch) * t)
                                    + 0.5 * std::sin (2.0 * M_PI * 660.0 * t)
                                    + 0.25 * std::sin (2.0 * M_PI * 1760.0 * t);
                material.setSample (ch, i, (float) (0.25 * swell * tone) + noise (random));
            }
        }

        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), sourceRate, 2, 32, {}, 0));
        stream.release(); // the writer owns it now
        writer->writeFromAudioSampleBuffer (material, 0, material.getNumSamples());
        writer.reset();

        test::useFakeSharedOutput (deviceRate);
    }

    ~Setup() { file.deleteFile(); }
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

struct Case
{
    double speed, pitchCents;
};

/** Source seconds → the engine's whole work: production (through play()'s synchronous top-up
    and the producer thread) and the device callback with matrix, EQ, resampling to 48 kHz and
    volume, block by block until the end. Returns the output seconds. */
double runEngine (AudioEngine& engine, const Case& c, juce::AudioIODevice& device)
{
    engine.load (setup().file, 0.0);
    engine.setSpeed (c.speed);
    engine.setPitchCents (c.pitchCents);
    engine.setChannelBlend (-0.3);
    auto eq = EQSettings::neutral();
    eq.bands[1].gain = 4.0;
    eq.bands[4].gain = -3.0;
    engine.setEQ (eq);
    engine.setVolume (0.8);
    engine.play();
    engine.audioDeviceAboutToStart (&device);

    juce::AudioBuffer<float> out (2, deviceBlock);
    const int blocks = (int) std::ceil (sourceSeconds / c.speed * deviceRate / deviceBlock);

    for (int i = 0; i < blocks; ++i)
    {
        if (engine.position() < engine.duration())
            engine.play();

        engine.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, deviceBlock, {});
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }

    engine.pause();
    return blocks * deviceBlock / deviceRate;
}

/** The stretcher alone on the same material, in the engine's block sizes. */
double runStretcher (const Case& c)
{
    const auto& material = setup().material;
    auto* stretcher = sstretch_create (2, sourceRate);
    sstretch_set_transpose_semitones (stretcher, (float) (c.pitchCents / 100.0), 8000.0f);
    juce::AudioBuffer<float> out (2, 4096);
    int read = 0, written = 0;

    while (read < material.getNumSamples())
    {
        const int in = std::min ((int) (4096 * c.speed), material.getNumSamples() - read);
        const int n = std::min (4096, std::max (1, (int) std::round (in / c.speed)));
        const float* inputs[] = { material.getReadPointer (0, read), material.getReadPointer (1, read) };
        sstretch_process (stretcher, inputs, in, out.getArrayOfWritePointers(), n);
        benchmark::DoNotOptimize (out.getReadPointer (0));
        read += in;
        written += n;
    }

    sstretch_destroy (stretcher);
    return written / sourceRate;
}

void engineAgainstStretcher (benchmark::State& state)
{
    const Case c { state.range (0) / 100.0, (double) state.range (1) };
    setup();
    AudioEngine engine;
    test::FakeAudioDevice device (deviceRate, deviceBlock);
    double engineCpu = 0.0, engineAudio = 0.0, stretcherCpu = 0.0, stretcherAudio = 0.0;

    for (auto _ : state)
    {
        double start = processCpuSeconds();
        engineAudio += runEngine (engine, c, device);
        const double engineTime = processCpuSeconds() - start;
        engineCpu += engineTime;

        start = processCpuSeconds();
        stretcherAudio += runStretcher (c);
        stretcherCpu += processCpuSeconds() - start;
        state.SetIterationTime (engineTime);
    }

    const double enginePerSecond = engineCpu / engineAudio;
    const double stretcherPerSecond = stretcherCpu / stretcherAudio;
    state.counters["engine_cpu_ms_per_s"] = enginePerSecond * 1000.0;
    state.counters["stretcher_cpu_ms_per_s"] = stretcherPerSecond * 1000.0;
    state.counters["engine_over_stretcher"] = enginePerSecond / stretcherPerSecond;
    state.SetLabel (c.speed == 1.0 && c.pitchCents == 0.0 ? "bypass; stretcher at speed 1 for reference"
                                                          : "stretching");
}

// Speed in percent, pitch in cents.
BENCHMARK (engineAgainstStretcher)
    ->Args ({ 100, 0 })
    ->Args ({ 50, 300 })
    ->Args ({ 150, 300 })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);

} // namespace
} // namespace orvanthe
