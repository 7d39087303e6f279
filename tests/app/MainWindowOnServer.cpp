/*
 * Brings the real main window up on a test X server and holds the test back until the window has
 * the keyboard. SetUp starts the optional window manager and sets the library variable before it
 * builds the window, so the window is managed and finds the test's library from the start.
 * TearDown closes the windows and lets the message loop run briefly.
 */
#include "tests/app/MainWindowOnServer.h"

#include "app/AboutWindow.h"
#include "app/MainComponent.h"
#include "tests/support/EngineDriver.h"

namespace orvanthe::test
{

MainWindowOnServer::MainWindowOnServer (bool underOpenbox)
    : withWindowManager (underOpenbox)
{
}

void MainWindowOnServer::SetUp()
{
    XServerTest::SetUp();
    // A skip in the base SetUp ends just that function, so it has to be asked for here.
    if (IsSkipped())
        return;
    if (withWindowManager)
    {
        manager = std::make_unique<WindowManager>();
        if (! manager->running())
            GTEST_SKIP() << "needs openbox";
    }
    library = std::make_unique<ScopedEnvironmentVariable> ("ORVANTHE_LIBRARY_ROOT", temp.path().getFullPathName());
    window = std::make_unique<MainWindow> (nullptr);
    windowBuilt();
    window->showFirstFrame();
    // The X server takes a focus request only once the window is mapped; a window manager
    // gives the new window the focus itself.
    ASSERT_TRUE (waitFor (
        [this]
        {
            auto& main = window->mainComponent();
            if (! main.hasKeyboardFocus (false))
                main.grabKeyboardFocus();
            return main.hasKeyboardFocus (false) && window->getPeer()->isFocused();
        }));
}

void MainWindowOnServer::TearDown()
{
    // The about window is held in a static, so destroying the fixture would not close it.
    AboutWindow::instance.reset();
    window.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

bool MainWindowOnServer::waitFor (const std::function<bool()>& condition, int milliseconds)
{
    return dispatchUntil (condition, milliseconds);
}

} // namespace orvanthe::test
