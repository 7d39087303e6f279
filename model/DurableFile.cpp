/*
 * Replaces or preserves a file by preparing the new content under a temporary name in the same
 * folder and renaming it into place, so a reader of the target never meets a half-written file.
 * Both ways in end in the same rename step. The temporary name carries the writer's process id,
 * which lets a later cleanup tell an abandoned file from one still being written.
 */
#include "model/DurableFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace orvanthe
{
namespace
{

juce::String systemReason (int error)
{
    return juce::String (std::strerror (error));
}

// For notes.txt, process 1234 and number 7 this gives ".notes.txt.1234-7.tmp". writerOf parses
// this form, so the two must change together.
juce::String temporaryName (const juce::File& target, int pid, unsigned int number)
{
    return "." + target.getFileName() + "." + juce::String (pid) + "-" + juce::String (number) + ".tmp";
}

// The writing process of a temporary name, or 0 when the name is not one of ours.
int writerOf (const juce::String& name)
{
    if (! name.startsWithChar ('.') || ! name.endsWith (".tmp"))
        return 0;
    // Searching from the last dot copes with dots in the target's own name:
    // ".notes.txt.1234-7.tmp" leaves "1234-7", hence 1234.
    const auto stamp = name.dropLastCharacters (4).fromLastOccurrenceOf (".", false, false);
    const auto pid = stamp.upToFirstOccurrenceOf ("-", false, false);
    const auto number = stamp.fromFirstOccurrenceOf ("-", false, false);
    // Nine digits at most keep the number within an int.
    if (! stamp.containsChar ('-') || pid.isEmpty() || number.isEmpty()
        || ! pid.containsOnly ("0123456789") || ! number.containsOnly ("0123456789") || pid.length() > 9)
        return 0;
    return pid.getIntValue();
}

unsigned int nextNumber()
{
    static std::atomic<unsigned int> counter { 0 };
    return counter.fetch_add (1);
}

/** Renames `from` to `target`, then flushes the folder: only then is the rename itself on disk. */
juce::String renameDurably (const std::string& from, const juce::File& target)
{
    if (::rename (from.c_str(), target.getFullPathName().toRawUTF8()) != 0)
        return systemReason (errno);

    const int dir
        = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
    {
        ::fsync (dir);
        ::close (dir);
    }
    return {};
}

} // namespace

juce::String replaceFileDurably (const juce::File& target, const void* data, size_t size)
{
    // A name of this writer's own (process and counter, created exclusively): two threads
    // replacing the same file never write into one temporary file.
    const auto temp = target.getSiblingFile (temporaryName (target, (int) ::getpid(), nextNumber()));
    const auto tempPath = temp.getFullPathName().toStdString();
    const juce::ScopeGuard removeLeftover { [&] { ::unlink (tempPath.c_str()); } };

    const int fd = ::open (tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // The reason is built before the scope guard's unlink runs, so that call cannot overwrite
    // errno first.
    if (fd < 0)
        return systemReason (errno);

    const auto* bytes = static_cast<const char*> (data);
    size_t written = 0;
    int error = 0;
    // One write may take only part of the data, so the loop goes on from what was accepted, and a
    // call interrupted by a signal is repeated. With size 0 it never runs and the target becomes
    // an empty file.
    while (written < size && error == 0)
    {
        const auto n = ::write (fd, bytes + written, size - written);
        if (n > 0)
            written += (size_t) n;
        else if (errno != EINTR)
            error = errno;
    }
    // The data must be on disk before the rename; otherwise a crash could leave the new name
    // pointing at missing content.
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;
    // The descriptor is closed even after a failure, but a close error never hides an earlier one.
    if (::close (fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        return systemReason (error);

    return renameDurably (tempPath, target);
}

int linkFile (const char* from, const char* to)
{
    return ::linkat (AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

juce::String keepDurably (const juce::File& source, const juce::File& copy, int (*makeLink) (const char*, const char*))
{
    const auto temp = copy.getSiblingFile (temporaryName (copy, (int) ::getpid(), nextNumber()));
    const auto tempPath = temp.getFullPathName().toStdString();
    // Also after a rename that did nothing: one over a link to the same file leaves the name.
    const juce::ScopeGuard removeLeftover { [&] { ::unlink (tempPath.c_str()); } };

    // Once the link exists, a failed rename is reported as it is; only a failed link leads to the
    // copy below.
    if (makeLink (source.getFullPathName().toRawUTF8(), tempPath.c_str()) == 0)
        return renameDurably (tempPath, copy);

    juce::MemoryBlock content;
    if (! source.loadFileAsData (content))
        return "the file to keep could not be read";
    return replaceFileDurably (copy, content.getData(), content.getSize());
}

void removeStaleTemporaryFiles (const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*.tmp", juce::File::findFiles))
    {
        const auto pid = writerOf (entry.getFile().getFileName());
        // Signal 0 delivers nothing and only tests whether the process exists. ESRCH alone proves
        // it is gone: EPERM means it runs under another user, so its file stays. This process's
        // own files are skipped because another thread may be writing one.
        if (pid > 0 && pid != (int) ::getpid() && ::kill (pid, 0) != 0 && errno == ESRCH)
            entry.getFile().deleteFile();
    }
}

} // namespace orvanthe
