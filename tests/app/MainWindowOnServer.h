#pragma once

#include "app/MainWindow.h"
#include "tests/app/XServerTest.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TestFiles.h"

#include <functional>
#include <memory>

namespace orvanthe::test
{

/** The program's main window on the test's X server, over an empty library of the test's own,
    with the keys; under openbox when asked (skipped where openbox cannot start). */
struct MainWindowOnServer : XServerTest
{
    explicit MainWindowOnServer (bool underOpenbox);

    void SetUp() override;
    /** Closes the about window and the main window. */
    void TearDown() override;

    /** Runs between the window's construction and its first frame, where the application applies
        the look for the library's theme. */
    virtual void windowBuilt() { }

    /** Runs the message loop until the condition holds; the bound only catches a hang. */
    static bool waitFor (const std::function<bool()>& condition, int milliseconds = 10000);

    const bool withWindowManager;
    std::unique_ptr<WindowManager> manager;
    TempFolder temp;
    std::unique_ptr<ScopedEnvironmentVariable> library;
    std::unique_ptr<MainWindow> window;
};

} // namespace orvanthe::test
