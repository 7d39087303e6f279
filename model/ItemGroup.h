#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace orvanthe
{

/** A named, coloured, collapsible list of ids. Serves as a library track group
    (trackIDs hold track ids) and as a track's note group (trackIDs hold note ids). */
struct ItemGroup
{
    juce::Uuid id;                     // new random id
    juce::String name { "Group" };
    int colorLabel = 0;                // 0 none, 1-8 the label colours
    std::vector<juce::Uuid> trackIDs;  // members in display order; unknown ids stay
    bool collapsed = false;
};

inline bool operator== (const ItemGroup& x, const ItemGroup& y)
{
    return x.id == y.id && x.name == y.name && x.colorLabel == y.colorLabel && x.trackIDs == y.trackIDs
           && x.collapsed == y.collapsed;
}

inline bool operator!= (const ItemGroup& x, const ItemGroup& y) { return ! (x == y); }

} // namespace orvanthe
