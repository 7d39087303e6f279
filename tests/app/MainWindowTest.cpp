/*
 * Checks how the main window's place travels between a text file and the screen. A test writes a
 * placement text and builds a window, which reads it and fits it to its limits and the screen;
 * destroying the window writes the file again, and parseWindowPlacement reads the result. The end
 * of a block or a reset pointer is therefore the moment of saving. The fixtures set the library
 * root variable first, as the placement file lies in that folder.
 */
#include "app/MainWindow.h"

#include "app/WindowPlacement.h"
#include "tests/app/XServerTest.h"
#include "tests/support/RoomTaken.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

namespace orvanthe
{
namespace
{

struct MainWindowPlacement : test::XServerTest
{
    void SetUp() override
    {
        XServerTest::SetUp();
        if (IsSkipped())
            return;
        library = std::make_unique<test::ScopedEnvironmentVariable> (
            "ORVANTHE_LIBRARY_ROOT", temp.path().getFullPathName());
    }

    juce::Rectangle<int> primaryUserArea() const
    {
        // Needs the X server of SetUp, as there is no primary display without one. The user area
        // leaves out what docks and panels reserve.
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    }

    test::TempFolder temp;
    std::unique_ptr<test::ScopedEnvironmentVariable> library;
};

TEST_F (MainWindowPlacement, FirstRunFillsThePrimaryDisplay)
{
    MainWindow window (nullptr);
    EXPECT_TRUE (window.isVisible());
    EXPECT_EQ (window.getBounds(), primaryUserArea());
}

TEST_F (MainWindowPlacement, TheLogoIsTheWindowIcon)
{
    MainWindow window (nullptr);
    window.showFirstFrame();
    // Lets JUCE's own connection send what it queued.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // A second connection sees what the server itself holds, not JUCE's view of it.
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const auto xWindow = (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    XGetWindowProperty (display, xWindow, XInternAtom (display, "_NET_WM_ICON", False), 0, 4, False, AnyPropertyType,
        &type, &format, &count, &remaining, &data);
    ASSERT_NE (data, nullptr);
    // Xlib hands 32-bit properties over as an array of long, 8 bytes each on 64-bit Linux. The
    // icon starts with its width and height, which the four items requested cover.
    const auto* words = reinterpret_cast<const unsigned long*> (data);
    EXPECT_EQ (words[0], 128u);
    EXPECT_EQ (words[1], 128u);
    XFree (data);
    XCloseDisplay (display);
}

TEST_F (MainWindowPlacement, RestoresAndWritesBackTheBounds)
{
    // A tab, a line break and a surplus fifth number must not disturb the four that count.
    ASSERT_TRUE (MainWindow::placementFile().replaceWithText ("\t30 40\n900 600 99"));
    {
        MainWindow window (nullptr);
        EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (30, 40, 900, 600));
        EXPECT_FALSE (window.isFullScreen());
    }
    const auto written = parseWindowPlacement (MainWindow::placementFile().loadFileAsString());
    ASSERT_TRUE (written.has_value());
    EXPECT_FALSE (written->fullScreen);
    EXPECT_EQ (written->bounds, juce::Rectangle<int> (30, 40, 900, 600));
}

TEST_F (MainWindowPlacement, FullScreenPrefixAndLimits)
{
    ASSERT_TRUE (MainWindow::placementFile().replaceWithText ("Fs 10 20 1180 760"));
    {
        MainWindow window (nullptr);
        EXPECT_TRUE (window.isFullScreen());
    }
    // The prefix was read as "Fs" and comes back in lower case, and the four numbers are still the
    // windowed bounds, not the screen's.
    EXPECT_TRUE (MainWindow::placementFile().loadFileAsString().startsWith ("fs 10 20 1180 760"))
        << MainWindow::placementFile().loadFileAsString();

    // Too small for the panels: the limits raise it.
    ASSERT_TRUE (MainWindow::placementFile().replaceWithText ("10 20 300 200"));
    MainWindow window (nullptr);
    EXPECT_EQ (window.getWidth(), 850);
    // 850 x 520 is the content's minimum with no extra panel shown; the window's own border comes
    // on top of the height.
    EXPECT_EQ (window.getHeight(), 520 + window.getContentComponentBorder().getTopAndBottom());
}

TEST_F (MainWindowPlacement, OffScreenBoundsComeBack)
{
    ASSERT_TRUE (MainWindow::placementFile().replaceWithText ("20000 20000 900 600"));
    MainWindow window (nullptr);
    const auto screen = primaryUserArea();
    EXPECT_TRUE (screen.contains (window.getBounds())) << window.getBounds().toString();
}

TEST_F (MainWindowPlacement, HostileStateComesBackOnScreenAndIsWrittenBackSo)
{
    const auto screen = primaryUserArea();
    struct Row
    {
        const char* text;
        bool fullScreen;
        juce::Rectangle<int> bounds;
    };
    // The rows strain the integer arithmetic: -2147483000 + 2147483647 gives a right edge of 647,
    // so that window still overlaps the screen and keeps its y and height, while 2147483600 + 5000
    // would pass the largest int by 4953. Oversized sides shrink to the screen's.
    const Row rows[] = {
        { "fs -47 -47 2147483647 2147483647", true, screen },
        { "-2147483000 100 2147483647 600", false, { screen.getX(), 100, screen.getWidth(), 600 } },
        { "2147483600 2147483600 5000 5000", false, screen },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        ASSERT_TRUE (MainWindow::placementFile().replaceWithText (row.text));
        {
            MainWindow window (nullptr);
            EXPECT_EQ (window.isFullScreen(), row.fullScreen);
            // For full screen the row holds the windowed bounds, which are checked through the
            // file below.
            if (! row.fullScreen)
            {
                EXPECT_EQ (window.getBounds(), row.bounds);
            }
        }
        const auto written = parseWindowPlacement (MainWindow::placementFile().loadFileAsString());
        ASSERT_TRUE (written.has_value());
        EXPECT_EQ (written->fullScreen, row.fullScreen);
        EXPECT_EQ (written->bounds, row.bounds);
    }

    // 200 MB, sparse: only its start is read.
    ASSERT_TRUE (MainWindow::placementFile().replaceWithText ("30 40 900 600 "));
    // Growing the file by truncate adds zero bytes without filling the disk; the space after 600
    // ends the number before them. 200 << 20 is 209715200 bytes.
    ASSERT_EQ (::truncate (MainWindow::placementFile().getFullPathName().toRawUTF8(), 200 << 20), 0);
    MainWindow window (nullptr);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (30, 40, 900, 600));
}

/** The placement file in a library folder that a test fills up (on the small disk where the test
    has one). */
struct MainWindowPlacementShortOfRoom : test::XServerTest
{
    void SetUp() override
    {
        XServerTest::SetUp();
        if (IsSkipped())
            return;
        root = test::libraryShortOfRoom (temp);
        library = std::make_unique<test::ScopedEnvironmentVariable> ("ORVANTHE_LIBRARY_ROOT", root.getFullPathName());
    }

    test::TempFolder temp;
    juce::File root;
    std::unique_ptr<test::ScopedEnvironmentVariable> library;
};

TEST_F (MainWindowPlacementShortOfRoom, AWriteThatFailsLeavesTheOldPlacementWhole)
{
    const auto file = MainWindow::placementFile();
    ASSERT_TRUE (file.replaceWithText ("30 40 900 600"));
    auto window = std::make_unique<MainWindow> (nullptr);
    ASSERT_EQ (window->getBounds(), juce::Rectangle<int> (30, 40, 900, 600));
    // The move gives the window something new to write; without it an unchanged file would prove
    // nothing.
    window->setBounds (50, 60, 1000, 700);
    {
        test::RoomTaken full (root, 0);
        ASSERT_TRUE (full.isTaken());
        // Destroyed while full still holds the room, so the save at this point finds none.
        window = nullptr;
    }
    EXPECT_EQ (file.loadFileAsString(), "30 40 900 600");
    // The pattern matches hidden temporary files, which a failed write could leave behind.
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFiles, ".*.tmp"), 0);

    // With room, the window's new place is written.
    window = std::make_unique<MainWindow> (nullptr);
    window->setBounds (50, 60, 1000, 700);
    window = nullptr;
    const auto written = parseWindowPlacement (file.loadFileAsString());
    ASSERT_TRUE (written.has_value());
    EXPECT_EQ (written->bounds, juce::Rectangle<int> (50, 60, 1000, 700));
}

// Openbox puts a title bar and borders around the window; on a first start the window and its
// frame fill the work area, so nothing of it lies below the screen.
TEST_F (MainWindowPlacement, UnderAWindowManagerTheFirstWindowFitsWithItsFrame)
{
    // Started before the window, so that openbox can frame it as soon as it is mapped, and
    // declared first, so that it outlives the window.
    test::WindowManager manager;
    if (! manager.running())
        GTEST_SKIP() << "needs openbox";
    const auto workArea = primaryUserArea();
    juce::Rectangle<int> firstBounds;
    {
        MainWindow window (nullptr);
        window.showFirstFrame();
        // Gives an empty rectangle while the frame size is unknown; that differs from the work
        // area and keeps the loop below going, for up to 500 rounds of 10 ms.
        const auto frameAround = [&window]
        {
            const auto frame = window.getPeer()->getFrameSizeIfPresent();
            return frame ? frame->addedTo (window.getBounds()) : juce::Rectangle<int>();
        };
        // Mapped, framed and placed by the window manager in its own time.
        for (int i = 0; i < 500 && frameAround() != workArea; ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            syncWithServer();
        }
        const auto frame = window.getPeer()->getFrameSizeIfPresent();
        ASSERT_TRUE (frame && frame->getTop() > 0) << "openbox gives the window a title bar";
        EXPECT_EQ (frameAround(), workArea);
        // Taken without the frame: if the outer rectangle were stored, the window could grow by
        // its frame at the next start.
        firstBounds = window.getBounds();
    }
    const auto written = parseWindowPlacement (MainWindow::placementFile().loadFileAsString());
    ASSERT_TRUE (written.has_value());
    EXPECT_EQ (written->bounds, firstBounds) << "the next start finds the window where it was";
}

} // namespace
} // namespace orvanthe
