#include "app/WindowManagerAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <iterator>

namespace orvanthe
{

void connectWithWindowManagerAtoms()
{
    // Those JUCE keeps from its connection on, then those it looks up for each new window, which
    // one made before the window manager would otherwise miss: the set a window manager makes.
    const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
        "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_MOTIF_WM_HINTS",
        "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_MINIMIZE",
        "_NET_WM_ACTION_CLOSE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_STATE_ABOVE", "_NET_FRAME_EXTENTS" };

    // Xlib's thread support before any connection; JUCE asks for it again, which Xlib allows.
    XInitThreads();
    // The display JUCE opens.
    const auto name = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    auto* own = XOpenDisplay (name.isEmpty() ? ":0.0" : name.toRawUTF8());
    if (own != nullptr)
    {
        Atom atoms[std::size (names)];
        XInternAtoms (own, const_cast<char**> (names), (int) std::size (names), False, atoms);
    }
    // JUCE connects while this connection still holds the server: a server whose last client
    // leaves resets and forgets every atom made on it.
    juce::Desktop::getInstance().getDisplays();
    if (own != nullptr)
        XCloseDisplay (own);
}

} // namespace orvanthe
