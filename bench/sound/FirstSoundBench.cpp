// From Play to the first sound, through a real sound server: a PulseAudio daemon of the bench's
// own with a null sink as the default output (`SinkMonitor`), the engine on JUCE's ALSA device
// "default" as the program plays it. The first sound is the moment the sink played the first
// sample above -40 dB, counted from the call to play(). Each round seeks while paused (which drops
// what was queued, as a click in the waveform does) and plays at once, before the producer has
// queued the pre-roll from the new position: the figure includes the priming of the stretcher and
// the first block, which a user's key, pressed later, finds done (`KeyToSound`). In `firstSound`
// the device stays open between rounds, whose pauses last a fraction of a second, well within
// `AudioOutput::restSeconds`; in `firstSoundAfterRest` it rests before each Play, as it does once
// nothing has sounded for `AudioOutput::restSeconds`, so that Play opens it again. Counters: the
// median, least and most first-sound times, the median time spent inside play() (the opening of
// the device after a rest), rounds in which nothing was heard within 2 s, rounds with a gap (a
// silent 2 ms fragment within half a second of the first sound), rounds in which the engine set
// itself up again after Play, and the load average; after a rest also the median time the closing
// of the device held the message thread.
//
// `seekWhilePlaying` times a seek made while the track plays, as an arrow key or a click in the
// waveform makes it, to the first sample of the new position. The track's last seconds are the same
// tone 14 dB softer: each round plays there, then seeks into the loud part, so that the first loud
// sample is the first new one. Besides the time, it notes the longest silence in between (the
// hole after the old sound), optionally with busy processes on the bench's cores.
//
// Wall clock, no reference side: the figure is a latency. Run alone, one bench at a time.

#include "bench/Interleaved.h"
#include "bench/sound/SinkMonitor.h"
#include "engine/AudioEngine.h"
#include "engine/AudioOutput.h"
#include "tests/engine/RestNow.h"
#include "tests/support/TestFiles.h"

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace orvanthe
{
namespace
{

using bench::median;
using bench::SinkMonitor;
using bench::waitOnMessageLoop;
using Clock = SinkMonitor::Clock;

constexpr double trackSeconds = 60.0;
// From here on the tone is soft: loud enough to sound, never loud enough to count as the sound
// after a seek.
constexpr double softFrom = 52.0;
constexpr float loudLevel = 0.5f, softLevel = 0.1f;
constexpr double sourceRate = 44100.0;

/** A minute of steady tone (so that every position sounds at once) and an engine that has loaded
    it, on the run's sound server. Built once per run. */
struct Setup
{
    SinkMonitor& monitor = SinkMonitor::shared();
    test::TempFolder folder;
    juce::File track = folder / "tone.wav";
    AudioEngine engine;
    juce::String failure = monitor.failure();

    Setup()
    {
        if (failure.isNotEmpty())
            return;
        test::writeWav (track, sourceRate, 2, (juce::int64) (trackSeconds * sourceRate),
            [] (int, juce::int64 frame)
            {
                const double t = (double) frame / sourceRate;
                return (t < softFrom ? loudLevel : softLevel) * (float) std::sin (2.0 * M_PI * 440.0 * t);
            });
        if (! engine.load (track, 0.0))
            failure = "the engine could not load the track";
    }
};

// Made by the first run and destroyed at the end of main: JUCE's shutdown reads statics of its
// own made after the setup (the output's timer thread), which the exit would destroy first.
std::unique_ptr<Setup>& setupInstance()
{
    static std::unique_ptr<Setup> instance;
    return instance;
}

Setup& setup()
{
    auto& instance = setupInstance();
    if (instance == nullptr)
        instance = std::make_unique<Setup>();
    return *instance;
}

double nextPosition (double position)
{
    return position > softFrom - 2.0 ? 5.0 : position + 1.37;
}

/** Arguments: speed in percent, transposition in cents. */
void measureFirstSound (benchmark::State& state, bool rested)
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
    int reconfigured = 0;
    s.engine.onConfigurationChanged = [&reconfigured] { ++reconfigured; };

    double position = 5.0; // in the loud part: below softFrom
    std::vector<double> inPlay; // seconds spent inside play(): the opening after a rest
    std::vector<double> resting; // seconds the closing of the device took
    int gapped = 0, setUpAgain = 0;
    // Seconds from play() to the first sound, or a negative number when nothing was heard.
    const auto round = [&]
    {
        s.engine.pause();
        waitOnMessageLoop ([&] { return s.monitor.silentFor (0.15); }, 2000);
        position = nextPosition (position);
        s.engine.seekTo (position);
        if (rested)
        {
            const auto closing = Clock::now();
            test::restNow (AudioOutput::shared());
            resting.push_back (std::chrono::duration<double> (Clock::now() - closing).count());
            // The change message of the closing arrives long before Play in the program.
            waitOnMessageLoop ([] { return false; }, 50);
        }
        s.monitor.arm();
        reconfigured = 0;

        const auto pressed = Clock::now();
        s.engine.play();
        inPlay.push_back (std::chrono::duration<double> (Clock::now() - pressed).count());
        waitOnMessageLoop ([&] { return s.monitor.heard() != Clock::time_point {}; }, 2000);
        const auto heard = s.monitor.heard();
        if (heard == Clock::time_point {})
            return -1.0;
        waitOnMessageLoop (
            [&] { return Clock::now() - heard > std::chrono::duration<double> (SinkMonitor::listenSeconds); }, 2000);
        gapped += s.monitor.gapsAfterHeard() > 0 ? 1 : 0;
        setUpAgain += reconfigured > 0 ? 1 : 0;
        return std::chrono::duration<double> (heard - pressed).count();
    };

    round(); // opens the device on the first run, as the first play of a session does
    gapped = setUpAgain = 0;
    bench::timeRounds (state, round, 2.0);
    s.engine.pause();
    s.engine.onConfigurationChanged = nullptr;

    state.counters["in_play_ms"] = 1000.0 * median (inPlay);
    if (rested)
        state.counters["rest_ms"] = 1000.0 * median (resting);
    state.counters["gaps"] = gapped;
    state.counters["set_up_again"] = setUpAgain;
}

void firstSound (benchmark::State& state)
{
    measureFirstSound (state, false);
}

void firstSoundAfterRest (benchmark::State& state)
{
    measureFirstSound (state, true);
}

/** Processes that only spin, together in a session of their own as a build started from a
    terminal is, on the cores the bench may use. They end with the object. */
class BusyLoops
{
public:
    explicit BusyLoops (int count)
    {
        if (count < 1)
            return;
        session = fork();
        if (session != 0)
            return;
        setsid();
        for (int i = 1; i < count && fork() != 0; ++i)
            ;
        for (;;)
            ;
    }

    ~BusyLoops()
    {
        if (session <= 0)
            return;
        kill (-session, SIGKILL);
        kill (session, SIGKILL); // in case it had not made its session yet
        waitpid (session, nullptr, 0);
    }

    BusyLoops (const BusyLoops&) = delete;
    BusyLoops& operator= (const BusyLoops&) = delete;

private:
    pid_t session = 0;
};

/** Arguments: speed in percent, busy processes. */
void seekWhilePlaying (benchmark::State& state)
{
    auto& s = setup();
    if (s.failure.isNotEmpty())
    {
        state.SkipWithError (s.failure.toRawUTF8());
        return;
    }

    const BusyLoops busy ((int) state.range (1));

    s.engine.setSpeed ((double) state.range (0) / 100.0);
    s.engine.setPitchCents (0.0);
    s.engine.play();

    double position = 5.0;
    std::vector<double> holes; // seconds of silence between the old sound and the new one
    // Seconds from seekTo to the first new sample, or a negative number when nothing was heard.
    const auto round = [&]
    {
        s.engine.seekTo (softFrom + 1.0);
        // Long enough for the seek's own hole and the loud sound before it to have played out.
        waitOnMessageLoop ([] { return false; }, 300);
        s.monitor.arm (0.5f * (softLevel + loudLevel));
        position = nextPosition (position);

        const auto seeked = Clock::now();
        s.engine.seekTo (position);
        waitOnMessageLoop ([&] { return s.monitor.heard() != Clock::time_point {}; }, 2000);
        const auto heard = s.monitor.heard();
        if (heard == Clock::time_point {})
            return -1.0;
        holes.push_back (s.monitor.holeBeforeHeard());
        return std::chrono::duration<double> (heard - seeked).count();
    };

    round(); // opens the device on the first row, as the first play of a session does
    holes.clear();
    bench::timeRounds (state, round, 2.0);
    s.engine.pause();

    state.counters["hole_median_ms"] = 1000.0 * median (holes);
    state.counters["hole_max_ms"] = 1000.0 * (holes.empty() ? 0.0 : *std::max_element (holes.begin(), holes.end()));
    // Silence between the cycles of the soft tone lasts a few samples: a millisecond is a hole.
    state.counters["holes"] = (double) std::count_if (holes.begin(), holes.end(), [] (double h) { return h >= 0.001; });
}

void rows (benchmark::internal::Benchmark* bench)
{
    bench->ArgNames ({ "speed%", "cents" })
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
}

BENCHMARK (firstSound)->Apply (rows);
BENCHMARK (firstSoundAfterRest)->Apply (rows);
BENCHMARK (seekWhilePlaying)
    ->ArgNames ({ "speed%", "busy" })
    ->ArgsProduct ({ { 100, 75, 150 }, { 0, 8 } })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (40);

} // namespace
} // namespace orvanthe

// Our own main: the test support library carries GoogleTest's, and the engine and the sound server
// go before JUCE shuts down.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    orvanthe::setupInstance().reset();
    // The device closes before JUCE shuts down, as in the program.
    orvanthe::AudioOutput::shared().shutdown();
    orvanthe::bench::SinkMonitor::releaseShared();
    return 0;
}
