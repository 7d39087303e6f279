#pragma once

#include "RoomTaken.h"

#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanthe::test
{

/** Makes a folder read-only for this process until lift() or destruction. A user other than
    root gets it by the folder's mode. Root writes whatever the mode says, so for root the folder
    is bound read-only over itself, which a test may only do in a mount namespace of its own:
    one that support/on-small-disk.sh made (it names its disk in ORVANTHE_TEST_SMALL_DISK).
    Elsewhere root gets nothing, and isHeld() says so. */
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& folder)
        : path (folder.getFullPathName().toStdString())
    {
        struct stat info = {};
        if (::stat (path.c_str(), &info) != 0)
            return;
        if (::geteuid() != 0)
        {
            mode = info.st_mode & 07777;
            held = ::chmod (path.c_str(), mode & ~(mode_t) 0222) == 0;
            return;
        }
        if (RoomTaken::smallDisk().isEmpty() || ::mount (path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return;
        mounted = true;
        held = ::mount (nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder() { lift(); }
    ReadOnlyFolder (const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator= (const ReadOnlyFolder&) = delete;

    bool isHeld() const { return held; }

    void lift()
    {
        if (mounted)
            ::umount2 (path.c_str(), MNT_DETACH);
        else if (held)
            ::chmod (path.c_str(), mode);
        mounted = held = false;
    }

private:
    std::string path;
    mode_t mode = 0;
    bool mounted = false;
    bool held = false;
};

} // namespace orvanthe::test
