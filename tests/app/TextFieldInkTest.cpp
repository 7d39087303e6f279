#include "app/MainComponent.h"
#include "library/LabelledField.h"
#include "library/LinkToolSheet.h"
#include "look/OrvantheLookAndFeel.h"
#include "look/Theme.h"
#include "tests/app/MainWindowOnServer.h"
#include "tests/support/FieldInk.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace orvanthe
{
namespace
{

struct Start
{
    bool underOpenbox = false;
    bool dark = false; // the theme the library was left in
};

/** Every text field of the program on the test's X server, clicked and typed into with keys
    pressed on the server as a user does, in the theme the library was left in and again after a
    switch to the other. The program starts as the application starts it: the look is made in
    the light theme before the library is read, and applied again once the window is built. */
struct TextFieldInk : test::MainWindowOnServer, ::testing::WithParamInterface<Start>
{
    TextFieldInk()
        : MainWindowOnServer (GetParam().underOpenbox)
    {
    }

    void SetUp() override
    {
        Theme::darkMode = false;
        look = std::make_unique<OrvantheLookAndFeel>();
        juce::Desktop::getInstance().setDefaultLookAndFeel (look.get());
        const juce::String settings = juce::String ("{ \"darkMode\": ") + (GetParam().dark ? "true" : "false")
            + ", \"notesPanelVisible\": true, \"groups\": [], \"tracks\": [], \"version\": 1 }";
        ASSERT_TRUE (temp.path().getChildFile ("library.json").replaceWithText (settings));
        MainWindowOnServer::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ (Theme::darkMode, GetParam().dark) << "the library's theme was not read";
        music.setAsCurrentWorkingDirectory();
    }

    /** What the application does once the model has read the library's theme. */
    void windowBuilt() override
    {
        look->applyTheme();
        window->sendLookAndFeelChange();
    }

    void TearDown() override
    {
        if (auto* box = panel())
            box->exitModalState (0);
        home.setAsCurrentWorkingDirectory();
        MainWindowOnServer::TearDown();
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
        look.reset();
        Theme::darkMode = false;
    }

    MainComponent& main() const { return window->mainComponent(); }
    PlayerModel& model() const { return main().playerModel(); }

    /** Runs the message loop, and reads what the X server sent, until the condition holds. */
    static bool until (const std::function<bool()>& condition)
    {
        return waitFor (
            [&condition]
            {
                readWindowEvents();
                return condition();
            });
    }

    /** Clicks the field on the server, goes to the end of its text and types `letters` there. */
    void typeInto (juce::TextEditor& field, const juce::String& letters) const
    {
        // JUCE gives a component the keys only while its window has them: a click into a window
        // the window manager has not activated yet (it may still be busy with a window just
        // closed) activates the window only. A user types into a window that has the keys.
        if (auto* peer = field.getPeer(); peer != nullptr && ! peer->isFocused())
        {
            field.getTopLevelComponent()->toFront (true);
            ASSERT_TRUE (until ([peer] { return peer->isFocused(); })) << "its window never got the keys";
        }
        clickAt (field.getScreenBounds().getCentre());
        // The click has been handled, and the window manager's answer to it (a focus change that
        // hands the keys round again) with it, before the first letter: a user types later still.
        if (manager != nullptr)
        {
            ASSERT_TRUE (manager->sync()) << "the window manager stopped answering";
        }
        syncWithServer();
        ASSERT_TRUE (until ([&field] { return field.hasKeyboardFocus (false); })) << "the click gave it no keys";
        pressKey ("End");
        const auto expected = field.getText() + letters;
        for (const auto c : letters)
            pressKey (juce::String::charToString (c).toRawUTF8());
        ASSERT_TRUE (until ([&] { return field.getText() == expected; }))
            << "it shows \"" << field.getText() << "\", not \"" << expected << "\"";
    }

    static void expectLegible (juce::TextEditor& field, juce::Component& context, const juce::String& name)
    {
        const auto ink = test::measureFieldInk (field, context);
        const auto theme = Theme::darkMode ? "dark: " : "light: ";
        EXPECT_GE (ink.text, Theme::minimumTextContrast) << theme << name << ", the typed text";
        EXPECT_GE (ink.caret, Theme::minimumTextContrast) << theme << name << ", the caret";
        EXPECT_GE (ink.selectedText, Theme::minimumTextContrast) << theme << name << ", the selected text";
    }

    /** The fields of the window itself, which stay for the whole run. */
    std::vector<std::pair<juce::String, juce::TextEditor*>> windowFields() const
    {
        auto& sidebar = main().sidebarView();
        return { { "the library search", &sidebar.searchBox }, { "the link field", &sidebar.linkField.editor },
            { "the notes search", &main().notesPanelView().searchField } };
    }

    void showViewer (bool shown) const
    {
        model().setNotesViewerOpen (shown);
        ASSERT_TRUE (until ([this, shown] { return main().notesViewerView().isShowing() == shown; }));
    }

    void switchTheme() const
    {
        const bool dark = ! Theme::darkMode;
        model().setDarkMode (dark);
        ASSERT_TRUE (until ([dark] { return Theme::darkMode == dark; }));
    }

    /** Each sheet with fields, raised as the model raises it; every field it shows is typed into. */
    void typeIntoEverySheet()
    {
        using links::tool::Failure;
        using links::tool::FailureKind;
        const std::pair<const char*, std::function<void (PlayerModel&)>> sheets[] = {
            { "the naming sheet", [] (auto& m) { m.stagedImports = std::vector<StagedImport> (1); } },
            { "the info sheet", [] (auto& m) { m.infoPrompt = PlayerModel::InfoPrompt {}; } },
            { "the note sheet", [] (auto& m) { m.notePrompt = PlayerModel::NotePrompt {}; } },
            { "the group sheet", [] (auto& m) { m.groupPrompt = GroupPrompt {}; } },
            { "the note-group sheet", [] (auto& m) { m.noteGroupPrompt = GroupPrompt {}; } },
            { "the link tool's report form",
                [] (auto& m)
                {
                    m.linkToolPrompt = PlayerModel::LinkToolPrompt { "https://video.example.org/1",
                        Failure { FailureKind::Network, "The network is down.", {}, {}, 0 }, false, 1 };
                } },
        };
        auto& overlay = main().promptOverlayView();
        for (const auto& [name, raise] : sheets)
        {
            SCOPED_TRACE (name);
            raise (model());
            model().sendChangeMessage();
            ASSERT_TRUE (
                until ([&overlay] { return overlay.sheet != nullptr && overlay.sheet->hasKeyboardFocus (true); }));
            if (auto* link = dynamic_cast<LinkToolSheet*> (overlay.sheet.get()))
            {
                clickAt (link->reportButton.getScreenBounds().getCentre());
                ASSERT_TRUE (until ([link] { return link->phase == LinkToolSheet::Phase::ReportForm; }));
            }

            std::vector<juce::TextEditor*> fields;
            std::function<void (juce::Component&)> collect = [&] (juce::Component& part)
            {
                for (auto* child : part.getChildren())
                {
                    if (auto* field = dynamic_cast<juce::TextEditor*> (child);
                        field != nullptr && field->isShowing() && ! field->isReadOnly())
                        fields.push_back (field);
                    collect (*child);
                }
            };
            collect (*overlay.sheet);
            ASSERT_FALSE (fields.empty());
            for (auto* field : fields)
            {
                typeInto (*field, "tune");
                if (HasFatalFailure())
                    return;
                const auto* labelled = dynamic_cast<LabelledField*> (field->getParentComponent());
                expectLegible (
                    *field, main(), juce::String (name) + ", " + (labelled != nullptr ? labelled->caption : "a field"));
            }

            // Escape leaves the report form for the step before it, and closes every other sheet.
            if (auto* link = dynamic_cast<LinkToolSheet*> (overlay.sheet.get()))
            {
                pressKey ("Escape");
                ASSERT_TRUE (until ([link] { return link->phase != LinkToolSheet::Phase::ReportForm; }));
            }
            pressKey ("Escape");
            ASSERT_TRUE (until ([&overlay] { return ! overlay.isVisible(); })) << "the sheet stayed up";
        }
    }

    static juce::FileChooserDialogBox* panel() { return test::modalFileChooser(); }

    /** The open panel's path box, which takes a typed folder. */
    void typeIntoTheOpenPanel()
    {
        main().sidebarView().presentOpenPanel();
        ASSERT_TRUE (until (
            []
            {
                auto* box = panel();
                return box != nullptr && box->getPeer() != nullptr && box->getPeer()->isFocused();
            }))
            << "the panel never took the keyboard";
        // The path box's label holds the modal state while it is edited.
        juce::Component::SafePointer<juce::FileChooserDialogBox> box (panel());
        auto* pathBox = test::partOf<juce::ComboBox> (box.getComponent());
        ASSERT_NE (pathBox, nullptr);
        juce::Label* label = nullptr;
        for (auto* child : pathBox->getChildren())
            if (auto* found = dynamic_cast<juce::Label*> (child))
                label = found;
        ASSERT_NE (label, nullptr);
        clickAt (label->getScreenBounds().getCentre());
        ASSERT_TRUE (until ([label] { return label->getCurrentTextEditor() != nullptr; }))
            << "a click on the path box gave no field to type in";
        typeInto (*label->getCurrentTextEditor(), "tune");
        if (HasFatalFailure())
            return;
        expectLegible (*label->getCurrentTextEditor(), *box, "the open panel's path box");
        pressKey ("Escape");
        ASSERT_TRUE (until ([label] { return label->getCurrentTextEditor() == nullptr; }));
        box->exitModalState (0);
        ASSERT_TRUE (until ([] { return panel() == nullptr; }));
    }

    /** Types into every field in the theme of the moment: the window's fields get `letters` more
        each time, so they show what was typed before the switch too. */
    void typeIntoEveryField (const juce::String& letters)
    {
        for (const auto& [name, field] : windowFields())
        {
            SCOPED_TRACE (name);
            if (field->getTotalNumChars() > 0)
                expectLegible (*field, main(), name + ", what was typed before the switch");
            typeInto (*field, letters);
            if (HasFatalFailure())
                return;
            expectLegible (*field, main(), name);
        }
        showViewer (true);
        if (HasFatalFailure())
            return;
        SCOPED_TRACE ("the notes viewer's search");
        auto& viewerSearch = main().notesViewerView().searchField;
        if (viewerSearch.getTotalNumChars() > 0)
            expectLegible (viewerSearch, main(), "the notes viewer's search, what was typed before the switch");
        typeInto (viewerSearch, letters);
        if (HasFatalFailure())
            return;
        expectLegible (viewerSearch, main(), "the notes viewer's search");
        showViewer (false);
        if (HasFatalFailure())
            return;
        typeIntoEverySheet();
        if (HasFatalFailure())
            return;
        typeIntoTheOpenPanel();
    }

    std::unique_ptr<OrvantheLookAndFeel> look;
    const juce::File home = juce::File::getCurrentWorkingDirectory();
    test::TempFolder musicFolder;
    const juce::File music = musicFolder.path();
};

TEST_P (TextFieldInk, TypedTextCaretAndSelectionAreLegibleInBothThemes)
{
    typeIntoEveryField ("tune");
    if (HasFatalFailure())
        return;
    switchTheme();
    typeIntoEveryField ("d");
}

INSTANTIATE_TEST_SUITE_P (, TextFieldInk,
    ::testing::Values (Start { true, true }, Start { false, true }, Start { true, false }, Start { false, false }),
    [] (const ::testing::TestParamInfo<Start>& info)
    {
        return std::string (info.param.underOpenbox ? "UnderOpenbox" : "WithoutWindowManager")
            + (info.param.dark ? "StartedDark" : "StartedLight");
    });

} // namespace
} // namespace orvanthe
