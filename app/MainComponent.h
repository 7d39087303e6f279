#pragma once

#include "app/CheatSheetView.h"
#include "app/DropOverlay.h"
#include "library/NotesPanel.h"
#include "library/NotesViewer.h"
#include "library/PromptOverlay.h"
#include "library/Sidebar.h"
#include "player/PlayerModel.h"
#include "views/WaveformPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace orvanthe
{

/** The main window's root view: owns the player model and every panel, follows the model's
    change messages (theme, panel visibility, window limits, the views' contents, the pending
    sheet, now-playing information), lays out the panels and holds the global key map, which has
    the keyboard focus whenever no sheet or text field has it. Message thread only. */
class MainComponent : public juce::Component,
                      public juce::FileDragAndDropTarget,
                      private juce::ChangeListener,
                      private juce::FocusChangeListener
{
public:
    /** Where each part of the window goes for a window of the given size. */
    struct Layout
    {
        juce::Rectangle<int> sidebar;
        juce::Rectangle<int> waveformPanel;
        juce::Rectangle<int> notesPanel;
        juce::Rectangle<int> notesViewer;
        /** In the notes viewer's own coordinates: where the notes panel's viewer button is at
            full width, so the viewer's back button appears in its place. */
        juce::Rectangle<int> notesViewerBackButton;
        juce::Rectangle<int> overlays;
    };

    static Layout layoutFor (int width, int height, bool notesPanelVisible);

    /** The smallest window the visible panels fit in. */
    static juce::Point<int> minimumSize (bool notesPanelVisible, bool eqPanelVisible, bool keyboardVisible);

    /** The player works on `store`, or on the library of this run when none is given; whether
        the system's sound can be recorded is asked when not given. */
    explicit MainComponent (
        std::unique_ptr<LibraryStore> store = nullptr, std::optional<bool> recordingAvailable = std::nullopt);
    ~MainComponent() override;

    PlayerModel& playerModel() const { return *model; }

    /** Whether the system's sound can be recorded, once the sound server has answered. */
    void setRecordingAvailable (bool available);

    /** Brings the window in line with the model; idempotent when nothing it follows changed. */
    void updatePanels();

    /** The smallest size for the panels shown now. */
    juce::Point<int> minimumSize() const;

    /** Where the mouse pointer is when a key is pressed; only plain Up and Down depend on it. */
    enum class PointerArea
    {
        None,
        Sidebar,
        NotesPanel
    };

    /** The global key map; `area` stands for the pointer's place. */
    bool handleKey (const juce::KeyPress& key, PointerArea area);

    void mouseDown (const juce::MouseEvent& e) override;
    void parentHierarchyChanged() override;
    void focusGained (FocusChangeType cause) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    Sidebar& sidebarView() const { return *sidebar; }
    WaveformPanel& waveformPanelView() const { return *waveformPanel; }
    NotesPanel& notesPanelView() const { return *notesPanel; }
    NotesViewer& notesViewerView() const { return *notesViewer; }
    PromptOverlay& promptOverlayView() const { return *promptOverlay; }
    DropOverlay& dropOverlayView() const { return *dropOverlay; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void globalFocusChanged (juce::Component* focused) override;
    /** Gives the keyboard to the key map, and the window the window system's focus. */
    void handKeysBack();
    void applyTheme();
    bool anySheetPending() const;
    PointerArea pointerArea() const;

    std::unique_ptr<PlayerModel> model;
    std::unique_ptr<Sidebar> sidebar;
    std::unique_ptr<WaveformPanel> waveformPanel;
    std::unique_ptr<NotesPanel> notesPanel;
    std::unique_ptr<NotesViewer> notesViewer;
    std::unique_ptr<PromptOverlay> promptOverlay;
    std::unique_ptr<DropOverlay> dropOverlay;
    /** The cheat sheet shown now, owned by its call-out. */
    juce::Component::SafePointer<CheatSheetView> cheatSheet;
    /** The focus holder at the last focus change, to tell one that closed from the user leaving
        for another program. */
    juce::Component::SafePointer<juce::Component> lastFocused;
    bool hadFocus = false;
    bool lastCheatSheetOpen = false;
    bool lastDarkMode = false;
    bool lastNotesViewerOpen = false;
    bool lastNotesPanelVisible = false;
    bool lastEQPanelVisible = false;
    bool lastKeyboardVisible = false;
};

} // namespace orvanthe
