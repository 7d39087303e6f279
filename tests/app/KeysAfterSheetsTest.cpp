#include "app/AboutView.h"
#include "app/AboutWindow.h"
#include "app/Acknowledgements.h"
#include "app/MainComponent.h"
#include "tests/app/MainWindowOnServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvanthe
{
namespace
{

/** The real window on the test's X server, with keys pressed on the server as a keyboard does:
    they reach the window only through the X connection, in the order they were typed. */
struct KeysOnTheWindow : test::MainWindowOnServer
{
    using MainWindowOnServer::MainWindowOnServer;

    MainComponent& main() const { return window->mainComponent(); }
    PlayerModel& model() const { return main().playerModel(); }

    static void type (const juce::String& text)
    {
        for (const auto c : text)
            pressKey (juce::String::charToString (c).toRawUTF8());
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

    /** Runs the message loop through the first display refresh of the window at which `at` holds,
        and returns what `after` finds once JUCE's and the program's work at that refresh is done,
        before the loop turns to the X connection again. `at` runs before the program's own work
        there: JUCE calls the newest listener first. The bound only catches a hang. */
    bool throughRefreshWhere (
        std::function<bool()> at, std::function<bool()> after = [] { return true; })
    {
        struct State
        {
            bool reached = false;
            std::optional<bool> found;
            bool abandoned = false;
        };
        auto state = std::make_shared<State>();
        juce::VBlankAttachment refresh (window.get(),
            [state, at = std::move (at), after = std::move (after)]
            {
                if (state->reached || ! at())
                    return;
                state->reached = true;
                // Posted now, so handled straight after this refresh's timer message.
                juce::MessageManager::callAsync (
                    [state, after]
                    {
                        if (! state->abandoned)
                            state->found = after();
                    });
            });
        const bool done = waitFor ([&state] { return state->found.has_value(); }, 20000);
        state->abandoned = true;
        return done && *state->found;
    }

    /** Runs the message loop through a refresh at which JUCE paints whatever the window still has
        to paint: no earlier paint is still in flight then. */
    bool throughAPaintingRefresh()
    {
        return throughRefreshWhere ([this] { return ! paintInFlight (*window->getPeer()); });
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

    bool cheatSheetShown() const
    {
        const auto& popup = main().waveformPanelView().cheatSheet;
        return popup != nullptr && popup->box != nullptr && popup->box->isShowing();
    }

    void openCheatSheet() const
    {
        pressKey ("question");
        ASSERT_TRUE (waitFor ([this] { return cheatSheetShown(); }));
    }

    void openViewerWithSearchFocused() const
    {
        model().setNotesViewerOpen (true);
        ASSERT_TRUE (waitFor ([this] { return main().notesViewerView().isShowing(); }));
        main().notesViewerView().searchField.grabKeyboardFocus();
        ASSERT_TRUE (main().notesViewerView().searchField.hasKeyboardFocus (false));
    }

    bool keysAreBack() const
    {
        return ! main().promptOverlayView().isVisible() && ! model().cheatSheetOpen && ! model().notesViewerOpen
            && juce::Component::getCurrentlyModalComponent() == nullptr && main().hasKeyboardFocus (false)
            && window->getPeer()->isFocused();
    }

    /** Each way of closing each sheet or window, then V, which the key map answers. A sheet and
        the cheat sheet go within the closing key, so V is typed straight after it, before the
        program has read either: both wait on the connection together. */
    void aKeyAfterEachSheetReachesTheKeyMap()
    {
        struct Row
        {
            const char* name;
            std::function<void (KeysOnTheWindow&)> open;
            std::function<void (KeysOnTheWindow&)> close;
            bool goesWithinTheKey;
        };
        const auto escape = [] (KeysOnTheWindow&) { pressKey ("Escape"); };
        const auto nameAndReturn = [] (KeysOnTheWindow&)
        {
            type ("Riff");
            pressKey ("Return");
        };
        const auto openAbout = [] (KeysOnTheWindow&)
        {
            AboutWindow::show();
            ASSERT_TRUE (waitFor (
                []
                {
                    auto* about = AboutWindow::instance.get();
                    return about->hasKeyboardFocus (true) && about->getPeer()->isFocused();
                }));
        };
        const Row rows[] = {
            { "naming sheet, Escape",
                [] (auto& t) { t.raise ([] (auto& m) { m.stagedImports = std::vector<StagedImport> (1); }); }, escape,
                true },
            { "info sheet, Escape",
                [] (auto& t) { t.raise ([] (auto& m) { m.infoPrompt = PlayerModel::InfoPrompt {}; }); }, escape, true },
            { "info sheet, Return",
                [] (auto& t) { t.raise ([] (auto& m) { m.infoPrompt = PlayerModel::InfoPrompt {}; }); },
                [] (auto&) { pressKey ("Return"); }, true },
            { "delete confirmation, Escape",
                [] (auto& t) { t.raise ([] (auto& m) { m.pendingDelete = std::set<juce::Uuid> { juce::Uuid() }; }); },
                escape, true },
            { "note delete confirmation, Escape",
                [] (auto& t) { t.raise ([] (auto& m) { m.pendingNoteDelete = Note {}; }); }, escape, true },
            { "note sheet, Escape",
                [] (auto& t) { t.raise ([] (auto& m) { m.notePrompt = PlayerModel::NotePrompt {}; }); }, escape, true },
            { "note sheet, a name and Return",
                [] (auto& t) { t.raise ([] (auto& m) { m.notePrompt = PlayerModel::NotePrompt {}; }); }, nameAndReturn,
                true },
            { "group sheet, a name and Return",
                [] (auto& t) { t.raise ([] (auto& m) { m.groupPrompt = GroupPrompt {}; }); }, nameAndReturn, true },
            { "note-group sheet, Escape",
                [] (auto& t) { t.raise ([] (auto& m) { m.noteGroupPrompt = GroupPrompt {}; }); }, escape, true },
            { "link tool, Escape",
                [] (auto& t)
                {
                    t.raise (
                        [] (auto& m) {
                            m.linkToolPrompt
                                = PlayerModel::LinkToolPrompt { "https://video.example.org/1", std::nullopt, false, 0 };
                        });
                },
                escape, true },
            { "cheat sheet, Escape", [] (auto& t) { t.openCheatSheet(); }, escape, true },
            { "cheat sheet, ?", [] (auto& t) { t.openCheatSheet(); }, [] (auto&) { pressKey ("question"); }, true },
            { "notes viewer, its back button", [] (auto& t) { t.openViewerWithSearchFocused(); },
                [] (auto& t) { t.click (t.main().notesViewerView().backButton); }, false },
            { "notes viewer, Escape in its empty search field", [] (auto& t) { t.openViewerWithSearchFocused(); },
                escape, false },
            { "library search, Escape",
                [] (auto& t)
                {
                    t.main().sidebarView().searchBox.grabKeyboardFocus();
                    ASSERT_TRUE (t.main().sidebarView().searchBox.hasKeyboardFocus (false));
                },
                escape, false },
            { "about window, Escape", openAbout, escape, false },
            { "licence window, then the about window under it, Escape each",
                [openAbout] (auto& t)
                {
                    openAbout (t);
                    juce::Component::SafePointer<juce::DialogWindow> dialog (
                        AboutView::showLicence (acknowledgements().front(), AboutWindow::instance.get()));
                    ASSERT_NE (dialog, nullptr);
                    ASSERT_TRUE (waitFor ([dialog] { return dialog->isShowing() && dialog->getPeer()->isFocused(); }));
                },
                [] (auto&)
                {
                    pressKey ("Escape");
                    ASSERT_TRUE (waitFor (
                        []
                        {
                            auto* about = AboutWindow::instance.get();
                            return juce::Component::getCurrentlyModalComponent() == nullptr && about != nullptr
                                && about->getPeer()->isFocused();
                        }))
                        << "the about window has the keys again";
                    pressKey ("Escape");
                },
                false },
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.name);
            row.open (*this);
            if (HasFatalFailure())
                return;
            syncWithServer();
            EXPECT_TRUE (! main().hasKeyboardFocus (false) || main().isCurrentlyBlockedByAnotherModalComponent()
                || ! window->getPeer()->isFocused())
                << "the sheet should hold the keys while it is up";

            const bool before = model().videoVisible;
            row.close (*this);
            if (HasFatalFailure())
                return;
            if (! row.goesWithinTheKey)
            {
                EXPECT_TRUE (waitFor ([this] { return keysAreBack(); }));
            }
            pressKey ("v");
            EXPECT_TRUE (waitFor ([this, before] { return model().videoVisible != before; }))
                << "the key after did not reach the key map";
            EXPECT_TRUE (keysAreBack());
            EXPECT_EQ (AboutWindow::instance, nullptr);
        }
    }

    /** ? opens the cheat sheet and closes it again; the flag follows. */
    void questionMarkTogglesTheCheatSheet()
    {
        for (int round = 0; round < 2; ++round)
        {
            openCheatSheet();
            ASSERT_TRUE (model().cheatSheetOpen);
            pressKey ("question");
            ASSERT_TRUE (waitFor ([this] { return ! cheatSheetShown() && ! model().cheatSheetOpen; }));
        }
    }

    /** Files handed over by a second launch raise the naming sheet; the cheat sheet was up and
        held the keys, and covered the sheet. */
    void aSheetArrivingOverTheCheatSheetTakesTheKeys()
    {
        const auto file = temp / "Handed Over.wav";
        ASSERT_TRUE (test::writeSineWav (file, 44100.0, 1, 0.5, 440.0));
        openCheatSheet();
        if (HasFatalFailure())
            return;
        model().importFiles ({ file });
        ASSERT_TRUE (waitFor (
            [this]
            {
                const auto* sheet = main().promptOverlayView().sheet.get();
                return sheet != nullptr && sheet->hasKeyboardFocus (true) && ! cheatSheetShown()
                    && juce::Component::getCurrentlyModalComponent() == nullptr;
            }));
        EXPECT_FALSE (model().cheatSheetOpen);

        pressKey ("Return");
        EXPECT_TRUE (
            waitFor ([this] { return ! model().stagedImports && model().store->document().tracks.size() == 1; }))
            << "Return should add the file";
        EXPECT_TRUE (waitFor ([this] { return keysAreBack(); }));
    }
};

struct KeysAfterSheets : KeysOnTheWindow
{
    KeysAfterSheets()
        : KeysOnTheWindow (false)
    {
    }
};

/** The same under a window manager, which frames, stacks and focuses the windows itself. */
struct KeysAfterSheetsUnderOpenbox : KeysOnTheWindow
{
    KeysAfterSheetsUnderOpenbox()
        : KeysOnTheWindow (true)
    {
    }
};

TEST_F (KeysAfterSheets, AKeyAfterEachSheetReachesTheKeyMap)
{
    aKeyAfterEachSheetReachesTheKeyMap();
}

TEST_F (KeysAfterSheetsUnderOpenbox, AKeyAfterEachSheetReachesTheKeyMap)
{
    aKeyAfterEachSheetReachesTheKeyMap();
}

TEST_F (KeysAfterSheets, QuestionMarkTogglesTheCheatSheet)
{
    questionMarkTogglesTheCheatSheet();
}

TEST_F (KeysAfterSheetsUnderOpenbox, QuestionMarkTogglesTheCheatSheet)
{
    questionMarkTogglesTheCheatSheet();
}

TEST_F (KeysAfterSheets, ASheetArrivingOverTheCheatSheetTakesTheKeys)
{
    aSheetArrivingOverTheCheatSheetTakesTheKeys();
}

TEST_F (KeysAfterSheetsUnderOpenbox, ASheetArrivingOverTheCheatSheetTakesTheKeys)
{
    aSheetArrivingOverTheCheatSheetTakesTheKeys();
}

// JUCE drops a window's image at the first refresh three seconds after its last paint, and the
// paint that makes it again sends the window's bounds once more; the window manager's answer used
// to close the pop-up the key had just opened, so the first key after a pause seemed lost.
TEST_F (KeysAfterSheetsUnderOpenbox, ThePopUpOfTheFirstKeyAfterAPauseStaysOpen)
{
    // The pause: from a refresh that paints all there is to paint to the first refresh three
    // seconds on, where JUCE drops the image unless something painted meanwhile.
    syncWithServer();
    ASSERT_TRUE (throughAPaintingRefresh());
    const auto pauseStart = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (
        throughRefreshWhere ([pauseStart] { return juce::Time::getMillisecondCounter() > pauseStart + 3000; }));

    openCheatSheet();
    // The paint of what the key opened, with its bounds when the image has to be made again; the
    // manager gets them, answers, and the program handles the answer.
    ASSERT_TRUE (throughAPaintingRefresh());
    syncWithServer();
    ASSERT_TRUE (manager->sync()) << "the window manager stopped answering";
    syncWithServer();
    EXPECT_TRUE (cheatSheetShown());
    EXPECT_TRUE (model().cheatSheetOpen);
}

// A request that waits for the server's answer, made outside JUCE's event handling (here the
// window's focus check), reads a key that came meanwhile into Xlib's queue, where JUCE's loop,
// waiting on the connection, does not look. The program's next refresh handles it, with nothing
// more arriving. Should something arrive before that refresh, it wakes the loop, which then
// takes the key along: another key tries again.
TEST_F (KeysAfterSheets, AKeyReadIntoXlibsQueueIsHandled)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const bool before = model().videoVisible;
        const auto handled = [this, before] { return model().videoVisible != before; };
        pressKey ("v");
        ASSERT_TRUE (window->getPeer()->isFocused());
        bool waiting = false;
        const bool handledThen = throughRefreshWhere (
            [&]
            {
                waiting = ! handled() && keyWaitsInXlibsQueue();
                return true;
            },
            handled);
        if (! waiting)
        {
            ASSERT_TRUE (waitFor (handled));
            continue;
        }
        EXPECT_TRUE (handledThen) << "the key waited for the next event";
        return;
    }
    FAIL() << "something arrived on the connection before every refresh";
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
