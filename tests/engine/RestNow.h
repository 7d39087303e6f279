#pragma once

#include "engine/AudioOutput.h"

namespace orvanthe::test
{

/** Rests `output` now unless a user needs it, whatever its own timer checked before (on the
    timer's clock, so a check of the timer's in between cannot fall in the future). */
inline void restNow (AudioOutput& output)
{
    const auto now = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    output.restIfUnused (now);
    output.restIfUnused (now + AudioOutput::restSeconds);
}

} // namespace orvanthe::test
