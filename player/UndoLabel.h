#pragma once

#include <juce_core/juce_core.h>

namespace orvanthe
{

/** The label of an undo step about something named: the name in straight double quotes. */
inline juce::String undoLabel (const juce::String& edit, const juce::String& name)
{
    return edit + "\"" + name + "\"";
}

} // namespace orvanthe
