#include "model/DurableFile.h"

#include <atomic>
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
    // A name of this writer's own (process and counter, created exclusively): two threads
    // replacing the same file never write into one temporary file.
    static std::atomic<unsigned int> counter { 0 };
    const auto temp = target.getSiblingFile ("." + target.getFileName() + "." + juce::String ((int) ::getpid()) + "-"
                                             + juce::String (counter.fetch_add (1)) + ".tmp");
    const auto tempPath = temp.getFullPathName().toStdString();
    const juce::ScopeGuard removeLeftover { [&] { ::unlink (tempPath.c_str()); } };

    const int fd = ::open (tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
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
        return systemReason (error);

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
