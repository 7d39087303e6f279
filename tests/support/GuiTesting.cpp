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

PrivateXServer::~PrivateXServer()
{
    stop();
}

void PrivateXServer::stop()
{
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
    }
    pid = -1;
    display.clear();
}

bool PrivateXServer::start()
{
    if (! hasTool ("Xvfb"))
        return false;
    for (int number = 100, attempts = 0; number < 1000 && attempts < 20; ++number)
    {
        const auto lock = "/tmp/.X" + std::to_string (number) + "-lock";
        if (access (lock.c_str(), F_OK) == 0)
            continue;
        ++attempts;
        if (startOn (number))
        {
            display = ":" + std::to_string (number);
            return true;
        }
    }
    return false;
}

bool PrivateXServer::startOn (int number)
{
    int fds[2];
    if (pipe (fds) != 0)
        return false;
    fcntl (fds[0], F_SETFD, FD_CLOEXEC);

    const auto name = ":" + std::to_string (number);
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
    std::string written;
    pollfd p { fds[0], POLLIN, 0 };
    char c = 0;
    while (poll (&p, 1, 20000) > 0 && read (fds[0], &c, 1) == 1 && c != '\n')
        written += c;
    close (fds[0]);
    if (c == '\n' && written == std::to_string (number))
        return true;
    stop();
    return false;
}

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
        static PrivateXServer server;
        if (server.start())
        {
            setenv ("DISPLAY", server.display.c_str(), 1);
            return true;
        }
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

juce::FileChooserDialogBox* modalFileChooser()
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Desktop::getInstance().getComponent (i)))
            if (box->isCurrentlyModal())
                return box;
    return nullptr;
}

} // namespace orvanthe::test
