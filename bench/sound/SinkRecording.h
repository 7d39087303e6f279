#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <vector>

namespace orvanthe::bench
{

/** What the sink played over a stretch of time, sample by sample, as `SinkMonitor` recorded it:
    both channels, and when each fragment reached this process.

    The sink plays at a steady rate, and a fragment reaches this process at the earliest when its
    last frame was played, later when the reader was held up. So the frame played at a given time
    is counted from the fragment near that time that arrived soonest after its frames (the lower
    envelope of the arrivals within a second), which a late fragment cannot move. An idle null sink
    renders up to its latency ahead, which the sink's first stream lowers: until then fragments
    arrive early, and the times of that stretch are not to be trusted.

    Threads: built by the monitor's reading thread, read by the bench's once handed over. */
class SinkRecording
{
public:
    using Clock = std::chrono::steady_clock;

    /** A run of frames in which every sample of both channels is below -40 dB. */
    struct Silence
    {
        juce::int64 from = 0;
        juce::int64 frames = 0;
    };

    static constexpr float loud = 0.01f; // -40 dB

    explicit SinkRecording (int sampleRate = 48000)
        : rate (sampleRate)
    {
    }

    void reserve (double seconds);
    /** Adds a fragment of interleaved stereo frames that arrived at `arrived`. */
    void append (const float* interleaved, int frames, Clock::time_point arrived);

    int sampleRate() const { return rate; }
    juce::int64 frames() const { return (juce::int64) (samples.size() / 2); }
    double secondsOf (juce::int64 frameCount) const { return (double) frameCount / rate; }

    /** The frame the sink played at `time`, which may lie outside the recording. */
    juce::int64 frameAt (Clock::time_point time) const;

    /** The largest |x[i] - x[i-1]| of either channel over frames [from, to), and where it is. */
    struct Step
    {
        float size = 0.0f;
        juce::int64 at = 0;
    };
    Step largestStep (juce::int64 from, juce::int64 to) const;

    /** The first frame in [from, to) with a sample of -40 dB or more, or `to`. */
    juce::int64 firstLoud (juce::int64 from, juce::int64 to) const;

    /** Every run of silence that overlaps [from, to), each whole. */
    std::vector<Silence> silences (juce::int64 from, juce::int64 to) const;

private:
    int rate;
    std::vector<float> samples;
    // For each fragment: the frame after its last, and when it arrived.
    std::vector<std::pair<juce::int64, Clock::time_point>> arrivals;
    // Every run of silence so far, in order; the last may still be growing.
    std::vector<Silence> quiet;
    bool quietOpen = false;
};

} // namespace orvanthe::bench
