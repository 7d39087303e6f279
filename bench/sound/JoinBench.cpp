// What a user hears where the sound is joined: at a loop's wrap, a seek while playing, a pause
// and a Play, a change of speed or transposition while playing. The engine plays on JUCE's ALSA
// device "default" as the program plays it, into the null sink of the sound benches' private
// PulseAudio server, whose monitor records every sample the sink plays (`SinkMonitor`,
// `SinkRecording`). While playing, the bench reads the engine's position every 16 ms, as the
// player's tick does. Each join's wall-clock time is noted when the bench makes it (a loop's wrap
// at the tick that finds the position gone back), and the join is looked for in the stretch of
// the recording that the sink played from just before that time to `joinAfter` after it, which
// covers the way through the device and the server.
//
// At a join a click is a step between neighbouring samples larger than the sound's own, and a
// drop is a silence (every sample below -40 dB). Per join: the largest step in its stretch over
// the reference, which is the largest step of the same recording in steady play, away from every
// join, at the same speed and transposition (the median of the steady stretches' largest steps,
// for each setting of the row, the larger setting's), so that the stretcher's own texture counts
// as the sound's; and the longest silence in the stretch (after the first sound, after a Play;
// none after a pause, which is meant to be silent). Besides: drop-outs, every silence of 2 ms or
// more in steady play away from the joins.
//
// Counters: `rounds` (joins measured), `ratio_median` and `ratio_max` (above about 3 a click is
// heard), `silence_max_ms` (the longest silence at a join), `silent_rounds` (joins with a silence
// of 2 ms or more), `over_period` (joins with a silence longer than one device period),
// `dropouts`, `dropout_max_ms` and `dropout_after_ms` (drop-outs in steady play, the longest, and
// the median time from the join before them), `ref_step` (the reference step), `period_ms` (the
// device's period) and `load` (the load average at the end of the row). The seek storm counts,
// over the whole storm, the silences of 2 ms or more (`silences`), those longer than one device
// period, the longest, and the share of the storm that was silent (`silent_pct`).
//
// Wall clock and a real sound server: run alone, on a calm machine.

#include "bench/Interleaved.h"
#include "bench/sound/SinkMonitor.h"
#include "engine/AudioEngine.h"
#include "engine/AudioOutput.h"
#include "tests/support/TestFiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>
#include <vector>

namespace orvanthe
{
namespace
{

using bench::median;
using bench::SinkMonitor;
using bench::SinkRecording;
using bench::waitOnMessageLoop;
using Clock = SinkMonitor::Clock;

constexpr double sourceRate = 44100.0;
constexpr double trackSeconds = 60.0;
constexpr double toneHz = 440.0;
constexpr float toneLevel = 0.1f; // -20 dBFS

// A loop set by hand is never a whole number of the tone's periods long: this one is 1.5 s and half
// a period, its ends an eighth of a period before the tone's rising zero crossing, so that the
// wrap joins the tone at +0.71 of its amplitude to the tone at -0.71.
constexpr double loopA = 20.0 - 0.125 / toneHz;
constexpr double loopB = loopA + 1.5 + 0.5 / toneHz;

// A chord of four notes (D4, F#4, A4, C#5) whose level swells and ebbs over 4 s, loudest in the
// loop's middle. Where its notes cancel it is quieter than -40 dB for at most 1.2 ms in the loop.
constexpr std::array<double, 4> chordHz { 293.66, 369.99, 440.0, 554.37 };
constexpr float chordNoteLevel = 0.06f;
constexpr double swellSeconds = 4.0;

// Where a join is looked for: the sink plays it within this of the bench's call, given the device's
// buffer and the server's; the stretch starts a little before the call, for a wrap noted at a
// tick after the engine had passed it and for the blur of the fragments' arrival times.
constexpr double joinBefore = 0.05, joinAfter = 0.3;
// The player reads the engine's position this often while playing; a loop's wrap is noted at the
// first reading after it.
constexpr auto tickInterval = std::chrono::milliseconds (16);
// Steady play after the first sound before the first join.
constexpr double settleSeconds = 0.5;
// A silence this long in steady play is a drop-out.
constexpr double dropoutSeconds = 0.002;
// A hole of one device period measures up to a tenth of a millisecond longer through the server's
// resampling: a silence is longer than a period once it is longer by this.
constexpr double overPeriodBlur = 0.001;

enum class Signal
{
    tone,
    chord
};

float sample (Signal signal, double t)
{
    if (signal == Signal::tone)
        return toneLevel * (float) std::sin (2.0 * M_PI * toneHz * t);
    const double swell = 0.7 + 0.3 * std::cos (2.0 * M_PI * (t - 0.5 * (loopA + loopB)) / swellSeconds);
    double sum = 0.0;
    for (const auto hz : chordHz)
        sum += std::sin (2.0 * M_PI * hz * t);
    return chordNoteLevel * (float) (swell * sum);
}

/** How a join joins. */
enum class Kind
{
    continuing, // the sound goes on: a wrap, a seek, a change of speed or transposition
    starting, // a Play
    stopping // a pause
};

struct Join
{
    Clock::time_point at;
    Kind kind = Kind::continuing;
    int setting = 0; // which of the row's settings plays after it
    bool counted = true; // the row's first Play is not a round
};

/** Every row's first two arguments: the speed in percent and the transposition in cents. */
double speedOf (const benchmark::State& state)
{
    return (double) state.range (0) / 100.0;
}

double centsOf (const benchmark::State& state)
{
    return (double) state.range (1);
}

/** One row: a track of the signal, an engine that plays it at the row's speed and transposition,
    and the joins the row makes while the monitor records the sink. */
class JoinRow
{
public:
    explicit JoinRow (benchmark::State& rowState, Signal signal = Signal::tone)
        : state (rowState)
        , monitor (SinkMonitor::shared())
    {
        if (monitor.failure().isNotEmpty())
        {
            state.SkipWithError (monitor.failure().toRawUTF8());
            return;
        }
        test::writeWav (track, sourceRate, 2, (juce::int64) (trackSeconds * sourceRate),
            [signal] (int, juce::int64 frame) { return sample (signal, (double) frame / sourceRate); });
        if (! engine.load (track, 0.0))
        {
            state.SkipWithError ("the engine could not load the track");
            return;
        }
        engine.setSpeed (speedOf (state));
        engine.setPitchCents (centsOf (state));
        ready = true;
    }

    ~JoinRow() { engine.pause(); }

    JoinRow (const JoinRow&) = delete;
    JoinRow& operator= (const JoinRow&) = delete;

    bool isReady() const { return ready; }

    /** Starts recording and plays from `from`; the first sound is no round. The first joins come once the
        sink has played the first sound for a while: until a stream plays into it, the null sink
        renders ahead of time, so a first Play of the run is heard late. */
    void start (double from, double recordSeconds)
    {
        engine.seekTo (from);
        monitor.startRecording (recordSeconds + 3.0);
        monitor.arm();
        engine.play();
        note (Kind::starting, 0, false);
        if (auto* device = AudioOutput::shared().deviceManager.getCurrentAudioDevice())
            periodSeconds = device->getCurrentBufferSizeSamples() / device->getCurrentSampleRate();
        waitOnMessageLoop ([this] { return monitor.heard() != Clock::time_point {}; }, 3000);
        wait (settleSeconds);
    }

    void note (Kind kind, int setting = 0, bool counted = true)
    {
        joins.push_back ({ Clock::now(), kind, setting, counted });
    }

    /** Runs the message loop for `seconds`, reading the position at every tick. */
    void wait (double seconds)
    {
        tick (seconds, [] (double) { return false; });
    }

    /** Plays on until `wraps` wraps of the loop, noting each at the tick that finds the position
        gone back. Gives up after half as long again as they take. */
    void noteWraps (int wraps, double speed)
    {
        double last = engine.position();
        int seen = 0;
        tick (1.5 * (wraps + 1) * (loopB - loopA) / speed,
            [&] (double position)
            {
                if (position < last - 0.5 * (loopB - loopA))
                {
                    note (Kind::continuing);
                    ++seen;
                }
                last = position;
                return seen == wraps;
            });
    }

    /** Stops, measures the joins of the `measured` kind and sets the row's counters. */
    void finish (Kind measured)
    {
        wait (joinAfter + 0.1);
        const auto end = Clock::now();
        engine.pause();
        const auto sound = monitor.stopRecording();
        const auto stretchOf = [&] (const Join& join)
        {
            const auto at = sound.frameAt (join.at);
            return std::pair { at - frames (sound, joinBefore), at + frames (sound, joinAfter) };
        };

        // Steady play between the joins: the largest step of each stretch, by setting, and the
        // drop-outs with their time after the join before them.
        std::vector<std::vector<double>> steadySteps;
        std::vector<double> dropouts, dropoutDelays;
        for (size_t i = 0; i < joins.size(); ++i)
        {
            if (joins[i].kind == Kind::stopping)
                continue;
            const auto [joinFrom, joinTo] = stretchOf (joins[i]);
            // After a Play, steady play begins once the sound has.
            const auto from = joins[i].kind == Kind::starting
                ? sound.firstLoud (std::max<juce::int64> (0, joinFrom), sound.frames()) + frames (sound, joinAfter)
                : joinTo;
            const auto to = i + 1 < joins.size() ? stretchOf (joins[i + 1]).first
                                                 : sound.frameAt (end) - frames (sound, joinBefore);
            if (to - from < frames (sound, 0.1))
                continue;
            steadySteps.resize (std::max (steadySteps.size(), (size_t) joins[i].setting + 1));
            steadySteps[(size_t) joins[i].setting].push_back (sound.largestStep (from, to).size);
            for (const auto& silence : sound.silences (from, to))
                if (silence.from >= from && silence.frames >= frames (sound, dropoutSeconds))
                {
                    dropouts.push_back (sound.secondsOf (silence.frames));
                    dropoutDelays.push_back (sound.secondsOf (silence.from - sound.frameAt (joins[i].at)));
                }
        }
        double reference = 0.0;
        for (const auto& steps : steadySteps)
            reference = std::max (reference, median (steps));

        std::vector<double> ratios, silences;
        for (const auto& join : joins)
        {
            if (! join.counted || join.kind != measured)
                continue;
            const auto [from, to] = stretchOf (join);
            ratios.push_back (sound.largestStep (from, to).size / reference);
            if (measured == Kind::stopping)
                continue;
            double longest = 0.0;
            for (const auto& silence :
                sound.silences (measured == Kind::starting ? sound.firstLoud (from, to) : from, to))
                longest = std::max (longest, sound.secondsOf (silence.frames));
            silences.push_back (longest);
        }

        state.counters["rounds"] = (double) ratios.size();
        state.counters["ratio_median"] = median (ratios);
        state.counters["ratio_max"] = largest (ratios);
        if (measured != Kind::stopping)
        {
            state.counters["silence_max_ms"] = 1000.0 * largest (silences);
            state.counters["silent_rounds"] = countAbove (silences, dropoutSeconds);
            state.counters["over_period"] = countAbove (silences, periodSeconds + overPeriodBlur);
        }
        state.counters["dropouts"] = (double) dropouts.size();
        state.counters["dropout_max_ms"] = 1000.0 * largest (dropouts);
        state.counters["dropout_after_ms"] = 1000.0 * median (dropoutDelays);
        state.counters["ref_step"] = reference;
        state.counters["period_ms"] = 1000.0 * periodSeconds;
        state.counters["load"] = bench::loadAverage();
    }

    /** Stops and counts the silences of 2 ms or more from the first counted join to `joinAfter`
        after the last. */
    void finishStorm()
    {
        wait (joinAfter + 0.1);
        engine.pause();
        const auto sound = monitor.stopRecording();
        const auto first = std::find_if (joins.begin(), joins.end(), [] (const Join& j) { return j.counted; });
        if (first == joins.end())
            return;
        const auto from = sound.frameAt (first->at);
        const auto to = sound.frameAt (joins.back().at) + frames (sound, joinAfter);
        std::vector<double> silences;
        for (const auto& silence : sound.silences (from, to))
            if (silence.frames >= frames (sound, dropoutSeconds))
                silences.push_back (sound.secondsOf (silence.frames));

        state.counters["rounds"] = (double) std::distance (first, joins.end());
        state.counters["silences"] = (double) silences.size();
        state.counters["over_period"] = countAbove (silences, periodSeconds + overPeriodBlur);
        state.counters["silence_max_ms"] = 1000.0 * largest (silences);
        state.counters["silent_pct"]
            = 100.0 * std::accumulate (silences.begin(), silences.end(), 0.0) / sound.secondsOf (to - from);
        state.counters["period_ms"] = 1000.0 * periodSeconds;
        state.counters["load"] = bench::loadAverage();
    }

private:
    benchmark::State& state;
    SinkMonitor& monitor;
    test::TempFolder folder;
    juce::File track = folder / "sound.wav";

public:
    AudioEngine engine;

private:
    bool ready = false;
    double periodSeconds = 0.0;
    std::vector<Join> joins;

    /** Runs the message loop for `seconds` or until `done`, reading the position every 16 ms as
        the player's tick does while playing: the reading holds the engine's lock, which the
        device's callback only tries. */
    void tick (double seconds, const std::function<bool (double position)>& done)
    {
        const auto now = Clock::now();
        const auto until = now + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
        for (auto next = now; Clock::now() < until; juce::MessageManager::getInstance()->runDispatchLoopUntil (1))
            if (Clock::now() >= next)
            {
                next += tickInterval;
                if (done (engine.position()))
                    return;
            }
    }

    static juce::int64 frames (const SinkRecording& sound, double seconds)
    {
        return (juce::int64) std::lround (seconds * sound.sampleRate());
    }

    static double largest (const std::vector<double>& values)
    {
        return values.empty() ? 0.0 : *std::max_element (values.begin(), values.end());
    }

    static double countAbove (const std::vector<double>& values, double limit)
    {
        return (double) std::count_if (values.begin(), values.end(), [limit] (double v) { return v >= limit; });
    }
};

/** Arguments: speed in percent, transposition in cents, wraps. */
void JoinLoopWrap (benchmark::State& state, Signal signal)
{
    for (auto _ : state)
    {
        JoinRow row (state, signal);
        if (! row.isReady())
            return;
        row.engine.setLoop (loopA, loopB, true);
        const int wraps = (int) state.range (2);
        row.start (loopA, (wraps + 1) * (loopB - loopA) / speedOf (state));
        row.noteWraps (wraps, speedOf (state));
        row.finish (Kind::continuing);
    }
}

/** The next target of a seek: far enough from the last that the sound is another, inside the
    track. */
double nextTarget (double position)
{
    return position > trackSeconds - 10.0 ? 5.0 : position + 1.37;
}

constexpr int seekRounds = 30;
constexpr double seekEvery = 1.0;

/** Arguments: speed in percent, transposition in cents. */
void JoinSeek (benchmark::State& state)
{
    for (auto _ : state)
    {
        JoinRow row (state);
        if (! row.isReady())
            return;
        double target = 5.0;
        row.start (target, seekRounds * seekEvery + 1.0);
        for (int round = 0; round < seekRounds; ++round)
        {
            row.wait (seekEvery);
            target = nextTarget (target);
            row.engine.seekTo (target);
            row.note (Kind::continuing);
        }
        row.finish (Kind::continuing);
    }
}

constexpr int pauseRounds = 20;
constexpr double playingFor = 0.5, pausedFor = 0.35;

/** Arguments: speed in percent, transposition in cents. Pauses and plays again; `measured`
    says which of the two joins the row measures. */
void JoinPausePlay (benchmark::State& state, Kind measured)
{
    for (auto _ : state)
    {
        JoinRow row (state);
        if (! row.isReady())
            return;
        row.start (5.0, pauseRounds * (playingFor + pausedFor) + 1.0);
        for (int round = 0; round < pauseRounds; ++round)
        {
            row.wait (playingFor);
            row.engine.pause();
            row.note (Kind::stopping);
            row.wait (pausedFor);
            row.engine.play();
            row.note (Kind::starting);
        }
        row.wait (playingFor);
        row.finish (measured);
    }
}

constexpr int changeRounds = 20;
constexpr double changeEvery = 0.6;

/** Arguments: speed in percent, transposition in cents, the other speed in percent or the other
    transposition in cents. Changes between the two while playing. */
void JoinChange (benchmark::State& state, bool ofSpeed)
{
    for (auto _ : state)
    {
        JoinRow row (state);
        if (! row.isReady())
            return;
        row.start (5.0, changeRounds * changeEvery + 1.0);
        const auto set = [&] (int setting)
        {
            if (ofSpeed)
                row.engine.setSpeed (setting == 0 ? speedOf (state) : (double) state.range (2) / 100.0);
            else
                row.engine.setPitchCents (setting == 0 ? centsOf (state) : (double) state.range (2));
            row.note (Kind::continuing, setting);
        };
        for (int round = 0; round < changeRounds; ++round)
        {
            row.wait (changeEvery);
            set ((round + 1) % 2);
        }
        row.finish (Kind::continuing);
    }
}

constexpr double stormSeconds = 10.0, stormEvery = 0.03;

/** Arguments: speed in percent, transposition in cents. Seeks one second on every 30 ms, as a held
    arrow key does. */
void JoinSeekStorm (benchmark::State& state)
{
    for (auto _ : state)
    {
        JoinRow row (state);
        if (! row.isReady())
            return;
        double target = 5.0;
        row.start (target, stormSeconds + 2.0);
        const auto until
            = Clock::now() + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (stormSeconds));
        while (Clock::now() < until)
        {
            target = target > trackSeconds - 5.0 ? 5.0 : target + 1.0;
            row.engine.seekTo (target);
            row.note (Kind::continuing);
            row.wait (stormEvery);
        }
        row.finishStorm();
    }
}

void rows (benchmark::internal::Benchmark* bench)
{
    bench->UseRealTime()->Unit (benchmark::kSecond)->Iterations (1);
}

BENCHMARK_CAPTURE (JoinLoopWrap, tone, Signal::tone)
    ->ArgNames ({ "speed%", "cents", "wraps" })
    ->Args ({ 100, 0, 15 })
    ->Args ({ 75, 300, 15 })
    ->Apply (rows);
BENCHMARK_CAPTURE (JoinLoopWrap, chord, Signal::chord)
    ->ArgNames ({ "speed%", "cents", "wraps" })
    ->Args ({ 100, 0, 15 })
    ->Args ({ 75, 300, 15 })
    ->Apply (rows);
BENCHMARK (JoinSeek)
    ->ArgNames ({ "speed%", "cents" })
    ->Args ({ 100, 0 })
    ->Args ({ 75, 300 })
    ->Args ({ 150, 0 })
    ->Apply (rows);
BENCHMARK_CAPTURE (JoinPausePlay, pause, Kind::stopping)
    ->ArgNames ({ "speed%", "cents" })
    ->Args ({ 100, 0 })
    ->Args ({ 75, 300 })
    ->Apply (rows);
BENCHMARK_CAPTURE (JoinPausePlay, play, Kind::starting)
    ->ArgNames ({ "speed%", "cents" })
    ->Args ({ 100, 0 })
    ->Args ({ 75, 300 })
    ->Apply (rows);
BENCHMARK_CAPTURE (JoinChange, speed, true)
    ->ArgNames ({ "speed%", "cents", "other" })
    ->Args ({ 100, 0, 75 })
    ->Args ({ 75, 300, 50 })
    ->Apply (rows);
BENCHMARK_CAPTURE (JoinChange, pitch, false)
    ->ArgNames ({ "speed%", "cents", "other" })
    ->Args ({ 100, 0, 100 })
    ->Args ({ 75, 300, 400 })
    ->Apply (rows);
// A minute of the chord's loop.
BENCHMARK_CAPTURE (JoinLoopWrap, soak, Signal::chord)
    ->ArgNames ({ "speed%", "cents", "wraps" })
    ->Args ({ 100, 0, 40 })
    ->Apply (rows);
BENCHMARK (JoinSeekStorm)->ArgNames ({ "speed%", "cents" })->Args ({ 75, 0 })->Args ({ 150, 0 })->Apply (rows);

} // namespace
} // namespace orvanthe
