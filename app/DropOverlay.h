#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** The full-window hint shown while files are dragged over the main window, with the number of
    items the drop would add. Takes no clicks. Message thread only. */
class DropOverlay : public juce::Component
{
public:
    DropOverlay();
    ~DropOverlay() override;

    void paint (juce::Graphics& g) override;

    /** The title for a drag of that many importable items. */
    static juce::String titleFor (int count);

    /** True when a dropped path could be imported: an existing folder, or a name with an audio
        or video extension (the file itself need not exist). */
    static bool isImportable (const juce::String& path);
    static int importableCount (const juce::StringArray& paths);

    int fileCount = 0;
};

} // namespace orvanthe
