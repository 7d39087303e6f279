#include "app/MainWindow.h"

#include "app/MainComponent.h"
#include "app/WindowAppearance.h"
#include "app/WindowEventQueue.h"
#include "app/WindowPlacement.h"
#include "look/AppSprites.h"
#include "look/Theme.h"
#include "model/DurableFile.h"
#include "model/LibraryStore.h"

namespace orvanthe
{
MainWindow::MainWindow (
    juce::MenuBarModel* menu, std::unique_ptr<LibraryStore> store, std::optional<bool> recordingAvailable)
    : juce::DocumentWindow ("Orvanthe", Theme::windowBackground(), juce::DocumentWindow::allButtons, false)
{
    setUsingNativeTitleBar (true);
    setMenuBar (menu);
    auto owned = std::make_unique<MainComponent> (std::move (store), recordingAvailable);
    content = owned.get();
    setContentOwned (owned.release(), true);
    setResizable (true, false);
    applyResizeLimits();
    // Onto the desktop once it is set up (each of the calls above would otherwise make a new
    // native window, one of them shown unpainted), and before the placement, whose frame sizes
    // need the native window.
    addToDesktop (getDesktopWindowStyleFlags());
    centreWithSize (getWidth(), getHeight());
    restorePlacement();
    setVisible (true);
    applyAppAppearance (*this);
    queuedEvents = juce::VBlankAttachment (this, [] { dispatchQueuedWindowEvents(); });
    startTimer (2000);
}

void MainWindow::timerCallback()
{
    // JUCE drops a window's image after three seconds without a paint, and the paint that makes
    // it again sends the window's bounds to the server once more. A window manager answers with a
    // configure event, which JUCE takes for the title bar being dragged: it closes the pop-up that
    // is open, the cheat sheet or the menu that very key or click had just opened. A pixel painted
    // now and then keeps the image.
    repaint (0, 0, 1, 1);
}

void MainWindow::showFirstFrame()
{
    // JUCE paints at its next refresh tick, and the first tick comes only after the message loop
    // has started its timer thread: painting now puts the window on screen about a tick sooner.
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
    setLogoIcon();
}

void MainWindow::setLogoIcon()
{
    // Linux puts the logo in the window icon, where the window manager shows it, instead of
    // the title bar.
    const auto logo = AppSprites::velmor();
    if (logo == nullptr)
        return;
    juce::Image icon (juce::Image::ARGB, 128, 128, true);
    juce::Graphics g (icon);
    // On the window's own background, so the ink stays readable on any panel.
    g.setColour (Theme::windowBackground());
    g.fillRoundedRectangle (icon.getBounds().toFloat(), 20.0f);
    logo->drawWithin (g, icon.getBounds().toFloat().reduced (14.0f), juce::RectanglePlacement::centred, 1.0f);
    // DocumentWindow::setIcon only draws JUCE's own title bar; the native window takes it here.
    if (auto* peer = getPeer())
        peer->setIcon (icon);
}

MainWindow::~MainWindow()
{
    saveWindowState();
    // The content goes first: taking the menu bar away lays the window out again, and views about
    // to go need not measure their texts once more (a huge title took seconds).
    clearContentComponent();
    setMenuBar (nullptr);
}

void MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void MainWindow::focusGained (FocusChangeType)
{
    // The window system hands the window its focus back after the component that last held it
    // went (a sheet that closed meanwhile): the window itself has no keys, so they go on to the
    // main component, or the sheet it shows, before any key can arrive.
    if (auto* main = getContentComponent())
        main->grabKeyboardFocus();
}

void MainWindow::applyResizeLimits()
{
    // The menu bar sits inside the window, so its height counts too.
    const auto minimum = content->minimumSize();
    const auto border = getContentComponentBorder();
    setResizeLimits (minimum.x + border.getLeftAndRight(), minimum.y + border.getTopAndBottom(), 10000, 10000);
}

juce::File MainWindow::placementFile()
{
    return LibraryStore::resolveRootDirectory().getChildFile ("window-state.txt");
}

std::optional<WindowPlacement> MainWindow::acceptedPlacement (const juce::String& stateText)
{
    const auto placement = parseWindowPlacement (stateText);
    if (! placement)
        return std::nullopt;
    juce::Array<juce::Rectangle<int>> userAreas;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        userAreas.add (display.userArea);
    const auto& limits = *getConstrainer(); // set by applyResizeLimits in the constructor
    return fitToDisplays (*placement, { limits.getMinimumWidth(), limits.getMinimumHeight() }, userAreas);
}

void MainWindow::restorePlacement()
{
    const auto placement = acceptedPlacement (readWindowStateText (placementFile()));
    if (! placement)
    {
        // The first start fills the work area with the window and its frame.
        if (const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        {
            awaitWindowFrame (*this);
            const auto frame = getPeer()->getFrameSizeIfPresent();
            setBounds (frame ? frame->subtractedFrom (primary->userArea) : primary->userArea);
        }
        return;
    }

    // JUCE remembers the bounds the window had before a restore; restoring the bounds alone first
    // makes them the ones a full-screen window writes back at quit.
    if (placement->fullScreen)
        restoreWindowStateFromString (toStateString ({ false, placement->bounds, placement->frame }));
    restoreWindowStateFromString (toStateString (*placement));
}

void MainWindow::saveWindowState()
{
    if (isNativeFullScreen (*this))
        return;
    // JUCE's state string: "fs " when full screen, the bounds, and on Linux the frame suffix;
    // kept only as far as the next start would take it.
    const auto placement = acceptedPlacement (getWindowStateAsString());
    if (! placement)
        return;
    const auto file = placementFile();
    file.getParentDirectory().createDirectory();
    // As the library document is replaced: a write that fails (a full disk) leaves the old
    // placement whole rather than an empty file.
    const auto text = toStateString (*placement).toStdString();
    replaceFileDurably (file, text.data(), text.size());
}

} // namespace orvanthe
