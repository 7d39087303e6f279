#include "app/AboutView.h"
#include "app/AboutWindow.h"
#include "app/Acknowledgements.h"
#include "app/MainComponent.h"
#include "app/MainWindow.h"
#include "tests/app/XServerTest.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvanthe
{
namespace
{

/** The real window on the test's X server, keys pressed through its peer: they go where the
    framework sends a key the X server delivers, to the focused component and up its parents. */
struct KeysAfterSheets : test::XServerTest
{
    void SetUp() override
    {
        XServerTest::SetUp();
        if (IsSkipped())
            return;
        library = std::make_unique<test::ScopedEnvironmentVariable> (
            "ORVANTHE_LIBRARY_ROOT", temp.path().getFullPathName());
        window = std::make_unique<MainWindow> (nullptr);
        // The X server takes a focus request only once the window is mapped.
        ASSERT_TRUE (waitFor (
            [this]
            {
                if (! main().hasKeyboardFocus (false))
                    main().grabKeyboardFocus();
                return main().hasKeyboardFocus (false);
            }));
    }

    void TearDown() override
    {
        AboutWindow::instance.reset();
        window.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    MainComponent& main() const { return window->mainComponent(); }
    PlayerModel& model() const { return main().playerModel(); }

    /** A key as the X server hands it to the main window. */
    void press (const juce::KeyPress& key) const { window->getPeer()->handleKeyPress (key); }

    void type (const juce::String& text) const
    {
        for (const auto c : text)
            press (juce::KeyPress ((int) c, 0, c));
    }

    /** A left click as the X server hands it to the main window, at a point of `component`. */
    void click (juce::Component& component) const
    {
        auto& peer = *window->getPeer();
        const auto at = peer.globalToLocal (component.getScreenBounds().getCentre().toFloat());
        const auto time = juce::Time::currentTimeMillis();
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
            juce::ModifierKeys::currentModifiers.withFlags (juce::ModifierKeys::leftButtonModifier),
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
            juce::ModifierKeys::currentModifiers.withoutMouseButtons(), juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation, time + 1);
    }

    /** Runs the message loop until the condition holds; the bound only catches a hang. */
    static bool waitFor (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 1000 && ! condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return condition();
    }

    /** Raises a pending record and waits until its sheet holds the keys. */
    void raise (const std::function<void (PlayerModel&)>& pending) const
    {
        pending (model());
        model().sendChangeMessage();
        ASSERT_TRUE (waitFor (
            [this]
            {
                const auto* sheet = main().promptOverlayView().sheet.get();
                return sheet != nullptr && sheet->hasKeyboardFocus (true);
            }));
    }

    void openViewerWithSearchFocused() const
    {
        model().setNotesViewerOpen (true);
        ASSERT_TRUE (waitFor ([this] { return main().notesViewerView().isShowing(); }));
        main().notesViewerView().searchField.grabKeyboardFocus();
        ASSERT_TRUE (main().notesViewerView().searchField.hasKeyboardFocus (false));
    }

    test::TempFolder temp;
    std::unique_ptr<test::ScopedEnvironmentVariable> library;
    std::unique_ptr<MainWindow> window;
};

TEST_F (KeysAfterSheets, AKeyAfterEachSheetReachesTheKeyMap)
{
    using Mods = juce::ModifierKeys;
    struct Row
    {
        const char* name;
        std::function<void (KeysAfterSheets&)> open;
        std::function<void (KeysAfterSheets&)> close;
    };
    const auto escape = [] (KeysAfterSheets& t) { t.press (juce::KeyPress (juce::KeyPress::escapeKey)); };
    const auto nameAndReturn = [] (KeysAfterSheets& t)
    {
        t.type ("Riff");
        t.press (juce::KeyPress (juce::KeyPress::returnKey));
    };
    const Row rows[] = {
        { "naming sheet, Escape",
            [] (auto& t) { t.raise ([] (auto& m) { m.stagedImports = std::vector<StagedImport> (1); }); }, escape },
        { "info sheet, Escape", [] (auto& t) { t.raise ([] (auto& m) { m.infoPrompt = PlayerModel::InfoPrompt {}; }); },
            escape },
        { "info sheet, Return", [] (auto& t) { t.raise ([] (auto& m) { m.infoPrompt = PlayerModel::InfoPrompt {}; }); },
            [] (auto& t) { t.press (juce::KeyPress (juce::KeyPress::returnKey)); } },
        { "delete confirmation, Escape",
            [] (auto& t) { t.raise ([] (auto& m) { m.pendingDelete = std::set<juce::Uuid> { juce::Uuid() }; }); },
            escape },
        { "note delete confirmation, Escape",
            [] (auto& t) { t.raise ([] (auto& m) { m.pendingNoteDelete = Note {}; }); }, escape },
        { "note sheet, Escape", [] (auto& t) { t.raise ([] (auto& m) { m.notePrompt = PlayerModel::NotePrompt {}; }); },
            escape },
        { "note sheet, a name and Return",
            [] (auto& t) { t.raise ([] (auto& m) { m.notePrompt = PlayerModel::NotePrompt {}; }); }, nameAndReturn },
        { "group sheet, a name and Return",
            [] (auto& t) { t.raise ([] (auto& m) { m.groupPrompt = GroupPrompt {}; }); }, nameAndReturn },
        { "note-group sheet, Escape", [] (auto& t) { t.raise ([] (auto& m) { m.noteGroupPrompt = GroupPrompt {}; }); },
            escape },
        { "link tool, Escape",
            [] (auto& t)
            {
                t.raise (
                    [] (auto& m) {
                        m.linkToolPrompt
                            = PlayerModel::LinkToolPrompt { "https://video.example.org/1", std::nullopt, false, 0 };
                    });
            },
            escape },
        { "cheat sheet, Escape",
            [] (auto& t)
            {
                t.press (juce::KeyPress ('/', Mods::shiftModifier, '?'));
                ASSERT_TRUE (t.waitFor (
                    [&t]
                    {
                        const auto& popup = t.main().waveformPanelView().cheatSheet;
                        return popup != nullptr && popup->box != nullptr && popup->box->isShowing();
                    }));
            },
            escape },
        { "notes viewer, its back button", [] (auto& t) { t.openViewerWithSearchFocused(); },
            [] (auto& t) { t.click (t.main().notesViewerView().backButton); } },
        { "notes viewer, Escape in its empty search field", [] (auto& t) { t.openViewerWithSearchFocused(); }, escape },
        { "library search, Escape",
            [] (auto& t)
            {
                t.main().sidebarView().searchBox.grabKeyboardFocus();
                ASSERT_TRUE (t.main().sidebarView().searchBox.hasKeyboardFocus (false));
            },
            escape },
        { "about window, closed",
            [] (auto&)
            {
                AboutWindow::show();
                ASSERT_TRUE (waitFor ([] { return AboutWindow::instance->hasKeyboardFocus (true); }));
            },
            [] (auto&) { AboutWindow::instance->closeButtonPressed(); } },
        // Last: the about window stays open behind it.
        { "licence window, Escape",
            [] (auto&)
            {
                AboutWindow::show();
                auto* dialog = AboutView::showLicence (acknowledgements().front());
                ASSERT_NE (dialog, nullptr);
                ASSERT_TRUE (waitFor ([dialog] { return dialog->isShowing() && dialog->isCurrentlyModal(); }));
            },
            escape },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        row.open (*this);
        if (HasFatalFailure())
            return;
        syncWithServer();
        EXPECT_TRUE (! main().hasKeyboardFocus (false) || main().isCurrentlyBlockedByAnotherModalComponent())
            << "the sheet should hold the keys while it is up";

        row.close (*this);
        EXPECT_TRUE (waitFor (
            [this]
            {
                return ! main().promptOverlayView().isVisible() && ! model().cheatSheetOpen && ! model().notesViewerOpen
                    && juce::Component::getCurrentlyModalComponent() == nullptr && main().hasKeyboardFocus (false);
            }));
        syncWithServer();
        EXPECT_TRUE (main().hasKeyboardFocus (false));
        EXPECT_TRUE (window->getPeer()->isFocused()) << "the window itself should have the X server's keys";

        const bool before = model().videoVisible;
        press (juce::KeyPress ('v', 0, 'v'));
        EXPECT_NE (model().videoVisible, before) << "the key did not reach the key map";
    }
}

// The window system gives the focus back to the window itself when what last held it went
// meanwhile; the window has no keys of its own.
TEST_F (KeysAfterSheets, TheWindowPassesItsFocusOn)
{
    window->grabKeyboardFocus();
    EXPECT_TRUE (main().hasKeyboardFocus (false));

    model().notePrompt = PlayerModel::NotePrompt {};
    model().sendChangeMessage();
    ASSERT_TRUE (waitFor ([this] { return main().promptOverlayView().sheet != nullptr; }));
    window->grabKeyboardFocus();
    EXPECT_TRUE (main().promptOverlayView().sheet->hasKeyboardFocus (true)) << "the sheet that is up gets it";
}

} // namespace
} // namespace orvanthe
