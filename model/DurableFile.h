#pragma once

#include <juce_core/juce_core.h>

namespace orvanthe
{

/** Replaces `target` with `size` bytes so that the file on disk is always either the old or
    the new content: writes a hidden temporary file beside it, flushes it to disk, renames it
    over the target and flushes the folder. Returns "" on success, else the system's reason.
    Several threads may replace the same file at once; the last rename wins. [[ any_thread ]] */
juce::String replaceFileDurably (const juce::File& target, const void* data, size_t size);

/** Removes from `folder` the temporary files of replaceFileDurably that a process left behind
    when it died while writing: those whose process no longer runs. [[ any_thread ]] */
void removeStaleTemporaryFiles (const juce::File& folder);

} // namespace orvanthe
