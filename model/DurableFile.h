#pragma once

#include <juce_core/juce_core.h>

namespace orvanthe
{

/** Replaces `target` with `size` bytes so that the file on disk is always either the old or
    the new content: writes a hidden temporary file beside it, flushes it to disk, renames it
    over the target and flushes the folder. Returns "" on success, else the system's reason.
    Several threads may replace the same file at once; the last rename wins. [[ any_thread ]] */
juce::String replaceFileDurably (const juce::File& target, const void* data, size_t size);

/** link(2), following `from` when it is a symbolic link, so the link is to the file itself. */
int linkFile (const char* from, const char* to);

/** Makes `copy` hold what `source` holds now, so that `copy` is always either its old content or
    all of `source`'s. A hard link to `source`, renamed into place, where the filesystem makes one:
    it takes no room on the disk, so it works on a full one. That keeps `source`'s content only
    as long as `source` is replaced by rename (as replaceFileDurably does) and never written in
    place. Where no link can be made, a copy by replaceFileDurably. Returns "" on success, else
    the reason. `makeLink` makes the link, as linkFile does; tests stand in a filesystem without
    links with it. [[ any_thread ]] */
juce::String keepDurably (
    const juce::File& source, const juce::File& copy, int (*makeLink) (const char* from, const char* to) = linkFile);

/** Removes from `folder` the temporary files of replaceFileDurably that a process left behind
    when it died while writing: those whose process no longer runs. [[ any_thread ]] */
void removeStaleTemporaryFiles (const juce::File& folder);

} // namespace orvanthe
