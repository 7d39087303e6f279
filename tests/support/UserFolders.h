#pragma once

#include <juce_core/juce_core.h>

namespace orvanthe::test
{

/** Gives this test process folders of its own: $XDG_DATA_HOME (whose "Trash" GIO uses) and
    $TMPDIR (the private temporary folder, the excerpts folder and every TempFolder made later).
    GLib reads XDG_DATA_HOME once per process, so this happens once, on the first call, which
    must come before anything asks GLib and while no other thread reads the environment.
    Removed when the process ends. */
void isolateUserFolders();

/** The isolated $XDG_DATA_HOME. */
juce::File trashHome();

/** Where moving `original` to the Trash put it, and the restore information GIO wrote for it. */
juce::File trashedCopy (const juce::File& original);
juce::File trashInfo (const juce::File& original);

} // namespace orvanthe::test
