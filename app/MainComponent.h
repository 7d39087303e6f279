#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** The main window's root view: lays out the panels and paints the window background in the
    theme. The panels, the player model and the key map join it as they land; until then it is
    an empty themed window that knows the window's layout and size limits.
    Message thread only. */
class MainComponent : public juce::Component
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

    /** The smallest size for the panels shown now. */
    juce::Point<int> minimumSize() const;

    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    bool lastNotesPanelVisible = false;
    bool lastEQPanelVisible = false;
    bool lastKeyboardVisible = false;
};

} // namespace orvanthe
