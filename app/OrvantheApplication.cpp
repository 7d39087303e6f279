#include "app/OrvantheApplication.h"

#include "app/AboutWindow.h"
#include "app/CommandLineFiles.h"
#include "app/MainComponent.h"
#include "app/MediaKeys.h"
#include "app/Updater.h"
#include "app/WindowAppearance.h"
#include "app/WindowManagerAtoms.h"
#include "engine/AudioOutput.h"
#include "look/AppFonts.h"
#include "model/LibraryStore.h"

#include <future>
#include <iostream>

namespace orvanthe
{
OrvantheApplication::~OrvantheApplication()
{
    mainWindow = nullptr;
    tooltips = nullptr;
    if (lookAndFeel != nullptr)
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
}

void OrvantheApplication::initialise (const juce::String&)
{
    // The arguments as a list: a file name with blanks, quotes, tabs or line ends stays whole.
    const auto files
        = CommandLineFiles::existing (getCommandLineParameterArray(), juce::File::getCurrentWorkingDirectory());

    const auto socket = SingleInstance::socketFor (LibraryStore::resolveRootDirectory());
    singleInstance = SingleInstance::claim (socket,
        [this] (const juce::StringArray& paths)
        { importFiles (CommandLineFiles::existing (paths, juce::File::getCurrentWorkingDirectory())); });
    if (singleInstance == nullptr)
    {
        juce::StringArray paths;
        for (const auto& file : files)
            paths.add (file.getFullPathName());
        if (! paths.isEmpty() && ! SingleInstance::handOver (socket, paths))
        {
            std::cerr << "Orvanthe is already running but did not answer; the files were not handed over." << std::endl;
            setApplicationReturnValue (1);
        }
        quit();
        return;
    }

    terminationSignal = std::make_unique<TerminationSignal> (
        []
        {
            if (auto* app = dynamic_cast<OrvantheApplication*> (JUCEApplicationBase::getInstance()))
                app->sessionEnds();
        });

    // The library and the installed fonts are read while JUCE connects to the display and sets
    // its desktop up, which is mostly waiting; each would otherwise hold the window back as long.
    auto store = std::async (std::launch::async,
        [] { return std::make_unique<LibraryStore> (LibraryStore::optionsForThisRun()); });
    auto families = std::async (std::launch::async, &AppFonts::installedPreferredFamilies);
    connectWithWindowManagerAtoms();
    // Without a display JUCE has no screen to place a window on, and would crash doing so.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << "Orvanthe needs a graphical display, and none could be opened (is DISPLAY set?)." << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }
    AppFonts::registerBundledFonts (families.get());
    lookAndFeel = std::make_unique<OrvantheLookAndFeel>();
    // JUCE makes a window with transparent corners only from shared-memory images, which it is
    // built without (CMakeLists.txt): without them such a window shows stale memory in its corners.
    lookAndFeel->setCompositingManager (juce::Desktop::canUseSemiTransparentWindows() ? compositingManagerWindow() : 0);
    juce::Desktop::getInstance().setDefaultLookAndFeel (lookAndFeel.get());
    tooltips = std::make_unique<TooltipKeeper> (
        [look = lookAndFeel.get()] (juce::TooltipWindow& window) { look->preparePopupWindow (window); });
    // Recording is taken as available, as it is wherever a sound server runs, until the server
    // has been asked (below).
    mainWindow = std::make_unique<MainWindow> (this, store.get(), true);
    tooltips->watch (*mainWindow);
    // The model has read the library's dark-mode setting by now.
    lookAndFeel->applyTheme();
    mainWindow->sendLookAndFeelChange();
    mainWindow->showFirstFrame();

    if (Updater::isConfigured())
        Updater::start();

    MediaKeys::install (
        [this] (MediaKeys::Command command)
        {
            if (mainWindow == nullptr)
                return;
            auto& model = mainWindow->mainComponent().playerModel();
            if (MediaKeys::togglesPlayback (command, model.playing))
                model.togglePlayPause();
        });

    importFiles (files);

    // The sound server is asked once the window has been painted: the answer only keeps or takes
    // away the record row, and opening the client library and reaching a slow server must not
    // hold the window back.
    startTimer (recordingProbeDelayMs);
}

void OrvantheApplication::timerCallback()
{
    stopTimer();
    askWhetherRecordingIsAvailable();
}

void OrvantheApplication::askWhetherRecordingIsAvailable()
{
    if (mainWindow == nullptr)
        return;
    auto& main = mainWindow->mainComponent();
    recordingProbe = std::async (std::launch::async,
        [window = juce::Component::SafePointer<MainComponent> (&main), ask = main.playerModel().recordingAvailable]
        {
            const bool available = ask();
            juce::MessageManager::callAsync (
                [window, available]
                {
                    if (window != nullptr)
                        window->setRecordingAvailable (available);
                });
        });
}

void OrvantheApplication::shutdown()
{
    if (singleInstance == nullptr)
        return; // a second launch that handed its files over built nothing
    if (recordingProbe.valid())
        recordingProbe.wait();
    // The menu bar goes with the window, after its content (MainWindow's destructor).
    if (mainWindow != nullptr && (lastSave == nullptr || ! lastSave->isDone()))
    {
        auto& model = mainWindow->mainComponent().playerModel();
        model.persistPosition();
        model.store->saveNow();
    }
    lastSave = nullptr;
    mainWindow = nullptr;
    tooltips = nullptr;
    AudioOutput::shared().shutdown();
    MediaKeys::uninstall();
    AboutWindow::instance = nullptr;
    terminationSignal = nullptr;
    singleInstance = nullptr;
    AppFonts::releaseBundledFonts();
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    lookAndFeel = nullptr;
}

void OrvantheApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    importFiles (
        CommandLineFiles::existing (CommandLineFiles::tokens (commandLine), juce::File::getCurrentWorkingDirectory()));
}

void OrvantheApplication::systemRequestedQuit()
{
    if (auto* last = theLastSave())
        last->userQuits();
    else
        quit();
}

void OrvantheApplication::sessionEnds()
{
    if (auto* last = theLastSave())
        last->sessionEnds (std::cerr);
    else
        quit();
}

LastSave* OrvantheApplication::theLastSave()
{
    if (lastSave == nullptr && mainWindow != nullptr)
        lastSave = std::make_unique<LastSave> (mainWindow->mainComponent().playerModel(), *mainWindow, [] { quit(); });
    return lastSave.get();
}

void OrvantheApplication::importFiles (const std::vector<juce::File>& files)
{
    if (! files.empty() && mainWindow != nullptr)
        mainWindow->mainComponent().playerModel().importFiles (files);
}

juce::StringArray OrvantheApplication::getMenuBarNames()
{
    return { "Orvanthe", "View", "Playback" };
}

juce::PopupMenu OrvantheApplication::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    if (topLevelMenuIndex == 0)
    {
        menu.addItem (About, "About Orvanthe");
        if (Updater::isConfigured())
            menu.addItem (CheckForUpdates, "Check for Updates\xe2\x80\xa6");
        menu.addSeparator();
        juce::PopupMenu::Item quitItem ("Quit");
        quitItem.itemID = Quit;
        quitItem.shortcutKeyDescription = "Ctrl+Q";
        menu.addItem (quitItem);
    }
    else if (topLevelMenuIndex == 2)
    {
        const bool ticked = mainWindow != nullptr && mainWindow->mainComponent().playerModel().stopPausesInPlace;
        menu.addItem (PauseInPlace, "Pause in Place", mainWindow != nullptr, ticked);
    }
    else
    {
        const bool fullScreen = mainWindow != nullptr && isNativeFullScreen (*mainWindow);
        juce::PopupMenu::Item item (fullScreen ? "Exit Full Screen" : "Enter Full Screen");
        item.itemID = FullScreen;
        item.shortcutKeyDescription = "F11";
        menu.addItem (item);
    }
    return menu;
}

void OrvantheApplication::menuItemSelected (int menuItemID, int)
{
    switch (menuItemID)
    {
        case About:
            AboutWindow::show();
            if (AboutWindow::instance != nullptr)
                tooltips->watch (*AboutWindow::instance);
            break;
        case CheckForUpdates:
            Updater::checkForUpdates();
            break;
        case FullScreen:
            if (mainWindow != nullptr)
                toggleNativeFullScreen (*mainWindow);
            break;
        case PauseInPlace:
            if (mainWindow != nullptr)
            {
                auto& model = mainWindow->mainComponent().playerModel();
                model.setStopPausesInPlace (! model.stopPausesInPlace);
                menuItemsChanged();
            }
            break;
        case Quit:
            systemRequestedQuit();
            break;
        default:
            break;
    }
}

} // namespace orvanthe
