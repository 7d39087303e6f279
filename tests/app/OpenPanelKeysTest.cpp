#include "app/MainComponent.h"
#include "look/OrvantheLookAndFeel.h"
#include "tests/app/MainWindowOnServer.h"
#include "tests/support/GuiTesting.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

/** The sidebar's open panel on the test's X server, with keys pressed on the server as a
    keyboard does, with and without a window manager. The panel opens in the working folder,
    which holds two recordings and a folder with one more. */
struct OpenPanelKeys : test::MainWindowOnServer, ::testing::WithParamInterface<bool>
{
    OpenPanelKeys()
        : MainWindowOnServer (GetParam())
    {
    }

    void SetUp() override
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel (&look);
        MainWindowOnServer::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        music.getChildFile ("Lessons").createDirectory();
        for (const auto& file : { music.getChildFile ("Autumn Leaves.wav"), music.getChildFile ("Blue Bossa.wav"),
                 music.getChildFile ("Lessons").getChildFile ("Scales.wav") })
            ASSERT_TRUE (test::writeSineWav (file, 44100.0, 1, 0.2, 440.0));
        music.setAsCurrentWorkingDirectory();
    }

    void TearDown() override
    {
        if (panel() != nullptr)
            panel()->exitModalState (0);
        home.setAsCurrentWorkingDirectory();
        MainWindowOnServer::TearDown();
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    }

    static juce::FileChooserDialogBox* panel() { return test::modalFileChooser(); }

    template <typename Part> static Part* partOf (juce::Component* whole = panel())
    {
        return test::partOf<Part> (whole);
    }

    static juce::FileBrowserComponent* browser() { return partOf<juce::FileBrowserComponent>(); }

    /** How many rows the panel's list shows, as its keys and clicks count them: -1 without a panel. */
    static int listedRows()
    {
        auto* b = browser();
        auto* list = b != nullptr ? dynamic_cast<juce::ListBox*> (b->getDisplayComponent()) : nullptr;
        if (list == nullptr || b->getDisplayComponent()->directoryContentsList.isStillLoading())
            return -1;
        int rows = 0;
        while (list->getRowContainingPosition (1, list->getRowPosition (rows, true).getCentreY()) == rows)
            ++rows;
        return rows;
    }

    /** Opens the panel as the drop zone's click does and waits until it has the keyboard and
        lists the folder it shows. */
    void openPanel (int rows)
    {
        main().sidebarView().presentOpenPanel();
        ASSERT_TRUE (until (
            [rows]
            {
                auto* box = panel();
                return box != nullptr && box->getPeer() != nullptr && box->getPeer()->isFocused()
                    && listedRows() == rows;
            }))
            << "the panel never took the keyboard";
    }

    static void press (const char* key) { pressKey (key); }

    /** Runs the message loop, and reads what the X server sent, until the condition holds: a key
        can wait in Xlib's queue while the connection has nothing more to read. */
    static bool until (const std::function<bool()>& condition)
    {
        return waitFor (
            [&condition]
            {
                readWindowEvents();
                return condition();
            });
    }

    /** Waits for the list to highlight the file, which the panel would open. */
    static bool selects (const juce::File& file)
    {
        return until (
            [&file]
            {
                auto* b = browser();
                return b != nullptr && b->getDisplayComponent()->getNumSelectedFiles() == 1
                    && b->getDisplayComponent()->getSelectedFile (0) == file;
            });
    }

    /** Waits for the panel to close and the import it asked for to reach the naming sheet. */
    bool imported (const juce::File& file)
    {
        return until (
            [&]
            {
                const auto& staged = main().playerModel().stagedImports;
                return panel() == nullptr && staged.has_value() && staged->size() == 1
                    && staged->front().source.getFileName() == file.getFileName();
            });
    }

    MainComponent& main() const { return window->mainComponent(); }

    OrvantheLookAndFeel look; // as the application installs it
    const juce::File home = juce::File::getCurrentWorkingDirectory();
    test::TempFolder musicFolder;
    const juce::File music = musicFolder.path();
};

TEST_P (OpenPanelKeys, ArrowsMoveThroughTheListAndReturnOpens)
{
    openPanel (3);
    press ("Down");
    EXPECT_TRUE (selects (music.getChildFile ("Autumn Leaves.wav")));
    press ("Down");
    EXPECT_TRUE (selects (music.getChildFile ("Blue Bossa.wav")));
    press ("Down");
    EXPECT_TRUE (selects (music.getChildFile ("Lessons")));
    press ("Up");
    EXPECT_TRUE (selects (music.getChildFile ("Blue Bossa.wav")));
    press ("Down");

    // Return on a folder goes into it; on a recording it opens that.
    press ("Return");
    ASSERT_TRUE (
        until ([this] { return browser() != nullptr && browser()->getRoot() == music.getChildFile ("Lessons"); }));
    ASSERT_TRUE (until ([] { return listedRows() == 1; }));
    press ("Down");
    EXPECT_TRUE (selects (music.getChildFile ("Lessons").getChildFile ("Scales.wav")));
    press ("Return");
    EXPECT_TRUE (imported (music.getChildFile ("Lessons").getChildFile ("Scales.wav")));
}

TEST_P (OpenPanelKeys, EscapeCancels)
{
    openPanel (3);
    press ("Down");
    press ("Escape");
    ASSERT_TRUE (until ([] { return panel() == nullptr; }));
    EXPECT_FALSE (main().playerModel().stagedImports.has_value());
    EXPECT_FALSE (main().playerModel().importing);
}

TEST_P (OpenPanelKeys, AClickOnTheFileBoxLeavesTheKeysWithTheList)
{
    // The open panel picks several files, which leaves its file box read-only: a click there must
    // not take the keys into a box that can use none of them.
    openPanel (3);
    auto* fileBox = partOf<juce::TextEditor>();
    ASSERT_NE (fileBox, nullptr);
    ASSERT_TRUE (fileBox->isReadOnly());
    clickAt (fileBox->getScreenBounds().getCentre());
    press ("Down");
    EXPECT_TRUE (selects (music.getChildFile ("Autumn Leaves.wav")));
    press ("Escape");
    EXPECT_TRUE (until ([] { return panel() == nullptr; }));
}

INSTANTIATE_TEST_SUITE_P (, OpenPanelKeys, ::testing::Bool(),
    [] (const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderOpenbox" : "WithoutWindowManager"; });

} // namespace
} // namespace orvanthe
