#include "links/BrowserOpener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace orvanthe::links
{

bool openInBrowser (const juce::String& url)
{
    std::string program = "xdg-open";
    std::string argument = url.toStdString();
    char* argv[] = { program.data(), argument.data(), nullptr };

    pid_t pid = 0;
    if (posix_spawnp (&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;

    // xdg-open may hand over to a browser that runs for hours; wait for it off the caller's thread.
    std::thread ([pid] { waitpid (pid, nullptr, 0); }).detach();
    return true;
}

} // namespace orvanthe::links
