/*
 * Finds a free file name by having the kernel create it: O_EXCL makes checking and taking the name
 * one step, and the empty file is left for the caller.
 */
#include "model/FreshFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orvanthe
{

juce::File createFreshFile (const juce::File& folder, const juce::String& name, const juce::String& extension)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return {};

    for (int number = 1; number < 10000; ++number)
    {
        const auto candidate = name + (number == 1 ? juce::String() : "_" + juce::String (number)) + extension;
        // Joined by hand: getChildFile would read a leading "~" or "../" in the name.
        const juce::File file (folder.getFullPathName() + "/" + candidate.replaceCharacter ('/', '_'));
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               0600);
        if (fd >= 0)
        {
            ::close (fd);
            return file;
        }
        // Only a taken name is worth another number; a missing permission would fail again each
        // time.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace orvanthe
