#pragma once

#include <juce_core/juce_core.h>

namespace orvanthe
{

/** Claims a new, empty file in `folder` by exclusive creation: name + extension, or when that
    is taken the first free one of name + "_2", "_3" ... + extension. Whoever gets the file owns
    the name, so two writers started together never share a destination and nothing already
    there is replaced. No file when the folder is missing or nothing could be created.
    [[ any_thread ]] */
juce::File createFreshFile (const juce::File& folder, const juce::String& name, const juce::String& extension);

} // namespace orvanthe
