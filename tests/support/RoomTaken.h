#pragma once

#include "FileSizeLimit.h"
#include "TestFiles.h"

#include <fcntl.h>
#include <optional>
#include <sys/statvfs.h>
#include <unistd.h>

namespace orvanthe::test
{

/** Takes away the room to write on a library's disk: where the test has a small disk of its own
    (ORVANTHE_TEST_SMALL_DISK, support/on-small-disk.sh), a file fills it but for `room` bytes;
    elsewhere every file this process writes is held under `room` bytes. */
class RoomTaken
{
public:
    RoomTaken (const juce::File& disk, off_t room)
    {
        if (smallDisk().isEmpty())
        {
            limit.emplace ((rlim_t) room);
            return;
        }
        struct statvfs info = {};
        const int fd = ::open (filler.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        taken = ::statvfs (disk.getFullPathName().toRawUTF8(), &info) == 0 && fd >= 0
            && ::posix_fallocate (fd, 0, (off_t) (info.f_bavail * info.f_frsize) - room) == 0;
        if (fd >= 0)
            ::close (fd);
    }
    ~RoomTaken() { giveBack(); }
    RoomTaken (const RoomTaken&) = delete;
    RoomTaken& operator= (const RoomTaken&) = delete;

    bool isTaken() const { return limit ? limit->isHeld() : taken; }

    void giveBack()
    {
        limit.reset();
        filler.deleteFile();
    }

    /** The small disk's folder, or "" where the test has none. */
    static juce::String smallDisk()
    {
        return juce::SystemStats::getEnvironmentVariable ("ORVANTHE_TEST_SMALL_DISK", {});
    }

private:
    std::optional<FileSizeLimit> limit;
    juce::File filler { smallDisk().isEmpty() ? juce::File() : juce::File (smallDisk()).getChildFile ("filler") };
    bool taken = false;
};

/** An empty folder for a library that a test fills up: `tmp`, or a folder on the small disk where
    the test has one, emptied first (the disk outlives every test of the run). */
inline juce::File libraryShortOfRoom (const TempFolder& tmp)
{
    if (RoomTaken::smallDisk().isEmpty())
        return tmp.path();
    const auto folder = juce::File (RoomTaken::smallDisk()).getChildFile ("library");
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

} // namespace orvanthe::test
