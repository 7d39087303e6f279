#pragma once

#include "model/StagedImport.h"

#include <functional>
#include <optional>

namespace orvanthe
{

using FileInspector = std::function<std::optional<AudioFileInfo> (const juce::File&)>;

/** Reads a file's duration through openMediaReader, then its tags.
    No value when it cannot be read, holds no frames or claims more than it can hold. [[ any_thread ]] */
FileInspector defaultInspector();

/** Sets title and artist from the file's tags; leaves them as they are when the file
    has no readable tag. [[ any_thread ]] */
void readTags (const juce::File& file, AudioFileInfo& info);

} // namespace orvanthe
