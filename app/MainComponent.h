#pragma once

#include "player/PlayerModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** The main window's root view: owns the player model, follows its change messages (theme,
    window limits, now-playing information), lays out the panels and paints the window background
    in the theme. The panels and the key map join it as they land. Message thread only. */
class MainComponent : public juce::Component, private juce::ChangeListener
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

    MainComponent();
    ~MainComponent() override;

    PlayerModel& playerModel() const { return *model; }

    /** Brings the window in line with the model; idempotent when nothing it follows changed. */
    void updatePanels();

    /** The smallest size for the panels shown now. */
    juce::Point<int> minimumSize() const;

    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    std::unique_ptr<PlayerModel> model;
    bool lastDarkMode = false;
    bool lastNotesPanelVisible = false;
    bool lastEQPanelVisible = false;
    bool lastKeyboardVisible = false;
};

} // namespace orvanthe
