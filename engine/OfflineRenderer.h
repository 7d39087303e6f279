#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace orvanthe
{

/** Copies a passage of a media file, exactly as decoded (the source's rate and channels, no
    speed, pitch, blend or EQ), into a 24-bit WAV file. Blocks, so it runs on a worker.
    [[ any_thread ]] */
namespace OfflineRenderer
{

/** Frames [start × rate, end × rate) of `source`, each end truncated and clamped to the file,
    written over `destination` (a file the caller has reserved, so it is overwritten in place,
    never deleted). `keepGoing`, when given, is asked between blocks; a false answer ends the
    copy with an error. Returns "" on success, else a sentence for the user. */
juce::String renderRange (const juce::File& source, const juce::File& destination, double start, double end,
                          const std::function<bool()>& keepGoing = {});

/** Frames copied per block, through one reused buffer. */
inline constexpr int blockFrames = 32768;

} // namespace OfflineRenderer

} // namespace orvanthe
