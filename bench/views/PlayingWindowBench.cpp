// The real program left alone with a track, as a transcriber leaves it for hours: paused after
// the start, playing at speed 1, paused again after playing (from three seconds after the pause,
// when the sound device has rested: it rests once nothing has sounded for
// `AudioOutput::restSeconds`), and still paused half a minute later.
// For each stretch it reports the program's CPU (every thread, user and system, as a share of one
// core) and how much of its window it repainted. Run one at a time under an X server of its own,
// on two cores:
//   tests/support/private-x-server.sh 1400x900x24 taskset -c 4,5 orvanthe_bench_views --benchmark_filter=PlayingWindow
// (skipped when DISPLAY is unset or no private PulseAudio server can start). ORVANTHE_PROGRAM in
// the environment names another build of the program to measure, an older one for comparison.
//
// The repainted area is read from the X server with the DAMAGE extension on the root window:
// every rectangle the program puts on the screen is reported, so the figure counts what really
// reached the window, whatever the views asked for. Rectangles arriving less than 4 ms apart
// count as one frame. The sound goes to a null sink of a private PulseAudio server through
// ALSA's "default" device, as on a desktop. Play and pause are the space key, sent with XTEST.

#include "bench/support/ProgramLibrary.h"
#include "bench/support/ProgramScreen.h"
#include "tests/support/PrivatePulseServer.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace orvanthe
{
namespace
{

using bench::ProgramScreen;
using bench::Stretch;
using Clock = ProgramScreen::Clock;
using Seconds = ProgramScreen::Seconds;

constexpr double trackSeconds = 240.0;
// After the first paint the peaks and the waveform's pyramid are computed; they are left to finish.
constexpr Seconds settleAfterStart { 4.0 };
// The change of state itself (the play button, the readout of a stopped track) is not counted.
constexpr Seconds settleAfterKey { 1.0 };
// Paused, the program is measured from three seconds after the pause, as a transcriber who pauses
// every few seconds leaves it; the device has rested by then.
constexpr Seconds settleAfterPause { 3.0 };
constexpr Seconds measured { 20.0 };
// A long pause, as while a transcriber writes: the last stretch starts this long after it, to show
// whether anything wakes long after the device has rested.
constexpr Seconds longPause { 33.0 };

bench::ProgramLibrary::Options libraryOptions (bool allPanels)
{
    bench::ProgramLibrary::Options options;
    options.seconds = trackSeconds;
    // A tune with a swell, so the envelope has a shape to draw.
    options.sound = [] (int channel, juce::int64 frame)
    {
        const auto t = (double) frame / 44100.0;
        return (float) ((0.2 + 0.15 * std::sin (0.7 * t))
            * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 2.0 * channel) * t));
    };
    options.allPanels = allPanels;
    return options;
}

void report (benchmark::State& state, const std::string& name, const Stretch& stretch, bool repaints)
{
    state.counters[name + "_cpu_%"] = 100.0 * stretch.cpuShare;
    if (! repaints)
        return;
    state.counters[name + "_frames_per_s"] = stretch.framesPerSecond;
    state.counters[name + "_frame_%_of_window"] = 100.0 * stretch.meanFrameShare;
    state.counters[name + "_largest_frame_%"] = 100.0 * stretch.largestFrameShare;
}

void PlayingWindow (benchmark::State& state)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("DISPLAY is not set: run under tests/support/private-x-server.sh");
        return;
    }
    const test::PrivatePulseServer sound ({});
    if (! sound.isRunning())
    {
        state.SkipWithError (("no private sound server: " + sound.failure()).toRawUTF8());
        return;
    }
    for (auto _ : state)
    {
        // A connection per run: the program is the X server's only other client.
        ProgramScreen screen;
        const bench::ProgramLibrary library (libraryOptions (state.range (0) != 0));
        if (! screen.isUsable() || ! library.isReady())
        {
            state.SkipWithError ("no X server with DAMAGE and XTEST, or no library");
            return;
        }
        links::Subprocess program;
        const auto path = juce::SystemStats::getEnvironmentVariable ("ORVANTHE_PROGRAM", ORVANTHE_PROGRAM);
        if (! program.start ({ path }, library.environment()))
        {
            state.SkipWithError (("cannot start " + path).toRawUTF8());
            return;
        }
        const auto pid = screen.waitForWindow (program);
        clockid_t programClock {};
        if (pid <= 0 || clock_getcpuclockid (pid, &programClock) != 0)
        {
            state.SkipWithError ("the program showed no window");
            return;
        }

        screen.discardFor (settleAfterStart);
        report (state, "paused_at_start", screen.measure (measured, programClock), false);

        screen.focusPlayer();
        screen.discardFor (settleAfterKey);
        screen.pressSpace();
        screen.discardFor (settleAfterKey);
        const auto playing = screen.measure (measured, programClock);
        report (state, "playing", playing, true);

        const auto paused = screen.pressSpace();
        screen.discardFor (settleAfterPause);
        report (state, "paused_after_play", screen.measure (measured, programClock), true);

        screen.discardFor (longPause - (Clock::now() - paused));
        report (state, "paused_long_after_play", screen.measure (measured, programClock), true);

        if (playing.framesPerSecond < 1.0)
            state.SkipWithError ("the window did not change while playing: did the space key reach it?");
    }
}

BENCHMARK (PlayingWindow)->ArgName ("allPanels")->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kSecond);

} // namespace
} // namespace orvanthe
