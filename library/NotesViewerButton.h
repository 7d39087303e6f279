#pragma once

#include "look/Controls.h"

namespace orvanthe
{

/** The button that opens the notes viewer ("Notes viewer") or, in the back style, returns to
    the player ("Back to player"). Message thread only. */
class NotesViewerButton : public FlatButtonBase
{
public:
    NotesViewerButton();
    ~NotesViewerButton() override;

    void paint (juce::Graphics&) override;

    bool isBackButton = false;
};

} // namespace orvanthe
