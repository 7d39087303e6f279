#pragma once

#include "model/ItemGroup.h"
#include "model/Track.h"

#include <optional>

namespace orvanthe
{

/** One row of the library list, built by PlayerModel::sidebarRows. The member a row does not
    use is default-built. */
struct SidebarRowItem
{
    enum class Kind : int
    {
        GroupHeader = 0,
        Track = 1
    };

    Kind kind = Kind::Track;
    ItemGroup group;                    // header rows
    orvanthe::Track track;              // track rows
    std::optional<juce::Uuid> groupId;  // a track row listed under that group's header
};

} // namespace orvanthe
