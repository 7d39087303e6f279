#pragma once

#include "look/HoverComponent.h"
#include "player/PlayerModel.h"

namespace orvanthe
{

/** The header of a note group in the notes panel, 22 px high: a single click collapses or
    expands the group after the double-click time, a double-click renames it, a popup click
    opens the group menu. Message thread only; the delayed toggle holds the row only weakly. */
class NoteGroupHeaderRow : public HoverComponent
{
public:
    NoteGroupHeaderRow (PlayerModel& model, const ItemGroup& group);
    ~NoteGroupHeaderRow() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The group menu; shown by a popup click. */
    juce::PopupMenu buildMenu();

    /** How long a single click waits for a second one before it toggles the group. */
    static constexpr int toggleDelayMs = 420;

    const ItemGroup group;
    PlayerModel& model;
    bool doubleClicked = false;
};

} // namespace orvanthe
