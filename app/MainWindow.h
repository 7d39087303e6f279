#pragma once

#include "app/WindowPlacement.h"
#include "model/LibraryStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace orvanthe
{

class MainComponent;

/** The program's one document window: the native title bar, the menu bar inside the window (Linux
    has no global menu bar), the main component as content, the size limits of the visible panels,
    and the placement kept in "window-state.txt" in the library folder between runs.
    Message thread only. */
class MainWindow : public juce::DocumentWindow, private juce::Timer
{
public:
    /** Builds, places and shows the window; `menu` (optional, not owned) is the application's
        menu bar model and must outlive the window or be taken back with setMenuBar (nullptr).
        The player works on `store`, or on the library of this run when none is given; whether
        the system's sound can be recorded is asked when not given. */
    explicit MainWindow (juce::MenuBarModel* menu, std::unique_ptr<LibraryStore> store = nullptr,
        std::optional<bool> recordingAvailable = std::nullopt);

    /** Paints the window at once, in the look it has by now, then gives it its icon, which
        nothing shows before the window itself. Called once, after the look is applied. */
    void showFirstFrame();

    /** Writes the placement file, deletes the main component, then takes the menu bar away. */
    ~MainWindow() override;

    void closeButtonPressed() override;
    void focusGained (FocusChangeType) override;

    /** The window's content; never null. */
    MainComponent& mainComponent() const { return *content; }

    /** Applies the minimum size of the panels shown now, growing a window that is smaller. */
    void applyResizeLimits();

    /** Where the placement is kept. */
    static juce::File placementFile();

private:
    /** The placement a state text holds, as far as this window on these displays takes it. */
    std::optional<WindowPlacement> acceptedPlacement (const juce::String& stateText);
    void restorePlacement();
    void setLogoIcon();
    void saveWindowState();
    void timerCallback() override;

    MainComponent* content = nullptr; // owned by the window as its content component
    /** At every display refresh JUCE already wakes for, the events left in Xlib's queue. */
    juce::VBlankAttachment queuedEvents;
};

} // namespace orvanthe
