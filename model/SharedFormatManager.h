#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace orvanthe
{

/** The one process-wide registry of audio formats through which every file is decoded.
    Filled exactly once on first use, from any thread; only read afterwards. [[ any_thread ]] */
juce::AudioFormatManager& sharedFormatManager();

} // namespace orvanthe
