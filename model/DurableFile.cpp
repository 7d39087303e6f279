#include "model/DurableFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orvanthe
{
namespace
{

juce::String systemReason (int error)
{
    return juce::String (std::strerror (error));
}

} // namespace

juce::String replaceFileDurably (const juce::File& target, const void* data, size_t size)
{
    const juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    const auto tempPath = temp.getFile().getFullPathName().toStdString();

    const int fd = ::open (tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return systemReason (errno);

    const auto* bytes = static_cast<const char*> (data);
    size_t written = 0;
    int error = 0;
    while (written < size && error == 0)
    {
        const auto n = ::write (fd, bytes + written, size - written);
        if (n > 0)
            written += (size_t) n;
        else if (errno != EINTR)
            error = errno;
    }
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;
    if (::close (fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        return systemReason (error); // the temporary file removes itself

    if (::rename (tempPath.c_str(), target.getFullPathName().toRawUTF8()) != 0)
        return systemReason (errno);

    // The rename itself is durable only once the folder is flushed.
    const int dir = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
    {
        ::fsync (dir);
        ::close (dir);
    }
    return {};
}

} // namespace orvanthe
