#pragma once

#include "engine/PitchHeatmap.h"
#include "model/EQSettings.h"

#include <juce_core/juce_core.h>

namespace orvanthe
{

/** The short-time spectrum analysis behind the pitch heat map. */
namespace PitchAnalyzer
{
/** Weighs MIDI notes 33 to 96 over the passage [start, end) seconds of the file, as heard
    through `eq`: every note is credited with the spectrum's peaks at its fundamental and
    next four harmonics, and damped when its fundamental is weak against them (so the
    octaves below a played note stay quiet). Opens its own reader and shares nothing
    but the format manager, so any thread may call it; blocking, meant for a worker.
    Always returns a map with the requested start and end; it is empty for an
    unreadable file, a passage of 1024 frames or fewer, or silence. [[ any_thread ]] */
PitchHeatmap analyze (const juce::File& file, double start, double end, const EQSettings& eq);
} // namespace PitchAnalyzer

} // namespace orvanthe
