#pragma once

#include "model/ItemGroup.h"
#include "model/Track.h"

#include <optional>

namespace orvanthe
{

/** One row of the library list, built by PlayerModel::sidebarRows. The member a row does not
    use is default-built with the null id. */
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

/** Field by field, so the library list rebuilds only on change. */
inline bool operator== (const SidebarRowItem& x, const SidebarRowItem& y)
{
    return x.kind == y.kind && x.group == y.group && x.track == y.track && x.groupId == y.groupId;
}

inline bool operator!= (const SidebarRowItem& x, const SidebarRowItem& y) { return ! (x == y); }

} // namespace orvanthe
