#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe::test
{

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

} // namespace orvanthe::test
