#pragma once

#include "model/ItemGroup.h"
#include "model/Track.h"

#include <optional>

namespace orvanthe
{

/** One row of the notes panel, built by PlayerModel::noteRows. The member a row does not use
    is default-built with the null id. Rows compare equal field by field, so the panel rebuilds
    only on change. */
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
    return x.kind == y.kind && x.group == y.group && x.note == y.note && x.groupId == y.groupId;
}

inline bool operator!= (const NoteRowItem& x, const NoteRowItem& y) { return ! (x == y); }

} // namespace orvanthe
