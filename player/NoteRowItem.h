#pragma once

#include "model/ItemGroup.h"
#include "model/Track.h"

#include <optional>

namespace orvanthe
{

/** One row of the notes panel, built by PlayerModel::noteRows. The member a row does not use
    is default-built. Rows compare equal field by field, so the panel rebuilds only on change. */
struct NoteRowItem
{
    enum class Kind : int
    {
        GroupHeader = 0,
        Note = 1
    };

    Kind kind = Kind::Note;
    ItemGroup group;                    // header rows
    orvanthe::Note note;                // note rows
    std::optional<juce::Uuid> groupId;  // a note listed under its group's header
};

inline bool operator== (const NoteRowItem& x, const NoteRowItem& y)
{
    const auto sameGroup = [] (const ItemGroup& g, const ItemGroup& h)
    {
        return g.id == h.id && g.name == h.name && g.colorLabel == h.colorLabel && g.trackIDs == h.trackIDs
               && g.collapsed == h.collapsed;
    };
    const auto sameNote = [] (const Note& n, const Note& m)
    {
        return n.id == m.id && n.name == m.name && n.a == m.a && n.b == m.b && n.colorLabel == m.colorLabel
               && n.tags == m.tags;
    };
    return x.kind == y.kind && sameGroup (x.group, y.group) && sameNote (x.note, y.note) && x.groupId == y.groupId;
}

inline bool operator!= (const NoteRowItem& x, const NoteRowItem& y) { return ! (x == y); }

} // namespace orvanthe
