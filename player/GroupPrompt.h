#pragma once

#include <juce_core/juce_core.h>
#include <optional>

namespace orvanthe
{

/** A pending group-name sheet, for a track group or a note group. */
struct GroupPrompt
{
    std::optional<juce::Uuid> groupId; // none: a new group
    juce::String name;
};

} // namespace orvanthe
