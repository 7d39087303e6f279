#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/* The window manager's side of the window, on X11: the dark or light variant that decorations
   and the title bar follow (the _GTK_THEME_VARIANT window property), the window manager's own
   full screen (the EWMH _NET_WM_STATE_FULLSCREEN state), which JUCE's full-screen mode does not
   use, and the frame it puts around a window; and whether a compositing manager runs, which
   decides whether pop-up windows may show through at their corners. Without an X display, or
   without a window manager that announces full-screen support, these do nothing. All run on the
   message thread. */

/** Gives every window of the program the dark or light variant, and remembers it for windows
    opened later (they call `applyAppAppearance`). */
void setAppAppearanceDark (bool dark);

/** Gives the window holding `component` the variant last set (light until then). */
void applyAppAppearance (juce::Component& component);

/** Asks the window manager to toggle full screen for the window holding `component`. False when
    the component is in no window or no window manager supports it; the request is not sent then. */
bool toggleNativeFullScreen (juce::Component& component);

/** Whether the window holding `component` is in the window manager's full screen now; false when
    it is in no window. */
bool isNativeFullScreen (juce::Component& component);

/** Asks the window manager for the frame (title bar and borders) it will put around the not yet
    shown window holding `component` (_NET_REQUEST_FRAME_EXTENTS), waits for the answer, at most a
    fifth of a second, and has JUCE read it: the window's peer then knows its frame, and places
    the frame, not only the inside, where it is told. Input that reached the program meanwhile is
    left to the message loop, to be handled after the caller returns. Nothing without a window
    manager that offers the request. */
void awaitWindowFrame (juce::Component& component);

/** Puts `window`, built off the desktop with its content and size set, onto the desktop, gives
    it the variant last set, centres it with its frame on the main display, shows it and paints
    it. It is mapped once, there and at that size: JUCE maps a window on the desktop each time it
    rebuilds it for a setting (the native title bar, resizability), and the window manager framed
    the first one in the display's corner at the smallest size, which JUCE read back as its
    bounds. */
void showCentred (juce::TopLevelWindow& window);

/** The window that owns the compositing manager's selection (_NET_WM_CM_S<n> of the default
    screen n), which a compositing manager holds while it runs; 0 when none runs or there is no
    display. Asks the server at each call. */
unsigned long compositingManagerWindow();

} // namespace orvanthe
