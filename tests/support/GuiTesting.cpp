#include "GuiTesting.h"

#include "MediaFixtures.h"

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

    ~PrivateXvfb() { stop(); }

    void stop()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
        }
        pid = -1;
    }

    /** Takes the first free display from :100 up (tests/support/private-x-server.sh does the
        same for scripts): never :0, where a developer's own desktop lives. Xvfb's lock file
        settles a race for a number, and the server that lost it ends; a few such losses in a
        row mean that no server can start here. */
    bool start()
    {
        if (! hasTool ("Xvfb"))
            return false;
        for (int display = 100, attempts = 0; display < 1000 && attempts < 20; ++display)
        {
            const auto lock = "/tmp/.X" + std::to_string (display) + "-lock";
            if (access (lock.c_str(), F_OK) == 0)
                continue;
            ++attempts;
            if (startOn (display))
            {
                setenv ("DISPLAY", (":" + std::to_string (display)).c_str(), 1);
                return true;
            }
        }
        return false;
    }

    bool startOn (int display)
    {
        int fds[2];
        if (pipe (fds) != 0)
            return false;
        fcntl (fds[0], F_SETFD, FD_CLOEXEC);

        const auto name = ":" + std::to_string (display);
        const auto fd = std::to_string (fds[1]);
        const char* args[] = { "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
            "1280x800x24", nullptr };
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

        // Xvfb writes the display number once it accepts connections; it ends, closing the
        // pipe unwritten, when the display is taken.
        std::string number;
        pollfd p { fds[0], POLLIN, 0 };
        char c = 0;
        while (poll (&p, 1, 20000) > 0 && read (fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close (fds[0]);
        if (c == '\n' && number == std::to_string (display))
            return true;
        stop();
        return false;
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
