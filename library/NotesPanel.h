#pragma once

#include "look/Controls.h"
#include "library/NotesViewerButton.h"
#include "player/PlayerModel.h"

#include <memory>
#include <vector>

namespace orvanthe
{

/** The side panel listing the notes of the selected track: a header with the count, a search
    field, the note-group headers and note rows, a summary of the library and the button that
    opens the notes viewer. The root view calls refresh on every change of the model; the rows
    are rebuilt only when the model's rows or the active note changed. Message thread only. */
class NotesPanel : public juce::Component
{
public:
    explicit NotesPanel (PlayerModel& model);
    ~NotesPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** The empty-track and no-match hints, drawn above the list. */
    void paintOverChildren (juce::Graphics&) override;

    void refresh();
    /** Takes the search field's and the clear button's colours from the current theme. */
    void applyTheme();

    /** The rows' content: a click on the empty area under the rows clears the note selection. */
    class List : public juce::Component
    {
    public:
        explicit List (PlayerModel& model);
        void paint (juce::Graphics&) override;
        void mouseUp (const juce::MouseEvent&) override;

        PlayerModel& model;
        int contentHeight = 0;
    };

    /** The header's count: N, or M + " / " + N while searching. */
    juce::String countText() const;
    /** T notes across K tracks, over the whole library. */
    juce::String summaryText() const;

    PlayerModel& model;
    juce::TextEditor searchField;
    IconButton clearButton { Icon::Clear, 10.0f, 0.8f };
    juce::Viewport viewport;
    List list;
    NotesViewerButton viewerButton;
    std::vector<std::unique_ptr<juce::Component>> rows;
    std::vector<NoteRowItem> rowItems;
    std::optional<juce::Uuid> shownActiveNote;

private:
    int selectedTrackNoteCount() const;
    int matchingRowCount() const;
};

} // namespace orvanthe
