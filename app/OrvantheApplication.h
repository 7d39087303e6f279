#pragma once

#include "app/AppVersion.h"
#include "app/LastSave.h"
#include "app/MainWindow.h"
#include "look/OrvantheLookAndFeel.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignal.h"
#include "app/TooltipKeeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <future>

namespace orvanthe
{

/** The program's application object: builds everything at start-up in a fixed order, keeps one
    running program per library (a second launch hands its files over and exits), offers the menu
    bar inside the main window, imports files named on the command line and tears everything down
    in a fixed order at quit, SIGTERM included. Message thread only. */
class OrvantheApplication : public juce::JUCEApplication, public juce::MenuBarModel, private juce::Timer
{
public:
    enum MenuCommand
    {
        About = 1,
        CheckForUpdates = 2,
        FullScreen = 3,
        PauseInPlace = 4,
        Quit = 5
    };

    OrvantheApplication() = default;
    ~OrvantheApplication() override;

    const juce::String getApplicationName() override { return "Orvanthe"; }
    const juce::String getApplicationVersion() override { return appVersion; }
    /** True for JUCE: its own hand-over does nothing on Linux and would just stop a second
        launch. `SingleInstance` keeps one program per library instead. */
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    /** The user quits: saves, and asks first only when the edits could not be saved. */
    void systemRequestedQuit() override;
    /** SIGTERM: saves once and ends without asking. */
    void sessionEnds();

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

private:
    void importFiles (const std::vector<juce::File>& files);
    /** Once, a moment after the start: asks whether recording is available. A timer of the
        application's own, so that a quit before it fires leaves nothing behind. */
    void timerCallback() override;
    void askWhetherRecordingIsAvailable();
    /** The last save, made with the main window; null without one. */
    LastSave* theLastSave();

    static constexpr int recordingProbeDelayMs = 250;

    std::unique_ptr<OrvantheLookAndFeel> lookAndFeel;
    std::unique_ptr<SingleInstance> singleInstance;
    std::unique_ptr<TerminationSignal> terminationSignal;
    std::unique_ptr<TooltipKeeper> tooltips;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<LastSave> lastSave; // made at the first quit
    std::future<void> recordingProbe; // asks the sound server after the start; waited for at quit
};

} // namespace orvanthe
