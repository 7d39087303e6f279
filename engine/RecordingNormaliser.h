#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace orvanthe
{

/** Peak normalisation of a finished system recording: its loudest sample is brought to about
    −1 dBFS, raising by at most 30 dB. Blocks, so the rewrite runs on a worker. [[ any_thread ]] */
namespace RecordingNormaliser
{

/** The factor for a recording whose largest sample magnitude is `peak`: min(0.891 / peak,
    31.622776). None when there is nothing to raise (silence, or not a number) or when the change
    would be under 0.1 dB. Pure. */
std::optional<float> gainFor (float peak);

/** Measures `file` and, when gainFor gives a factor, rewrites it as 32-bit float WAV multiplied
    by it, through a temporary file beside it that then replaces it. `keepGoing`, when given, is
    asked between blocks. True when the file was rewritten; on any failure the file stays as it
    was and the temporary file is gone. */
bool normalise (const juce::File& file, const std::function<bool()>& keepGoing = {});

inline constexpr int blockFrames = 32768;

} // namespace RecordingNormaliser

} // namespace orvanthe
