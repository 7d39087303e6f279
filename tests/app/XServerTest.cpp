// GoogleTest before Xlib, whose macros (None) break it. JUCE's X11 window system (its connection
// and lock) is declared only with its X headers.
#include <gtest/gtest.h>
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "tests/app/XServerTest.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvanthe::test
{
namespace
{

/** The test's own connection, the one a keyboard or another program would be: what it sends
    reaches the program only through the server. Opened on first use, kept for the run. */
Display* outside()
{
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}

bool windowManagerAnnounced (Display* display)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty (display, DefaultRootWindow (display),
                           XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &remaining, &data)
            == Success
        && type == XA_WINDOW && count == 1;
    if (data != nullptr)
        XFree (data);
    return found;
}

/** Whether the window manager answers a request for a window's frame: it announces itself a
    moment before it listens. */
bool answersFrameRequests (Display* display)
{
    const auto root = DefaultRootWindow (display);
    const auto window = XCreateSimpleWindow (display, root, 0, 0, 10, 10, 0, 0, 0);
    const auto extents = XInternAtom (display, "_NET_FRAME_EXTENTS", False);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "_NET_REQUEST_FRAME_EXTENTS", False);
    event.xclient.format = 32;
    bool answered = false;
    for (int i = 0; i < 1000 && ! answered; ++i)
    {
        // Sent again now and then: a request sent before the manager listens goes nowhere.
        if (i % 10 == 0)
            XSendEvent (display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        answered = XGetWindowProperty (
                       display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &remaining, &data)
                == Success
            && count == 4;
        if (data != nullptr)
            XFree (data);
        if (! answered)
            usleep (10000);
    }
    XDestroyWindow (display, window);
    XSync (display, False);
    return answered;
}

} // namespace

void XServerTest::SetUp()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display: Xvfb, or DISPLAY set";
    XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
}

void XServerTest::syncWithServer()
{
    // Handling one answer can ask for more (the focus handed back), so a few rounds.
    for (int round = 0; round < 4; ++round)
    {
        readWindowEvents();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}

void XServerTest::readWindowEvents()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (display, False);
    }
    // The answers now wait in Xlib's queue, where the message loop does not look for them.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
}

void XServerTest::pressKey (const char* keyName)
{
    auto* display = outside();
    ASSERT_NE (display, nullptr);
    const auto symbol = XStringToKeysym (keyName);
    const auto code = XKeysymToKeycode (display, symbol);
    ASSERT_NE (code, 0) << keyName << " is on no key";
    const bool shifted = XkbKeycodeToKeysym (display, code, 0, 0) != symbol;
    const auto shift = XKeysymToKeycode (display, XK_Shift_L);
    if (shifted)
        XTestFakeKeyEvent (display, shift, True, CurrentTime);
    XTestFakeKeyEvent (display, code, True, CurrentTime);
    XTestFakeKeyEvent (display, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent (display, shift, False, CurrentTime);
    XSync (display, False);
}

void XServerTest::clickAt (juce::Point<int> screenPosition)
{
    auto* display = outside();
    ASSERT_NE (display, nullptr);
    XTestFakeMotionEvent (display, DefaultScreen (display), screenPosition.x, screenPosition.y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
}

unsigned long XServerTest::inputFocus()
{
    ::Window window = 0;
    int revert = 0;
    XGetInputFocus (outside(), &window, &revert);
    return window;
}

bool XServerTest::keyWaitsInXlibsQueue()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    pollfd connection { ConnectionNumber (display), POLLIN, 0 };
    if (poll (&connection, 1, 0) != 0)
        return false;
    // Xlib's only look into its queue is a search, which also reads what the connection holds,
    // nothing here; this one's test never matches, so it takes nothing out.
    bool found = false;
    XEvent unused;
    XCheckIfEvent (
        display, &unused,
        [] (::Display*, XEvent* event, XPointer foundKey)
        {
            // Xlib's KeyPress, which JUCE's headers undefine for their own class of that name.
            constexpr int keyPress = 2;
            if (event->type == keyPress)
                *reinterpret_cast<bool*> (foundKey) = true;
            return False;
        },
        reinterpret_cast<XPointer> (&found));
    return found;
}

bool XServerTest::paintInFlight (juce::ComponentPeer& peer)
{
    return juce::XWindowSystem::getInstance()->getNumPaintsPendingForWindow ((::Window) peer.getNativeHandle()) > 0;
}

WindowManager::WindowManager()
{
    auto* display = outside();
    if (display == nullptr)
        return;
    // Its log and cache go to a folder of the test's, not the user's.
    settings = juce::File::createTempFile ("openbox");
    settings.createDirectory();
    const auto cache = ("XDG_CACHE_HOME=" + settings.getFullPathName()).toStdString();
    std::vector<char*> environment;
    for (auto** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp (*variable, "XDG_CACHE_HOME=", 15) != 0)
            environment.push_back (*variable);
    environment.push_back (const_cast<char*> (cache.c_str()));
    environment.push_back (nullptr);
    const char* arguments[] = { "openbox", "--sm-disable", nullptr };

    pid = fork();
    if (pid == 0)
    {
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        execvpe ("openbox", const_cast<char* const*> (arguments), environment.data());
        _exit (127);
    }
    for (int i = 0; i < 1000 && pid > 0 && ! windowManagerAnnounced (display); ++i)
    {
        if (waitpid (pid, nullptr, WNOHANG) == pid)
            pid = -1;
        else
            usleep (10000);
    }
    if (pid > 0 && ! (windowManagerAnnounced (display) && answersFrameRequests (display)))
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
        pid = -1;
    }
}

bool WindowManager::sync()
{
    return answersFrameRequests (outside());
}

WindowManager::~WindowManager()
{
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
        // Its announcement outlives it; later tests on this server run without a manager.
        auto* display = outside();
        for (const auto* name : { "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED" })
            XDeleteProperty (display, DefaultRootWindow (display), XInternAtom (display, name, False));
        XSync (display, False);
    }
    settings.deleteRecursively();
}

} // namespace orvanthe::test
