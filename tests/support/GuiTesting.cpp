#include "GuiTesting.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanthe::test
{
namespace
{

/** The private X server of this process, stopped at exit. */
struct PrivateXvfb
{
    pid_t pid = -1;

    ~PrivateXvfb()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
        }
    }

    bool start()
    {
        int fds[2];
        if (pipe (fds) != 0)
            return false;
        fcntl (fds[0], F_SETFD, FD_CLOEXEC);

        const auto fd = std::to_string (fds[1]);
        const char* args[]
            = { "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x800x24", nullptr };
        pid = fork();
        if (pid == 0)
        {
            // Only async-signal-safe calls until exec. The server dies with the test process,
            // however that ends.
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            const auto devNull = open ("/dev/null", O_RDWR);
            dup2 (devNull, 0);
            dup2 (devNull, 1);
            dup2 (devNull, 2);
            execvp ("Xvfb", const_cast<char* const*> (args));
            _exit (127);
        }
        close (fds[1]);
        if (pid < 0)
        {
            close (fds[0]);
            return false;
        }

        // Xvfb writes the display number it took once it accepts connections.
        std::string number;
        pollfd p { fds[0], POLLIN, 0 };
        char c = 0;
        while (poll (&p, 1, 20000) > 0 && read (fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close (fds[0]);
        if (number.empty() || c != '\n')
            return false;
        setenv ("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
};

} // namespace

bool ensureDisplay()
{
    static const bool available = []
    {
        // JUCE installs its X error handlers only in an application; without them Xlib's default
        // handler ends the process on the first error, such as a window-manager atom that a bare
        // Xvfb does not know. The test process stands in for the application here.
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

        // A server of its own even when a display is at hand: windows of other test processes
        // on a shared server take the X input focus from this one's at random.
        static PrivateXvfb server;
        if (server.start())
            return true;
        const auto* display = std::getenv ("DISPLAY");
        return display != nullptr && *display != 0;
    }();
    return available;
}

juce::MouseEvent mouseEvent (
    juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component, now,
        position, now, clicks, false };
}

void mark (juce::Component& component)
{
    component.getProperties().set ("orvanthe-test-mark", true);
}

bool isMarked (const juce::Component& component)
{
    return component.getProperties().contains ("orvanthe-test-mark");
}

juce::Image snapshot (juce::Component& component)
{
    juce::Image image (
        juce::Image::ARGB, std::max (component.getWidth(), 1), std::max (component.getHeight(), 1), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

} // namespace orvanthe::test
