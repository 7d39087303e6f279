/*
 * Times when sound leaves a PulseAudio null sink and turns such timings into benchmark figures. A
 * reading thread takes fragments from the sink's monitor, appends them to a recording while one is
 * on, and scans them for silence and for the first sample at the armed level. The bench's thread
 * arms it and picks up the results from atomics, while the recording is shared under a mutex.
 * `timeRounds` reports a series of rounds, and `waitOnMessageLoop` keeps JUCE's messages moving
 * during a wait.
 */
#include "bench/sound/SinkMonitor.h"

#include "bench/Interleaved.h"

#include <juce_events/juce_events.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvanthe::bench
{
namespace
{
constexpr int fragmentFrames = 96; // 2 ms at the sink's rate
std::unique_ptr<SinkMonitor>& sharedInstance()
{
    static std::unique_ptr<SinkMonitor> instance;
    return instance;
}
} // namespace

SinkMonitor& SinkMonitor::shared()
{
    auto& instance = sharedInstance();
    if (instance == nullptr)
        instance = std::make_unique<SinkMonitor>();
    return *instance;
}

void SinkMonitor::releaseShared()
{
    sharedInstance().reset();
}

SinkMonitor::SinkMonitor()
{
    if (! server.isRunning())
    {
        why = "no PulseAudio daemon could be started here: " + server.failure();
        return;
    }
    const pa_sample_spec spec { PA_SAMPLE_FLOAT32LE, sinkRate, 2 };
    pa_buffer_attr attributes {};
    attributes.maxlength = (uint32_t) -1;
    // 96 frames * 2 channels * 4 bytes = 768 bytes: a small size asks for short, frequent
    // fragments instead of large, late ones.
    attributes.fragsize = (uint32_t) (fragmentFrames * 2 * sizeof (float));
    int error = 0;
    stream = pa_simple_new (nullptr, "orvanthe bench monitor", PA_STREAM_RECORD, "test_output.monitor", "monitor",
        &spec, nullptr, &attributes, &error);
    if (stream != nullptr)
        reader = std::thread ([this] { run(); });
    else
        why = "the null sink's monitor could not be read";
}

SinkMonitor::~SinkMonitor()
{
    stopping = true;
    // The reader checks `stopping` between reads and uses the stream until it returns, so it must
    // be joined before the stream is freed.
    if (reader.joinable())
        reader.join();
    if (stream != nullptr)
        pa_simple_free (stream);
}

void SinkMonitor::arm (float level)
{
    // The old results are cleared before `armed` turns true. Armed first, the reader could note a
    // sound that these lines then wipe, and with `armed` already spent it would not be noted
    // again.
    heardAt = Clock::time_point {};
    hole = 0.0;
    gaps = 0;
    armedLevel = level;
    ++arming;
    armed = true;
}

bool SinkMonitor::silentFor (double seconds) const
{
    return std::chrono::duration<double> (Clock::now() - lastLoud.load()).count() >= seconds;
}

double SinkMonitor::sinkLatency() const
{
    juce::ChildProcess pactl;
    if (! pactl.start ("pactl list sinks"))
        return -1.0;
    const auto text = pactl.readAllProcessOutput();
    const auto line = text.fromFirstOccurrenceOf ("Latency:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    // "Latency: 0 usec, configured 25000 usec" leaves "25000 usec", whose leading number gives
    // 0.025 s. Only the first sink listed is read.
    const auto configured = line.fromFirstOccurrenceOf ("configured", false, false).trim();
    return configured.isEmpty() ? -1.0 : configured.getDoubleValue() / 1.0e6;
}

void SinkMonitor::startRecording (double seconds)
{
    // Room is reserved before taking the lock, so that a large allocation does not hold up the
    // reader.
    SinkRecording fresh (sinkRate);
    fresh.reserve (seconds);
    const std::lock_guard<std::mutex> hold (recordingLock);
    recording = std::move (fresh);
    recordingOn = true;
}

SinkRecording SinkMonitor::stopRecording()
{
    const std::lock_guard<std::mutex> hold (recordingLock);
    recordingOn = false;
    return std::exchange (recording, SinkRecording (sinkRate));
}

void SinkMonitor::run()
{
    std::vector<float> fragment (fragmentFrames * 2);
    int armingSeen = 0;
    // The silence since arming: its longest run so far, and where the current one began.
    double longest = 0.0;
    std::optional<Clock::time_point> silentSince;
    while (! stopping)
    {
        if (pa_simple_read (stream, fragment.data(), fragment.size() * sizeof (float), nullptr) < 0)
            return;
        const auto arrived = Clock::now();
        {
            const std::lock_guard<std::mutex> hold (recordingLock);
            if (recordingOn)
                recording.append (fragment.data(), fragmentFrames, arrived);
        }
        const auto heardBefore = heardAt.load();
        const float level = armedLevel.load();
        // A new count means `arm` was called since the last fragment, so silence measured for an
        // earlier arming is dropped.
        if (const int count = arming.load(); count != armingSeen)
        {
            armingSeen = count;
            longest = 0.0;
            silentSince.reset();
        }
        bool silent = true;
        for (int i = 0; i < fragmentFrames; ++i)
        {
            const float peak
                = std::max (std::abs (fragment[(size_t) (2 * i)]), std::abs (fragment[(size_t) (2 * i + 1)]));
            // The fragment arrived once its last frame was played.
            const auto played = arrived
                - std::chrono::duration_cast<Clock::duration> (
                    std::chrono::duration<double> ((double) (fragmentFrames - 1 - i) / sinkRate));
            if (peak < loud)
            {
                if (armed && ! silentSince)
                    silentSince = played;
                continue;
            }
            lastLoud = arrived;
            silent = false;
            // The silence that ends at this sample is added before the level test below, so that
            // `hole` includes it.
            if (silentSince)
            {
                longest = std::max (longest, std::chrono::duration<double> (played - *silentSince).count());
                silentSince.reset();
            }
            // A sample between `loud` and `level` ends a silence but leaves the monitor armed. The
            // exchange disarms it at the first sample that reaches the level, so later ones do not
            // move `heardAt`.
            if (peak >= level && armed.exchange (false))
            {
                // Stored before `heardAt`, so that whoever sees the time set also finds the hole
                // that belongs to it.
                hole = longest;
                heardAt = played;
            }
        }
        // A steady tone fills every fragment: a silent one after the first sound is a gap in it.
        if (silent && heardBefore != Clock::time_point {}
            && std::chrono::duration<double> (arrived - heardBefore).count() < listenSeconds)
            ++gaps;
    }
}

void timeRounds (benchmark::State& state, const std::function<double()>& round, double patienceSeconds)
{
    std::vector<double> latencies;
    int missed = 0;
    for (auto _ : state)
    {
        const auto seconds = round();
        if (seconds < 0.0)
            ++missed;
        else
            latencies.push_back (seconds);
        // A missed round is charged the whole patience as its time, but stays out of the latencies
        // behind the median, least and most.
        state.SetIterationTime (seconds < 0.0 ? patienceSeconds : std::max (seconds, 1e-6));
    }

    if (! latencies.empty())
    {
        state.counters["median_ms"] = 1000.0 * median (latencies);
        state.counters["min_ms"] = 1000.0 * *std::min_element (latencies.begin(), latencies.end());
        state.counters["max_ms"] = 1000.0 * *std::max_element (latencies.begin(), latencies.end());
    }
    state.counters["missed"] = missed;
    state.counters["load"] = loadAverage();
}

void waitOnMessageLoop (const std::function<bool()>& done, int timeoutMs)
{
    // `done` is asked again after each 2 ms slice of the loop. Nothing tells the caller whether it
    // came true or time ran out, so the caller must check for itself.
    const auto until = SinkMonitor::Clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! done() && SinkMonitor::Clock::now() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}

double loadAverage()
{
    double load = 0.0;
    std::ifstream ("/proc/loadavg") >> load;
    return load;
}

} // namespace orvanthe::bench
