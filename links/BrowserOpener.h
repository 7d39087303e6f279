#pragma once

#include <juce_core/juce_core.h>

namespace orvanthe::links
{

/** Opens `url` in the user's browser with xdg-open, passing it as one argument: no shell ever
    sees it; a file:// URL of a folder opens in the file manager. True when xdg-open started.
    The child is reaped in the background. [[ any_thread ]] */
bool openInBrowser (const juce::String& url);

} // namespace orvanthe::links
