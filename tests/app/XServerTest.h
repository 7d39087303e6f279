#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <sys/types.h>

namespace orvanthe::test
{

/** Base of the tests that open real windows. They need an X server (each test program starts a
    private Xvfb) and skip without one. Xvfb has no window manager, and JUCE, outside a JUCE
    application, installs no X error handler of its own, so Xlib's default one would end the
    process on the first request that names a window-manager atom; this one ignores errors the way
    the program's own handler does. */
struct XServerTest : ::testing::Test
{
    void SetUp() override;

    /** Has the X server answer every request the program made so far and the program handle the
        answers (focus moves among them), as it has long before a user's next key. */
    static void syncWithServer();

    /** Has the X server answer every request the program made so far and the program handle the
        window system's events that reached it, and nothing else: no timers, no paints. */
    static void readWindowEvents();

    /** Presses and releases a key on the X server (XTEST) as a keyboard does: the server sends it
        to the window with its input focus, and the program reads it there. `keyName` is an X key
        name ("v", "Escape", "question"); Shift is held for a key that needs it. Returns once the
        server has taken both; the program has read nothing yet. */
    static void pressKey (const char* keyName);

    /** Moves the pointer to `screenPosition` and clicks the first button there on the X server
        (XTEST), as a mouse does; returns once the server has taken it. */
    static void clickAt (juce::Point<int> screenPosition);

    /** The window with the X server's input focus now. */
    static unsigned long inputFocus();

    /** Whether a key press waits in Xlib's queue of the program's connection while the connection
        itself has nothing to read: JUCE's loop wakes only when it has, so it would not look for
        the key. Takes nothing out of the queue. */
    static bool keyWaitsInXlibsQueue();

    /** Whether a paint of the peer's window is not yet confirmed by the server; JUCE paints
        nothing more in that window until it is. */
    static bool paintInFlight (juce::ComponentPeer& peer);
};

/** Openbox managing the test's X server while the object lives: it frames and focuses windows as
    on a desktop. `running()` is false when it cannot start (not installed); the tests skip then. */
class WindowManager
{
public:
    WindowManager();
    ~WindowManager();
    WindowManager (const WindowManager&) = delete;
    WindowManager& operator= (const WindowManager&) = delete;

    bool running() const { return pid > 0; }

    /** Returns once the manager has handled everything the server passed it so far and sent its
        answers: it takes its events in order, and answers a frame request of the test's only
        after those before it. False when it does not answer. */
    bool sync();

private:
    pid_t pid = -1;
    juce::File settings;
};

} // namespace orvanthe::test
