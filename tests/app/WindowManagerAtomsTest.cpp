// GoogleTest and JUCE before Xlib, whose macros (None, Bool) break them.
#include "tests/support/GuiTesting.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace orvanthe
{
namespace
{

/** The program, started on its own, ended by the test if it is still running at the end. */
class Program
{
public:
    Program (const std::string& display, const juce::File& folder)
        : log (folder.getChildFile ("out.log"))
    {
        const auto library = folder.getChildFile ("library");
        const auto home = folder.getChildFile ("home");
        library.createDirectory();
        home.createDirectory();
        std::vector<std::string> variables { "DISPLAY=" + display,
            "ORVANTHE_LIBRARY_ROOT=" + library.getFullPathName().toStdString(),
            "HOME=" + home.getFullPathName().toStdString(),
            "XDG_DATA_HOME=" + home.getChildFile ("data").getFullPathName().toStdString(),
            "XDG_CONFIG_HOME=" + home.getChildFile ("config").getFullPathName().toStdString(),
            "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/orvanthe-test-bus" };
        std::vector<char*> environment;
        for (auto** variable = environ; *variable != nullptr; ++variable)
        {
            const std::string text (*variable);
            const auto name = text.substr (0, text.find ('=') + 1);
            bool replaced = false;
            for (const auto& own : variables)
                replaced = replaced || own.rfind (name, 0) == 0;
            if (! replaced)
                environment.push_back (*variable);
        }
        for (auto& own : variables)
            environment.push_back (own.data());
        environment.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        const auto logPath = log.getFullPathName().toStdString();
        posix_spawn_file_actions_addopen (&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        const char* arguments[] = { ORVANTHE_PROGRAM, nullptr };
        if (posix_spawn (
                &pid, ORVANTHE_PROGRAM, &actions, nullptr, const_cast<char* const*> (arguments), environment.data())
            != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~Program()
    {
        if (pid > 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    Program (const Program&) = delete;
    Program& operator= (const Program&) = delete;

    /** Whether it has ended; its exit status is then in `status`. */
    bool ended()
    {
        if (pid > 0 && waitpid (pid, &status, WNOHANG) == pid)
            pid = -1;
        return pid <= 0;
    }

    juce::String output() const { return log.loadFileAsString(); }

    pid_t pid = -1;
    int status = -1;

private:
    juce::File log;
};

/** The value of a window's _NET_WM_PID, or 0. */
unsigned long pidOf (Display* display, ::Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    unsigned long pid = 0;
    if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
            &type, &format, &count, &remaining, &data)
            == Success
        && type == XA_CARDINAL && count == 1)
        pid = *reinterpret_cast<const unsigned long*> (data);
    if (data != nullptr)
        XFree (data);
    return pid;
}

/** The program's shown window among the root's children (its only one at the start); 0 while
    there is none. */
::Window shownWindowOf (Display* display, pid_t pid)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
                && pidOf (display, children[i]) == (unsigned long) pid)
                found = children[i];
        }
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

/** Polls until `condition` holds; the bound only catches a hang. */
template <typename Condition> bool waitFor (Condition condition, int seconds = 60)
{
    for (int tries = 0; tries < seconds * 100; ++tries)
    {
        if (condition())
            return true;
        usleep (10000);
    }
    return condition();
}

// A window manager that starts after the program (xinit, kiosk and bare X sessions) closes a
// window by the WM_DELETE_WINDOW protocol when the window names it, and kills the program
// otherwise. The program runs on a server of its own that no other client has touched.
TEST (ProgramStartedBeforeItsWindowManager, ClosesCleanlyWhenItsWindowIsClosed)
{
    test::PrivateXServer server;
    if (! server.start())
        GTEST_SKIP() << "needs Xvfb";
    const std::unique_ptr<Display, int (*) (Display*)> connection (
        XOpenDisplay (server.display.c_str()), XCloseDisplay);
    auto* display = connection.get();
    ASSERT_NE (display, nullptr);
    XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
    ASSERT_EQ (XInternAtom (display, "WM_PROTOCOLS", True), (Atom) None) << "no client has made it yet";

    test::TempFolder folder;
    Program program (server.display, folder.path());
    ASSERT_GT (program.pid, 0);
    ::Window window = 0;
    ASSERT_TRUE (waitFor ([&] { return program.ended() || (window = shownWindowOf (display, program.pid)) != 0; })
        && window != 0)
        << program.output();

    const auto protocolsAtom = XInternAtom (display, "WM_PROTOCOLS", True);
    const auto deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", True);
    ASSERT_NE (protocolsAtom, (Atom) None);
    ASSERT_NE (deleteWindow, (Atom) None);
    Atom* protocols = nullptr;
    int count = 0;
    XGetWMProtocols (display, window, &protocols, &count);
    const bool named = std::find (protocols, protocols + count, deleteWindow) != protocols + count;
    if (protocols != nullptr)
        XFree (protocols);
    ASSERT_TRUE (named) << "the window names WM_DELETE_WINDOW among its WM_PROTOCOLS";

    // The library is saved and the placement written again at the end.
    const auto library = folder.path().getChildFile ("library");
    ASSERT_FALSE (library.getChildFile ("window-state.txt").exists());
    library.getChildFile ("library.json").deleteFile();

    // What a window manager sends when the window's close button is clicked.
    XEvent close {};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = protocolsAtom;
    close.xclient.format = 32;
    close.xclient.data.l[0] = (long) deleteWindow;
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &close);
    XFlush (display);

    ASSERT_TRUE (waitFor ([&] { return program.ended(); }, 30)) << "the program did not end";
    EXPECT_TRUE (WIFEXITED (program.status) && WEXITSTATUS (program.status) == 0) << "status " << program.status << "\n"
                                                                                  << program.output();
    EXPECT_TRUE (library.getChildFile ("library.json").existsAsFile()) << "the library was saved";
    EXPECT_TRUE (library.getChildFile ("window-state.txt").existsAsFile()) << "the placement was written";
}

} // namespace
} // namespace orvanthe
