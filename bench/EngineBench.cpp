// The whole engine (decode, stretch and transpose on its producer thread, then the device
// callback's matrix, EQ, resampling to 48 kHz and volume) beside Rubber Band itself stretching the
// same 60 seconds in memory with the engine's options and block sizes, both interleaved (see
// Interleaved.h). Each side counts the CPU time of the whole process per second of output; the
// engine's output is what the device really took (the play position's advance), not blocks of
// silence played while the producer fell behind.

#include "Interleaved.h"

#include "engine/AudioEngine.h"
#include "model/SharedFormatManager.h"
#include "tests/support/FakeAudioDevice.h"

#include <rubberband/RubberBandStretcher.h>

#include <cmath>
#include <random>
#include <thread>

namespace orvanthe
{
namespace
{

constexpr double sourceRate = 44100.0;
constexpr double deviceRate = 48000.0;
constexpr double sourceSeconds = 60.0;
constexpr int deviceBlock = 512;

/** A minute of stereo material (a few partials, a little noise, a slow swell) in a float
    WAV, the same samples in memory, and an engine on a fake 48 kHz device. Built once per run. */
struct Setup
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("orvanthe-bench-" + juce::Uuid().toString() + ".wav");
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

/** Plays the file through to its end, production on the engine's own producer thread, the test
    thread calling the device callback block by block and waiting a moment whenever the device
    would have played silence. Returns the output seconds the device really took. */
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
    engine.audioDeviceAboutToStart (&device);
    engine.play();

    juce::AudioBuffer<float> out (2, deviceBlock);
    const auto end = engine.duration() - 0.1;
    auto heard = engine.position();
    for (int stalls = 0; heard < end && stalls < 2000;)
    {
        engine.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, deviceBlock, {});
        benchmark::DoNotOptimize (out.getReadPointer (0));
        const auto now = engine.position();
        if (now > heard)
            stalls = 0;
        else
        {
            ++stalls;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        heard = now;
    }

    engine.pause();
    return heard / c.speed;
}

/** Rubber Band itself, real-time mode with the engine's options and input blocks, on the same
    material: the start pad, then each block processed and whatever is ready retrieved. Returns
    the output seconds retrieved. */
double runRubberBand (const Case& c)
{
    using RubberBand::RubberBandStretcher;
    RubberBandStretcher stretcher ((size_t) sourceRate, 2,
        RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFiner
            | RubberBandStretcher::OptionChannelsTogether | RubberBandStretcher::OptionPitchHighConsistency
            | RubberBandStretcher::OptionThreadingNever);
    stretcher.setMaxProcessSize (8256);
    stretcher.setTimeRatio (1.0 / c.speed);
    stretcher.setPitchScale (std::exp2 (c.pitchCents / 1200.0));

    const auto& material = setup().material;
    juce::AudioBuffer<float> out (2, 16384);
    const std::vector<float> zeros (8256, 0.0f);
    long retrieved = 0;
    const auto retrieveReady = [&] {
        for (int ready; (ready = stretcher.available()) > 0;)
            retrieved += (long) stretcher.retrieve (out.getArrayOfWritePointers(), (size_t) std::min (ready, out.getNumSamples()));
    };

    const float* inputs[] = { zeros.data(), zeros.data() };
    stretcher.process (inputs, std::min (stretcher.getPreferredStartPad(), zeros.size()), false);
    retrieveReady();

    const int block = (int) (4096 * c.speed);
    for (int read = 0; read < material.getNumSamples(); read += block)
    {
        const int count = std::min (block, material.getNumSamples() - read);
        inputs[0] = material.getReadPointer (0, read);
        inputs[1] = material.getReadPointer (1, read);
        stretcher.process (inputs, (size_t) count, read + count >= material.getNumSamples());
        retrieveReady();
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    return (double) retrieved / sourceRate;
}

void engineAgainstRubberBand (benchmark::State& state)
{
    const Case c { state.range (0) / 100.0, (double) state.range (1) };
    setup();
    AudioEngine engine;
    test::FakeAudioDevice device (deviceRate, deviceBlock);

    // CPU milliseconds per second of output.
    const auto cpuPerOutputSecond = [] (auto&& run) {
        const double start = bench::processCpuSeconds();
        const double output = run();
        return output > 0.0 ? bench::cpuSecondsSince (start) / output : 0.0;
    };
    bench::interleave (
        state, "engine_cpu", [&] { return cpuPerOutputSecond ([&] { return runEngine (engine, c, device); }); },
        "rubberband_cpu", [&] { return cpuPerOutputSecond ([&] { return runRubberBand (c); }); });
    state.SetLabel ("CPU ms per output second; ratio engine / Rubber Band");
}

// Speed in percent, pitch in cents.
BENCHMARK (engineAgainstRubberBand)
    ->Args ({ 50, 300 })
    ->Args ({ 150, 300 })
    ->Args ({ 100, 300 })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (4);

} // namespace
} // namespace orvanthe
