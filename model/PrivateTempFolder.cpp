/*
 * Creates the folder, opens it without following a link, then checks its owner and narrows its
 * mode through that one descriptor before returning the path. A step that fails leaves through
 * refuse, which returns an empty File.
 */
#include "model/PrivateTempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanthe
{

juce::File privateTempFolder (juce::String* refusal)
{
    const auto refuse = [refusal] (const juce::String& why) {
        if (refusal != nullptr)
            *refusal = why;
        return juce::File();
    };

    const char* base = std::getenv ("TMPDIR");
    const juce::String baseName
        = (base != nullptr && base[0] == '/') ? juce::String::fromUTF8 (base) : "/tmp";
    const auto folder
        = juce::File (baseName).getChildFile ("orvanthe-" + juce::String ((juce::int64) getuid()));
    const auto path = folder.getFullPathName().toStdString();

    // An existing name is no failure here: the checks below decide whether it can be used, so a
    // folder from an earlier call is taken again.
    if (::mkdir (path.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse ("The temporary folder " + folder.getFullPathName() + " could not be created.");

    // O_NOFOLLOW and O_DIRECTORY make the checks below apply to the folder itself, not to
    // whatever a planted symlink points at, and leave no gap between checking and narrowing.
    const int fd = ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return refuse ("The temporary folder " + folder.getFullPathName() + " is not a folder of its own.");

    struct stat info
    {
    };
    const bool statOk = ::fstat (fd, &info) == 0;
    const bool ours = statOk && info.st_uid == getuid();
    // The mask covers the set-id and sticky bits too, so 01700 does not pass as 0700. Only a
    // folder of ours is changed, for example from 0755.
    const bool narrowed = ours && ((info.st_mode & 07777) == 0700 || ::fchmod (fd, 0700) == 0);
    ::close (fd);

    if (! ours)
        return refuse ("The temporary folder " + folder.getFullPathName() + " belongs to another user.");
    if (! narrowed)
        return refuse ("The temporary folder " + folder.getFullPathName() + " could not be made private.");
    return folder;
}

} // namespace orvanthe
