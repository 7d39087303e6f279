#pragma once

#include "player/PlayerModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <ostream>

namespace orvanthe
{

/** The library's save as the program ends. Quitting never asks while that save succeeds; when
    the user quits and edits could not be saved, it says so and why before the program ends, in
    an alert of the program's look: "Try Again" (the default, taken by Return) saves again and
    ends the program once that works, or says so again; "Quit Without Saving" ends it; Escape or
    the alert's close button goes back to the program, whose store goes on trying. The end of a
    session (SIGTERM) never waits for an answer: it saves once, says on standard error what was
    lost, and ends. A run on a library file that could not be read asks nothing: nothing of it
    could ever be saved. Nothing is asked or said when nothing edited in this run is missing from the
    disk: a save with nothing new to write cannot fail. When the store's own retry saves the edits
    while the alert asks, the alert goes and the program ends, as the user asked. Message thread
    only. */
class LastSave : private LibraryStore::Listener
{
public:
    enum Answer
    {
        BackToTheProgram = 0,
        TryAgain = 1,
        QuitWithoutSaving = 2
    };

    /** `quit` ends the program; the alert is centred on `window`. Both outlive this object. */
    LastSave (PlayerModel& model, juce::Component& window, std::function<void()> quit);
    ~LastSave() override;

    LastSave (const LastSave&) = delete;
    LastSave& operator= (const LastSave&) = delete;

    /** Ctrl+Q, the menu's Quit, the main window's close button. */
    void userQuits();
    /** A log-out or a system shutdown: no answer can be waited for. */
    void sessionEnds (std::ostream& errors);

    /** The end is decided and the save tried: nothing is left to save at shutdown. */
    bool isDone() const { return done; }
    /** The alert while it asks, else null. */
    juce::AlertWindow* question() const { return alert.get(); }

private:
    /** Writes the playing position and saves; false when edits that could be saved were not. */
    bool save();
    void libraryChanged() override { }
    void savedAgain() override;
    void ask (const juce::String& text);
    void answered (int answer);
    void finish();

    PlayerModel& model;
    juce::Component& window;
    std::function<void()> quit;
    std::unique_ptr<juce::AlertWindow> alert;
    bool done = false;
};

} // namespace orvanthe
