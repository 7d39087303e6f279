#pragma once

#include <juce_core/juce_core.h>
#include <optional>

namespace orvanthe
{

/** One file accepted for import, waiting in the naming sheet. */
struct StagedImport
{
    juce::Uuid id;
    juce::File source;   // the audio file to copy into the library
    juce::File video;    // the video that goes with it, or none
    juce::String title;
    juce::String soloist;
    juce::String instrument; // always empty from staging
    double duration = 0.0;
};

/** What inspection found in a file. An absent tag means none, or an empty one. */
struct AudioFileInfo
{
    double duration = 0.0;
    std::optional<juce::String> title;
    std::optional<juce::String> artist;
};

} // namespace orvanthe
