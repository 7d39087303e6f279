// From the space key to the first sound, as a user waits for it: the real program (release build)
// under an X server of its own, its library one track of steady tone at the row's speed and
// transposition, the sound going through ALSA's "default" device to the null sink of a private
// PulseAudio server. The bench presses the space key through XTEST, stamping the press, and reads
// the sink's monitor (`SinkMonitor`): the first sound is the moment the sink rendered the first
// loud sample. A sound card would sound it the sink's latency later, which the sink sets from
// what its streams ask for: `sink_ms` is that latency, read while the program plays. Each round
// plays, listens half a second for gaps, pauses with the key (which takes the track back to where
// it started, as the program does by default) and waits the row's pause before the next Play, so
// that the device is as a pause of that length leaves it: still open after 1 s, rested after 3 s
// and 35 s, as it rests once nothing has sounded for `AudioOutput::restSeconds` (2 s). The first
// Play of each program opens the device and is not counted. Run alone, under an X server
// of its own:
//   tests/support/private-x-server.sh 1400x900x24 orvanthe_bench_sound --benchmark_filter=KeyToSound
// (skipped when DISPLAY is unset or no private PulseAudio server can start). ORVANTHE_PROGRAM in
// the environment names another build of the program to measure, an older one for comparison.
//
// Counters: `median_ms` (and `min_ms`, `max_ms`), `sink_ms`, `missed` (rounds with nothing heard within 2 s),
// `gaps` (rounds with a silent 2 ms fragment within half a second of the first sound), `load`.
// Wall clock, no reference side: the figure is a latency.

#include "bench/sound/SinkMonitor.h"
#include "bench/support/ProgramLibrary.h"
#include "bench/support/ProgramScreen.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvanthe
{
namespace
{

using bench::ProgramScreen;
using bench::SinkMonitor;
using Clock = ProgramScreen::Clock;
using Seconds = ProgramScreen::Seconds;

constexpr double trackSeconds = 120.0;
constexpr Seconds settleAfterStart { 4.0 };
constexpr Seconds settleAfterFocus { 1.0 };
constexpr Seconds patience { 2.0 };

/** Arguments: speed in percent, transposition in semitones, the pause before each Play in ms. */
void KeyToSound (benchmark::State& state)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("DISPLAY is not set: run under tests/support/private-x-server.sh");
        return;
    }
    auto& monitor = SinkMonitor::shared();
    if (monitor.failure().isNotEmpty())
    {
        state.SkipWithError (monitor.failure().toRawUTF8());
        return;
    }

    bench::ProgramLibrary::Options options;
    options.seconds = trackSeconds;
    options.sound = [] (int, juce::int64 frame)
    { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) frame / 44100.0); };
    options.speed = (double) state.range (0) / 100.0;
    options.semitones = (int) state.range (1);
    options.position = 20.0;
    const bench::ProgramLibrary library (options);
    ProgramScreen screen;
    if (! screen.isUsable() || ! library.isReady())
    {
        state.SkipWithError ("no X server with DAMAGE and XTEST, or no library");
        return;
    }
    links::Subprocess program;
    const auto path = juce::SystemStats::getEnvironmentVariable ("ORVANTHE_PROGRAM", ORVANTHE_PROGRAM);
    if (! program.start ({ path }, library.environment()) || screen.waitForWindow (program) <= 0)
    {
        state.SkipWithError (("the program showed no window: " + path).toRawUTF8());
        return;
    }
    screen.discardFor (settleAfterStart);
    screen.focusPlayer();
    screen.discardFor (settleAfterFocus);

    const Seconds pause { (double) state.range (2) / 1000.0 };
    int gapped = 0;
    double sinkLatency = -1.0;
    // Seconds from the key to the first sound, or a negative number when nothing was heard.
    const auto round = [&]
    {
        monitor.arm();
        const auto pressed = screen.pressSpace();
        const auto until = pressed + std::chrono::duration_cast<Clock::duration> (patience);
        while (monitor.heard() == Clock::time_point {} && Clock::now() < until)
            screen.discardFor (Seconds (0.002));
        const auto heard = monitor.heard();
        if (heard != Clock::time_point {})
            screen.discardFor (Seconds (SinkMonitor::listenSeconds) - (Clock::now() - heard));
        gapped += heard != Clock::time_point {} && monitor.gapsAfterHeard() > 0 ? 1 : 0;
        const auto paused = screen.pressSpace();
        screen.discardFor (pause - (Clock::now() - paused));
        return heard == Clock::time_point {} ? -1.0 : Seconds (heard - pressed).count();
    };

    round(); // opens the device, as the first Play of a session does
    // Read between the rounds: pactl's request is work for the server.
    sinkLatency = monitor.sinkLatency();
    gapped = 0;
    bench::timeRounds (state, round, patience.count());
    program.kill();

    state.counters["sink_ms"] = 1000.0 * sinkLatency;
    state.counters["gaps"] = gapped;
}

void rows (benchmark::internal::Benchmark* bench, std::int64_t pauseMs, int rounds)
{
    bench->ArgNames ({ "speed%", "semitones", "pause_ms" })
        ->Args ({ 100, 0, pauseMs })
        ->Args ({ 70, 0, pauseMs })
        ->Args ({ 100, 5, pauseMs })
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond)
        ->Iterations (rounds);
}

void shortPauses (benchmark::internal::Benchmark* bench)
{
    rows (bench, 1000, 15);
    rows (bench, 3000, 15);
}

// Half a minute before every round, the device long rested: fewer rounds.
void longPauses (benchmark::internal::Benchmark* bench)
{
    rows (bench, 35000, 5);
}

BENCHMARK (KeyToSound)->Apply (shortPauses);
BENCHMARK (KeyToSound)->Apply (longPauses);

} // namespace
} // namespace orvanthe
