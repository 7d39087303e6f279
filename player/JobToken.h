#pragma once

#include <atomic>

namespace orvanthe
{

/** What a background job of the player model may read while it runs: whether the model still
    exists and the generation numbers of the kinds of work. The model holds it by shared
    pointer and each job captures a copy of that pointer, so a job never reads the model itself.

    Threads: the message thread writes every member (the model clears `alive` first thing in its
    destructor, then waits for running jobs); workers only read. */
struct JobToken
{
    std::atomic<bool> alive { true };
    std::atomic<int> peaksGeneration { 0 };
    std::atomic<int> pyramidGeneration { 0 };
    std::atomic<int> heatmapGeneration { 0 };
    std::atomic<int> importGeneration { 0 };
};

} // namespace orvanthe
