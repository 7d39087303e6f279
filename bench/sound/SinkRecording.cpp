/*
 * Stores interleaved stereo sound as it arrives and answers questions about it by frame number.
 * `append` keeps the samples, each fragment's arrival time and the runs of silence in step, so
 * `silences` needs no new scan of the samples. `frameAt` converts a clock time to a frame, which
 * can then bound the ranges the other queries take.
 */
#include "bench/sound/SinkRecording.h"

#include <algorithm>
#include <cmath>

namespace orvanthe::bench
{

void SinkRecording::reserve (double seconds)
{
    samples.reserve ((size_t) (2.0 * seconds * rate));
    arrivals.reserve ((size_t) (seconds * 1000.0));
}

void SinkRecording::append (const float* interleaved, int count, Clock::time_point arrived)
{
    const auto first = frames();
    samples.insert (samples.end(), interleaved, interleaved + 2 * count);
    arrivals.emplace_back (first + count, arrived);

    for (int i = 0; i < count; ++i)
    {
        const bool silent = std::abs (interleaved[2 * i]) < loud && std::abs (interleaved[2 * i + 1]) < loud;
        // `quietOpen` outlives the call, so a silence that crosses from one fragment into the next
        // stays one run.
        if (silent && quietOpen)
            ++quiet.back().frames;
        else if (silent)
            quiet.push_back ({ first + i, 1 });
        quietOpen = silent;
    }
}

juce::int64 SinkRecording::frameAt (Clock::time_point time) const
{
    if (arrivals.empty())
        return 0;
    // When frame 0 was played, as the earliest of the fragments that arrived within a second of
    // `time` tell: the sink's clock may drift from this one over a long recording.
    const auto near = std::chrono::duration_cast<Clock::duration> (std::chrono::seconds (1));
    auto first = std::lower_bound (arrivals.begin(), arrivals.end(), time - near,
        [] (const auto& arrival, Clock::time_point t) { return arrival.second < t; });
    if (first == arrivals.end())
        first = std::prev (first);
    // Each arrival less its frames' duration gives a start time, and lateness only moves it later.
    // If 96 frames are in by 2 ms and 192 by 9 ms, the starts are 0 and 5 ms; the least, 0, puts a
    // time of 3.1 ms at frame 148.
    auto start = Clock::time_point::max();
    for (auto fragment = first; fragment != arrivals.end() && fragment->second <= time + near; ++fragment)
        start = std::min (start,
            fragment->second
                - std::chrono::duration_cast<Clock::duration> (
                    std::chrono::duration<double> ((double) fragment->first / rate)));
    // No fragment arrived within a second of `time`: the next one after it, or else the last, has
    // to do.
    if (start == Clock::time_point::max())
        start = first->second
            - std::chrono::duration_cast<Clock::duration> (
                std::chrono::duration<double> ((double) first->first / rate));
    // Rounding down, not towards zero, keeps a time just before the recording at frame -1 instead
    // of 0.
    return (juce::int64) std::floor (std::chrono::duration<double> (time - start).count() * rate);
}

SinkRecording::Step SinkRecording::largestStep (juce::int64 from, juce::int64 to) const
{
    Step largest;
    // Starts at 1 because each frame is compared with the one before it; for a later `from`, that
    // is the frame just outside the range. Of equal steps the earliest is kept.
    for (auto i = std::max<juce::int64> (1, from); i < std::min (to, frames()); ++i)
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto step = std::abs (samples[(size_t) (2 * i + channel)] - samples[(size_t) (2 * i - 2 + channel)]);
            if (step > largest.size)
                largest = { step, i };
        }
    return largest;
}

juce::int64 SinkRecording::firstLoud (juce::int64 from, juce::int64 to) const
{
    for (auto i = std::max<juce::int64> (0, from); i < std::min (to, frames()); ++i)
        if (std::abs (samples[(size_t) (2 * i)]) >= loud || std::abs (samples[(size_t) (2 * i + 1)]) >= loud)
            return i;
    return to;
}

// The runs are in order and do not overlap, so their ends ascend and can be searched by halves. A
// run of 50 frames from 100 ends at 150: it is found for `from` 149, but not for 150.
std::vector<SinkRecording::Silence> SinkRecording::silences (juce::int64 from, juce::int64 to) const
{
    // The first run that ends after `from`.
    auto run = std::lower_bound (quiet.begin(), quiet.end(), from,
        [] (const Silence& s, juce::int64 frame) { return s.from + s.frames <= frame; });
    std::vector<Silence> found;
    for (; run != quiet.end() && run->from < to; ++run)
        found.push_back (*run);
    return found;
}

} // namespace orvanthe::bench
