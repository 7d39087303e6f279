#pragma once

// Two sides of a comparison timed in the same run: every iteration runs both, the side that
// goes first alternating, so that load from the rest of the machine falls on both alike.
// Reports each side's median and the ratio of the medians (ours / theirs), and each side's first
// round beside them: the median falls on rounds that reuse what earlier rounds warmed (memory the
// process has touched, caches, a decoder's tables), while a user meets the first.
//
// Work that runs inside this process is best counted in CPU time (cpuSecondsSince): on a shared
// machine the wall clock also counts the time the scheduler gave to other programs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace orvanthe::bench
{

using Clock = std::chrono::steady_clock;

inline double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** CPU time of every thread of this process, user and system. */
inline double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

inline double cpuSecondsSince (double start)
{
    return processCpuSeconds() - start;
}

inline double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

/** `ours` and `theirs` each run one round and return the seconds (or other cost) to count,
    so that each can leave its own set-up out. The iteration time is ours. Counters:
    <oursName>_ms, <theirsName>_ms (medians, in milliseconds) and ratio; <oursName>_first_ms,
    <theirsName>_first_ms and first_ratio for the first round, in which ours runs first. */
template <typename Ours, typename Theirs>
void interleave (benchmark::State& state, const std::string& oursName, Ours&& ours,
                 const std::string& theirsName, Theirs&& theirs)
{
    std::vector<double> oursTimes, theirsTimes;
    bool oursFirst = true;
    for (auto _ : state)
    {
        double oursTime = 0.0;
        if (oursFirst)
        {
            oursTime = ours();
            theirsTimes.push_back (theirs());
        }
        else
        {
            theirsTimes.push_back (theirs());
            oursTime = ours();
        }
        oursTimes.push_back (oursTime);
        state.SetIterationTime (oursTime);
        oursFirst = ! oursFirst;
    }

    if (oursTimes.empty())
        return;

    const auto report
        = [&] (const std::string& suffix, const std::string& ratioName, double oursCost, double theirsCost)
    {
        state.counters[oursName + suffix] = oursCost * 1000.0;
        state.counters[theirsName + suffix] = theirsCost * 1000.0;
        state.counters[ratioName] = theirsCost > 0.0 ? oursCost / theirsCost : 0.0;
    };
    report ("_ms", "ratio", median (oursTimes), median (theirsTimes));
    report ("_first_ms", "first_ratio", oursTimes.front(), theirsTimes.front());
}

} // namespace orvanthe::bench
