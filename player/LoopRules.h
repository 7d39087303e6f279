#pragma once

#include <optional>

namespace orvanthe
{

/** The arithmetic of the A–B loop, shared by the loop, note and zoom commands. Pure. */
namespace LoopRules
{
/** Seconds; a shorter loop may be stored but is never enabled. */
constexpr double minimumLength = 0.05;

/** Both ends set and at least the minimum apart. */
bool isLoopable (std::optional<double> a, std::optional<double> b);

/** Where pausing returns to for a loop starting at `a`: within [0, duration]. */
double returnPoint (double a, double duration);

/** The loop after moving its end nearer to the playhead by `delta` seconds. */
struct Nudge
{
    bool movedStart = false; // A was nearer (a tie moves A)
    double a = 0.0;
    double b = 0.0;
};

/** The start stays at or after 0 and the minimum before B; the end stays the minimum after A
    and at or before `duration`. Nothing for a delta that is not finite. */
std::optional<Nudge> nudged (double a, double b, double playhead, double delta, double duration);
} // namespace LoopRules

} // namespace orvanthe
