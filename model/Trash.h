#pragma once

#include <juce_core/juce_core.h>

namespace orvanthe
{

/** Moves a file or folder to the user's Trash, with the information the desktop needs to put it
    back. Stands in for the desktop's "move to Trash": the freedesktop Trash through GIO
    (g_file_trash), which picks the home Trash under $XDG_DATA_HOME or a volume's own Trash.

    True when the item went to the Trash. False when there was nothing to move or the Trash
    refused (a volume without a Trash, a Trash that cannot be created); the item then stays
    where it was. Never deletes anything outright. [[ any_thread ]] */
bool moveToTrash (const juce::File& item);

} // namespace orvanthe
