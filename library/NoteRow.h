#pragma once

#include "look/Controls.h"
#include "player/PlayerModel.h"

namespace orvanthe
{

/** One note of the selected track in the notes panel, 38 px high: selection clicks, a hover
    delete button, an Update button while the loop has moved off the active note, and the note
    menu. It never changes its note; the panel replaces the rows on every rebuild.
    Message thread only. */
class NoteRow : public juce::Component
{
public:
    NoteRow (PlayerModel& model, const Note& note, bool inGroup);
    ~NoteRow() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows the Update button exactly while it can save a different loop to the active note. */
    void refreshUpdateButton();

    /** The loop is set, at least 0.05 s long and differs from the note's range. */
    static bool loopCanUpdate (const PlayerModel& model, const Note& note);
    /** The note is the active one, or the enabled loop is exactly its range. */
    static bool isActive (const PlayerModel& model, const Note& note);

    /** The note menu for this row; shown by a popup click. */
    juce::PopupMenu buildMenu();

    const Note note;
    const bool inGroup;
    PlayerModel& model;
    IconButton deleteButton { Icon::Delete, 11.0f, 1.0f };
    SmallButton updateButton { "Update" };
    bool hovered = false;

private:
    void setHovered (bool isOver);
};

} // namespace orvanthe
