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
        // WAV (the default), AIFF, FLAC and Ogg Vorbis from JUCE; FFmpeg for every other format.
        manager.registerBasicFormats();
        manager.registerFormat (std::make_unique<FFmpegAudioFormat>().release(), false);
    });
    return manager;
}

} // namespace orvanthe
