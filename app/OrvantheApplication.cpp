#include "app/OrvantheApplication.h"

#include "app/CommandLineFiles.h"
#include "app/MainComponent.h"
#include "app/Updater.h"
#include "app/WindowAppearance.h"
#include "engine/AudioOutput.h"
#include "model/LibraryStore.h"

namespace orvanthe
{

OrvantheApplication::~OrvantheApplication()
{
    mainWindow = nullptr;
    tooltipWindow = nullptr;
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
        if (! paths.isEmpty())
            SingleInstance::handOver (socket, paths);
        quit();
        return;
    }

    terminationSignal = std::make_unique<TerminationSignal> (
        []
        {
            if (auto* app = JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });

    tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, 700);
    mainWindow = std::make_unique<MainWindow> (this);
    mainWindow->sendLookAndFeelChange();

    if (Updater::isConfigured())
        Updater::start();

    importFiles (files);
}

void OrvantheApplication::shutdown()
{
    if (singleInstance == nullptr)
        return; // a second launch that handed its files over built nothing
    mainWindow = nullptr;
    tooltipWindow = nullptr;
    AudioOutput::shared().shutdown();
    terminationSignal = nullptr;
    singleInstance = nullptr;
}

void OrvantheApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    importFiles (
        CommandLineFiles::existing (CommandLineFiles::tokens (commandLine), juce::File::getCurrentWorkingDirectory()));
}

void OrvantheApplication::systemRequestedQuit()
{
    quit();
}

void OrvantheApplication::importFiles (const std::vector<juce::File>& files)
{
    // The player model's import takes these once it lands; until then they are dropped.
    juce::ignoreUnused (files);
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
        if (Updater::isConfigured())
            menu.addItem (CheckForUpdates, "Check for Updates\xe2\x80\xa6");
        juce::PopupMenu::Item quitItem ("Quit");
        quitItem.itemID = Quit;
        quitItem.shortcutKeyDescription = "Ctrl+Q";
        menu.addItem (quitItem);
    }
    else if (topLevelMenuIndex == 2)
    {
        // Enabled once the main component holds the player model.
        menu.addItem (PauseInPlace, "Pause in Place", false, false);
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
        case CheckForUpdates:
            Updater::checkForUpdates();
            break;
        case FullScreen:
            if (mainWindow != nullptr)
                toggleNativeFullScreen (*mainWindow);
            break;
        case Quit:
            systemRequestedQuit();
            break;
        default:
            break;
    }
}

} // namespace orvanthe
