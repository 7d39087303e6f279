// From Play to the first sound, through a real sound server: a PulseAudio daemon of the bench's
// own with a null sink as the default output, the engine on JUCE's ALSA device "default" as the
// program plays it, its producer pre-filling the ring. The null sink's monitor is read through
// libpulse in fragments of 2 ms on a thread of its own; the first sound is the moment the sink
// played the first sample above -40 dB, counted from the call to play(). Each round seeks while
// paused (which drops what was queued, as a click in the waveform does) and plays; the device
// stays open between rounds, as it does in the program. Counters: the median, least and most
// first-sound times, the median time spent inside play() (its pre-fill), rounds in which nothing
// was heard within 2 s, and the load average.
//
// Wall clock, no reference side: the figure is a latency. Run alone, one bench at a time.

#include "engine/AudioEngine.h"
#include "engine/AudioOutput.h"
#include "tests/support/PrivatePulseServer.h"
#include "tests/support/TestFiles.h"

#include <benchmark/benchmark.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace orvanthe
{
namespace
{

using Clock = std::chrono::steady_clock;

constexpr int sinkRate = 48000;
constexpr int fragmentFrames = 96; // 2 ms at the sink's rate
constexpr float loud = 0.01f; // -40 dB
constexpr double trackSeconds = 60.0;

/** Reads the null sink's monitor and notes when the first loud sample after arm() was played. */
class Monitor
{
public:
    Monitor()
    {
        const pa_sample_spec spec { PA_SAMPLE_FLOAT32LE, sinkRate, 2 };
        pa_buffer_attr attributes {};
        attributes.maxlength = (uint32_t) -1;
        attributes.fragsize = (uint32_t) (fragmentFrames * 2 * sizeof (float));
        int error = 0;
        stream = pa_simple_new (nullptr, "orvanthe first-sound bench", PA_STREAM_RECORD, "test_output.monitor",
            "monitor", &spec, nullptr, &attributes, &error);
        if (stream != nullptr)
            reader = std::thread ([this] { run(); });
    }

    ~Monitor()
    {
        stopping = true;
        if (reader.joinable())
            reader.join();
        if (stream != nullptr)
            pa_simple_free (stream);
    }

    bool isOpen() const { return stream != nullptr; }

    /** Forgets the last sound; the next loud sample counts. [[ message_thread ]] */
    void arm()
    {
        heardAt = Clock::time_point {};
        armed = true;
    }

    /** When the first loud sample since arm() was played, or nothing yet. [[ message_thread ]] */
    Clock::time_point heard() const { return heardAt.load(); }

    /** Whether the last `seconds` of what the sink played were silent. [[ message_thread ]] */
    bool silentFor (double seconds) const
    {
        return std::chrono::duration<double> (Clock::now() - lastLoud.load()).count() >= seconds;
    }

private:
    pa_simple* stream = nullptr;
    std::thread reader;
    std::atomic<bool> stopping { false }, armed { false };
    std::atomic<Clock::time_point> heardAt {}, lastLoud {};

    void run()
    {
        std::vector<float> fragment (fragmentFrames * 2);
        while (! stopping)
        {
            if (pa_simple_read (stream, fragment.data(), fragment.size() * sizeof (float), nullptr) < 0)
                return;
            const auto arrived = Clock::now();
            for (int i = 0; i < fragmentFrames; ++i)
            {
                if (std::abs (fragment[(size_t) (2 * i)]) < loud && std::abs (fragment[(size_t) (2 * i + 1)]) < loud)
                    continue;
                // The fragment arrived once its last frame was played.
                const auto played = arrived
                    - std::chrono::duration_cast<Clock::duration> (
                        std::chrono::duration<double> ((double) (fragmentFrames - 1 - i) / sinkRate));
                lastLoud = arrived;
                if (armed.exchange (false))
                    heardAt = played;
                break;
            }
        }
    }
};

/** The sound server, a minute of steady tone (so that every position sounds at once) and an
    engine that has loaded it. Built once per run. */
struct Setup
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::PrivatePulseServer server { { sinkRate, 2, true } };
    test::TempFolder folder;
    juce::File track = folder / "tone.wav";
    std::unique_ptr<Monitor> monitor;
    AudioEngine engine;
    juce::String failure;

    Setup()
    {
        if (! server.isRunning())
        {
            failure = "no PulseAudio daemon could be started here: " + server.failure();
            return;
        }
        test::writeSineWav (track, 44100.0, 2, trackSeconds, 440.0, 0.5f);
        monitor = std::make_unique<Monitor>();
        if (! monitor->isOpen())
            failure = "the null sink's monitor could not be read";
        else if (! engine.load (track, 0.0))
            failure = "the engine could not load the track";
    }
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

void waitOnMessageLoop (const std::function<bool()>& done, int timeoutMs)
{
    const auto until = Clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! done() && Clock::now() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}

double loadAverage()
{
    double load = 0.0;
    std::ifstream ("/proc/loadavg") >> load;
    return load;
}

/** Arguments: speed in percent, transposition in cents. */
void firstSound (benchmark::State& state)
{
    auto& s = setup();
    if (s.failure.isNotEmpty())
    {
        state.SkipWithError (s.failure.toRawUTF8());
        return;
    }

    s.engine.pause();
    s.engine.setSpeed ((double) state.range (0) / 100.0);
    s.engine.setPitchCents ((double) state.range (1));

    double position = 5.0;
    std::vector<double> inPlay; // seconds spent inside play(): the pre-fill
    // Seconds from play() to the first sound, or a negative number when nothing was heard.
    const auto round = [&]
    {
        s.engine.pause();
        waitOnMessageLoop ([&] { return s.monitor->silentFor (0.15); }, 2000);
        position = position > trackSeconds - 10.0 ? 5.0 : position + 1.37;
        s.engine.seekTo (position);
        s.monitor->arm();

        const auto pressed = Clock::now();
        s.engine.play();
        inPlay.push_back (std::chrono::duration<double> (Clock::now() - pressed).count());
        waitOnMessageLoop ([&] { return s.monitor->heard() != Clock::time_point {}; }, 2000);
        const auto heard = s.monitor->heard();
        return heard == Clock::time_point {} ? -1.0 : std::chrono::duration<double> (heard - pressed).count();
    };

    round(); // opens the device on the first run, as the first play of a session does
    std::vector<double> latencies;
    int missed = 0;
    for (auto _ : state)
    {
        const auto seconds = round();
        if (seconds < 0.0)
            ++missed;
        else
            latencies.push_back (seconds);
        state.SetIterationTime (seconds < 0.0 ? 2.0 : std::max (seconds, 1e-6));
    }
    s.engine.pause();

    std::sort (latencies.begin(), latencies.end());
    std::sort (inPlay.begin(), inPlay.end());
    state.counters["in_play_ms"] = 1000.0 * inPlay[inPlay.size() / 2];
    if (! latencies.empty())
    {
        state.counters["median_ms"] = 1000.0 * latencies[latencies.size() / 2];
        state.counters["min_ms"] = 1000.0 * latencies.front();
        state.counters["max_ms"] = 1000.0 * latencies.back();
    }
    state.counters["missed"] = missed;
    state.counters["load"] = loadAverage();
}

BENCHMARK (firstSound)
    ->ArgNames ({ "speed%", "cents" })
    ->Args ({ 100, 0 })
    ->Args ({ 70, 200 })
    ->Args ({ 50, 0 })
    ->Args ({ 100, 1200 })
    ->Args ({ 100, -1200 })
    ->Args ({ 200, 0 })
    ->Args ({ 25, 0 })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (15);

} // namespace
} // namespace orvanthe

// Our own main: the test support library carries GoogleTest's.
BENCHMARK_MAIN();
