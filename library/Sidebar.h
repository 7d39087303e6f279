#pragma once

#include "look/Controls.h"
#include "library/AddFilesDropzone.h"
#include "library/LinkField.h"
#include "library/RecordRow.h"
#include "library/SidebarList.h"

namespace orvanthe
{

/** The library sidebar: search field, the library list with its message line, and the bottom
    area with the add-files zone, the recording row (when recording is available), the link
    field and the sort button, "Reading…" and the file count. Re-reads the model on every
    refresh(). Message thread only. */
class Sidebar : public juce::Component
{
public:
    Sidebar (PlayerModel& model, bool recordingAvailable);
    ~Sidebar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void refresh();

    /** Shows or takes away the record row: the sound server may answer after the sidebar is
        built. */
    void setRecordingAvailable (bool available);

    /** The open panel, for audio and video files and folders (several at once); what is chosen
        goes to the model's import. A panel still open is replaced. */
    void presentOpenPanel();

    /** N + " file" or " files". */
    static juce::String countText (int tracks);
    /** The hint over an empty list. */
    static juce::String emptyHint (const juce::String& searchText);
    /** The bottom area's height. */
    int bottomHeight() const { return recordRow != nullptr ? 190 : 140; }

    PlayerModel& model;
    juce::TextEditor searchBox;
    IconButton clearButton { Icon::Clear, 10.0f, 0.8f };
    juce::Viewport viewport;
    SidebarList list;
    AddFilesDropzone dropzone;
    std::unique_ptr<RecordRow> recordRow;
    LinkField linkField;
    IconButton sortButton { Icon::Sort, 10.0f, 0.8f };
    InkLabel importingLabel;
    InkLabel countLabel;
    juce::String message;

private:
    /** refresh; the list's first build leaves its rows below the screen until it is painted. */
    void refresh (bool offscreenRowsLater);

    std::unique_ptr<juce::FileChooser> openPanel; // while it is shown
};

} // namespace orvanthe
