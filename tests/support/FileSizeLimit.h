#pragma once

#include <csignal>
#include <sys/resource.h>

namespace orvanthe::test
{

/** Holds every file this process writes under `bytes` (a write past it fails rather than raising
    SIGXFSZ) until lift() or destruction, so a failed assertion never leaves the limit on for the
    tests after it. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        if (getrlimit (RLIMIT_FSIZE, &old) != 0)
            return;
        oldSignal = std::signal (SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = bytes;
        held = setrlimit (RLIMIT_FSIZE, &small) == 0;
        if (! held)
            std::signal (SIGXFSZ, oldSignal);
    }

    ~FileSizeLimit() { lift(); }
    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

    bool isHeld() const { return held; }

    void lift()
    {
        if (! held)
            return;
        setrlimit (RLIMIT_FSIZE, &old);
        std::signal (SIGXFSZ, oldSignal);
        held = false;
    }

private:
    rlimit old {};
    void (*oldSignal) (int) = SIG_DFL;
    bool held = false;
};

} // namespace orvanthe::test
