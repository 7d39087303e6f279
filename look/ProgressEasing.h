#pragma once

namespace orvanthe
{

/** A progress rail's motion between the real progress reports: the rail closes on the real
    value, creeps on while it stalls, jumps back when it falls, and runs out once it is complete.
    Pure. */
struct ProgressEasing
{
    double shown = 0.0;
    double peak = 0.0; // the highest real progress since the last fall
    double drawn = -1.0; // what the rail shows; negative: no rail

    /** One 33 ms tick towards the real progress p; a negative p (no fraction yet) hides the rail
        and moves nothing. */
    ProgressEasing next (double p) const;
};

} // namespace orvanthe
