#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <sys/types.h>

namespace orvanthe::test
{

/** An Xvfb of its own on the first free display from :100 up (tests/support/private-x-server.sh
    does the same for scripts): never :0, where a developer's own desktop lives. Xvfb's lock file
    settles a race for a number, and the server that lost it ends; a few such losses in a row mean
    that no server can start here. Stopped when the object goes, or with the test process. */
class PrivateXServer
{
public:
    PrivateXServer() = default;
    ~PrivateXServer();
    PrivateXServer (const PrivateXServer&) = delete;
    PrivateXServer& operator= (const PrivateXServer&) = delete;

    /** False when none could start (Xvfb missing, or every try lost its number). */
    bool start();
    void stop();

    /** The server's display name (":101"); empty while none runs. */
    std::string display;

private:
    bool startOn (int number);

    pid_t pid = -1;
};

/** Gives this process an X display of its own: starts a private Xvfb on the first free display
    from :100 up (so parallel test processes never collide, and none takes :0), and points
    DISPLAY at it, keeping the DISPLAY it was given only when no Xvfb can start; and lets JUCE
    handle X errors as it does in the application. Call it before anything opens the display
    (JUCE opens it once, on first use of the desktop). The server is stopped when the process
    exits. Returns false when no display can be had; the callers skip then. */
bool ensureDisplay();

/** A mouse event on `component` at `position` (component coordinates) from the main mouse
    source, with the given buttons and keys held. */
juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1);

/** Marks a component, so that a later look tells it apart from one built in its place: a
    rebuilt component may well take the freed one's address. */
void mark (juce::Component& component);
bool isMarked (const juce::Component& component);

/** A component painted alone into an image of its size (transparent where it paints nothing). */
juce::Image snapshot (juce::Component& component);

/** The first part of `whole` of the given type, searched depth first; null when there is none. */
template <typename Part> Part* partOf (juce::Component* whole)
{
    if (whole == nullptr)
        return nullptr;
    for (auto* part : whole->getChildren())
    {
        if (auto* found = dynamic_cast<Part*> (part))
            return found;
        if (auto* found = partOf<Part> (part))
            return found;
    }
    return nullptr;
}

/** The file chooser that is modal now (the open panel, the tool picker), or null. */
juce::FileChooserDialogBox* modalFileChooser();

} // namespace orvanthe::test
