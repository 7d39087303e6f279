/*
 * Limits requested sound values to the ranges the player accepts. Fractional values pass through
 * limited, which rejects NaN and infinity before clamping; whole numbers need only a clamp.
 * Callers get an empty optional to ignore, while withBand falls back to the band's old values.
 */
#include "player/SoundLimits.h"

#include "engine/SpeedRange.h"

#include <algorithm>
#include <cmath>

namespace orvanthe
{
namespace
{

std::optional<double> limited (double value, double low, double high)
{
    if (! std::isfinite (value))
        return std::nullopt;
    return value < low ? low : std::min (value, high);
}

double limitedOr (double value, double low, double high, double fallback)
{
    return limited (value, low, high).value_or (fallback);
}

} // namespace

namespace SoundLimits
{

std::optional<double> speed (double requested)
{
    return limited (requested, SpeedRange::slowest, SpeedRange::fastest);
}

// From 1.02 one step up gives round(20.4) + 1 = 21, and 21 / 20 = 1.05.
std::optional<double> bumpedSpeed (double current, int steps)
{
    // Whole twentieths keep the result an exact multiple of 0.05.
    return speed ((std::round (current * 20.0) + steps) / 20.0);
}

int semitones (int requested)
{
    return std::clamp (requested, -12, 12);
}

int cents (int requested)
{
    return std::clamp (requested, -100, 100);
}

double pitchCents (int semitoneCount, int centCount)
{
    // Values already limited by semitones and cents reach at most 1300 either way, so this bound
    // matters only for other input.
    return std::clamp (semitoneCount * 100.0 + centCount, -2400.0, 2400.0);
}

std::optional<double> channelBlend (double requested)
{
    const auto blend = limited (requested, -1.0, 1.0);
    // A blend of 0.05 becomes exactly 0, while 0.08 is kept.
    if (blend && std::abs (*blend) < 0.08)
        return 0.0;
    return blend;
}

std::optional<double> volume (double requested)
{
    return limited (requested, 0.0, 1.0);
}

EQSettings withBand (const EQSettings& settings, const EQBand& band)
{
    auto result = settings;
    const auto it
        = std::find_if (result.bands.begin(), result.bands.end(), [&] (const EQBand& b) { return b.id == band.id; });
    if (it != result.bands.end())
    {
        it->kind = band.kind;
        // Each field is judged alone: a gain of 25 becomes 18, and a NaN gain keeps the old one
        // while the other fields still change.
        it->frequency = limitedOr (band.frequency, 20.0, 20000.0, it->frequency);
        it->gain = limitedOr (band.gain, -18.0, 18.0, it->gain);
        it->q = limitedOr (band.q, 0.3, 8.0, it->q);
    }
    return result;
}

} // namespace SoundLimits
} // namespace orvanthe
