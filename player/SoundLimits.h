#pragma once

#include "model/EQSettings.h"

#include <optional>

namespace orvanthe
{

/** The ranges of the player's sound controls. Each limit takes what a control or a key sent
    and returns the value to keep, or nothing for a value that is not finite (a NaN would
    pass a plain "below the minimum" test and reach the engine). Pure. */
namespace SoundLimits
{
std::optional<double> speed (double requested);

/** The speed `steps` 5 % steps away, starting from `current` taken to the 5 % grid. */
std::optional<double> bumpedSpeed (double current, int steps);

int semitones (int requested);
int cents (int requested);

/** The engine's transposition: semitones × 100 + cents, within two octaves. */
double pitchCents (int semitones, int cents);

/** Within -1 … 1, and the centre within 0.08 of it, so a small slip stays centred. */
std::optional<double> channelBlend (double requested);

std::optional<double> volume (double requested);

/** `settings` with the first band of `band.id` replaced by `band` within the EQ's limits;
    a field that is not finite keeps the band's old value. No band of that id: unchanged. */
EQSettings withBand (const EQSettings& settings, const EQBand& band);
} // namespace SoundLimits

} // namespace orvanthe
