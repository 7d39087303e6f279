#include "model/SharedFormatManager.h"

#include "model/FFmpegAudioFormat.h"

#include <mutex>

namespace orvanthe
{

juce::AudioFormatManager& sharedFormatManager()
{
    static juce::AudioFormatManager manager;
    static std::once_flag once;
    std::call_once (once, [] {
        // Every format through FFmpeg: JUCE's WAV, AIFF and FLAC readers trust their headers
        // (loop counts, chunk sizes, channel counts) and fail on damaged files.
        manager.registerFormat (std::make_unique<FFmpegAudioFormat>().release(), true);
    });
    return manager;
}

std::unique_ptr<juce::AudioFormatReader> openMediaReader (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (sharedFormatManager().createReaderFor (file));
    if (reader == nullptr)
        return nullptr;

    const auto length = reader->lengthInSamples;
    const auto sound = MediaLimits::admitsFormat (reader->sampleRate, reader->numChannels) && length >= 1
        && length / MediaLimits::maxFramesPerByte < file.getSize();
    return sound ? std::move (reader) : nullptr;
}

} // namespace orvanthe
