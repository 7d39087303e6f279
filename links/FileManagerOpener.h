#pragma once

#include <juce_core/juce_core.h>

namespace orvanthe::links
{

/** Showing a file in the user's file manager, the freedesktop way: the session bus's
    org.freedesktop.FileManager1.ShowItems opens its folder with the file selected. When no file
    manager answers (no GIO, no session bus, none that implements the interface, or no reply in time),
    the folder is opened with xdg-open instead, without the file selected. Nothing goes through
    a shell. */

/** What showing a file came to. */
enum class FileManagerResult
{
    Selected, // a file manager took the ShowItems request
    FolderOpened, // xdg-open started on the file's folder
    Failed // neither
};

/** The whole request on the calling thread; waits for the file manager at most `timeoutMs`.
    [[ any_thread ]] */
FileManagerResult showInFileManagerNow (const juce::File& file, int timeoutMs);

/** showInFileManagerNow on a thread of its own, so a file manager that is slow to start never
    holds up the caller. [[ any_thread ]] */
void showInFileManager (const juce::File& file);

} // namespace orvanthe::links
