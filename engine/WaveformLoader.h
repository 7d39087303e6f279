#pragma once

#include "engine/WaveformPeaks.h"

#include <juce_core/juce_core.h>
#include <optional>

namespace orvanthe
{

/** Reading a track's peaks from its cache file, or computing them and writing the cache.

    The cache file, little-endian: "KPLT", int32 version 2, int32 bin count, then the
    minima and the maxima as float32, bin 0 first; 32780 bytes for a full file. Only such a
    full file is ever accepted.

    Neither function touches shared state beyond the files it is given, so any thread may
    call them. [[ any_thread ]] */
namespace WaveformLoader
{
struct Result
{
    WaveformPeaks peaks;
};

/** The peaks in a cache file, or nothing when it is missing, unreadable or not exactly
    a version-2 file of 4096 bins. */
std::optional<WaveformPeaks> readCache (const juce::File& file);

/** The cached peaks when valid; otherwise decodes the whole media file and caches the
    result. Nothing only when openMediaReader refuses the media (unreadable, no frames,
    claims beyond the file). A computation during which a
    read failed is returned but not cached, so a complete one is tried next time.
    Blocking; meant for a worker. */
std::optional<Result> load (const juce::File& media, const juce::File& cacheFile);
} // namespace WaveformLoader

} // namespace orvanthe
