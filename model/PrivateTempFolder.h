#pragma once

#include <juce_core/juce_core.h>

namespace orvanthe
{

/** The current user's own folder for temporary files: `$TMPDIR` (or /tmp when it is unset or
    not absolute) / "orvanthe-<uid>". Recordings, saved selections, downloads and videos' sound
    go here, never under a fixed name straight in the shared /tmp, where another user could
    plant a symlink or read them.

    Created with mode 0700 when missing; an existing folder of ours is narrowed to 0700. Refused,
    with an empty File, when the name is a symlink or anything but a folder, or belongs to another
    user; `refusal` (when given) then receives a sentence saying why. Looked up anew on every call,
    so a change of `$TMPDIR` or a folder removed meanwhile is followed. [[ any_thread ]] */
juce::File privateTempFolder (juce::String* refusal = nullptr);

} // namespace orvanthe
