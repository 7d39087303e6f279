#pragma once

namespace orvanthe
{

/** The playback speeds, as factors of the original: what the engine plays, the player keeps and
    the speed control offers. */
struct SpeedRange
{
    static constexpr double slowest = 0.25;
    static constexpr double fastest = 2.0;
};

} // namespace orvanthe
