#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace orvanthe
{

/** The one process-wide registry of audio formats through which every file is decoded.
    Filled exactly once on first use, from any thread; only read afterwards. [[ any_thread ]] */
juce::AudioFormatManager& sharedFormatManager();

/** What a media file must keep to within to be read at all. A header may claim anything; these
    keep one damaged file from asking for more memory or time than real sound could need. */
namespace MediaLimits
{
inline constexpr unsigned int maxChannels = 32;
inline constexpr double minSampleRate = 1000.0;
inline constexpr double maxSampleRate = 768000.0;
/** No codec packs more frames than this into one byte of a file (silent FLAC at its largest
    block size comes near 3300). */
inline constexpr juce::int64 maxFramesPerByte = 4096;

/** True when a sample rate and a channel count are within these limits. */
inline bool admitsFormat (double sampleRate, juce::int64 channels)
{
    return sampleRate >= minSampleRate && sampleRate <= maxSampleRate && channels >= 1 && channels <= maxChannels;
}
} // namespace MediaLimits

/** Opens `file` through the shared format manager and checks what its reader claims: a sample
    rate, a channel count and a length of at least one frame within MediaLimits, the length no
    more than the file's size can hold. Nothing when it cannot be read or a claim is out of
    bounds. Every reader of media goes through here. [[ any_thread ]] */
std::unique_ptr<juce::AudioFormatReader> openMediaReader (const juce::File& file);

} // namespace orvanthe
