#include "app/LastSave.h"
#include "app/MainComponent.h"
#include "tests/app/MainWindowOnServer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orvanthe
{
namespace
{

/** The real window over a library whose document a folder stands in the way of, so that every
    save fails until the test takes the folder away. */
struct UnsavedEditsAtQuit : test::MainWindowOnServer
{
    using MainWindowOnServer::MainWindowOnServer;

    void SetUp() override
    {
        MainWindowOnServer::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        document().deleteRecursively();
        ASSERT_TRUE (document().getChildFile ("in-the-way").create());
        store().updateDocument ([] (LibraryDocument& d) { d.volume = 0.25; });
        store().saveNow();
        ASSERT_TRUE (store().saveFailed());
        last = std::make_unique<LastSave> (window->mainComponent().playerModel(), *window, [this] { ++quits; });
    }

    void TearDown() override
    {
        last.reset();
        MainWindowOnServer::TearDown();
    }

    LibraryStore& store() const { return *window->mainComponent().playerModel().store; }
    juce::File document() const { return temp.path().getChildFile ("library.json"); }
    bool saved() const { return document().loadFileAsString().contains ("\"volume\": 0.25"); }

    /** Quits, and returns the question once it has the keys; null when none came. */
    juce::AlertWindow* asked()
    {
        last->userQuits();
        auto* alert = last->question();
        if (alert == nullptr || ! waitFor ([alert] { return alert->isShowing() && alert->getPeer()->isFocused(); }))
            return nullptr;
        return alert;
    }

    void returnTriesAgainUntilSaved();

    std::unique_ptr<LastSave> last;
    int quits = 0;
};

juce::String textOf (juce::AlertWindow& alert)
{
    return alert.getDescription();
}

struct QuitWithUnsavedEdits : UnsavedEditsAtQuit
{
    QuitWithUnsavedEdits()
        : UnsavedEditsAtQuit (false)
    {
    }
};

/** The same under a window manager, which frames, stacks and focuses the windows itself. */
struct QuitWithUnsavedEditsUnderOpenbox : UnsavedEditsAtQuit
{
    QuitWithUnsavedEditsUnderOpenbox()
        : UnsavedEditsAtQuit (true)
    {
    }
};

void UnsavedEditsAtQuit::returnTriesAgainUntilSaved()
{
    auto* asking = asked();
    ASSERT_NE (asking, nullptr);
    auto& alert = *asking;
    EXPECT_EQ (quits, 0);
    EXPECT_TRUE (textOf (alert).contains ("The library could not be saved: ")) << textOf (alert);
    EXPECT_TRUE (textOf (alert).contains ("lost if Orvanthe quits now"));

    // Still failing: the same question again, saying it was tried.
    pressKey ("Return");
    ASSERT_TRUE (waitFor ([&alert] { return textOf (alert).contains ("Tried again at "); }));
    EXPECT_EQ (last->question(), &alert);
    EXPECT_TRUE (alert.isCurrentlyModal());
    EXPECT_EQ (quits, 0);

    document().deleteRecursively();
    ASSERT_TRUE (waitFor ([&alert] { return alert.getPeer()->isFocused(); }));
    pressKey ("Return");
    ASSERT_TRUE (waitFor ([this] { return quits == 1; }));
    EXPECT_TRUE (saved());
    EXPECT_TRUE (last->isDone());
}

TEST_F (QuitWithUnsavedEdits, ReturnTriesAgainAsksAgainWhileItFailsAndQuitsOnceSaved)
{
    returnTriesAgainUntilSaved();
}

TEST_F (QuitWithUnsavedEditsUnderOpenbox, ReturnTriesAgainAsksAgainWhileItFailsAndQuitsOnceSaved)
{
    returnTriesAgainUntilSaved();
}

TEST_F (QuitWithUnsavedEdits, QuitWithoutSavingQuitsAndEscapeGoesBackToTheProgram)
{
    ASSERT_NE (asked(), nullptr);
    pressKey ("Escape");
    ASSERT_TRUE (waitFor ([this] { return last->question() == nullptr; }));
    EXPECT_EQ (quits, 0);
    EXPECT_FALSE (last->isDone());

    // A second quit asks again; a second quit while it asks opens no second question.
    auto* alert = asked();
    ASSERT_NE (alert, nullptr);
    last->userQuits();
    EXPECT_EQ (last->question(), alert);
    alert->triggerButtonClick ("Quit Without Saving");
    ASSERT_TRUE (waitFor ([this] { return quits == 1; }));
    EXPECT_FALSE (saved());
    EXPECT_TRUE (last->isDone());
}

TEST_F (QuitWithUnsavedEdits, TheEndOfTheSessionWaitsForNoAnswerAndTellsWhatWasLost)
{
    for (const bool whileAsking : { false, true })
    {
        last = std::make_unique<LastSave> (window->mainComponent().playerModel(), *window, [this] { ++quits; });
        quits = 0;
        if (whileAsking)
        {
            ASSERT_NE (asked(), nullptr);
        }

        std::ostringstream errors;
        last->sessionEnds (errors);
        EXPECT_EQ (quits, 1) << whileAsking;
        EXPECT_EQ (last->question(), nullptr);
        const juce::String said (errors.str());
        EXPECT_TRUE (said.contains ("changes made since it was last saved are lost")) << said;
        EXPECT_TRUE (said.contains ("The library could not be saved: ")) << said;
        EXPECT_TRUE (said.contains (document().getFullPathName())) << said;
    }
}

TEST_F (QuitWithUnsavedEdits, AQuitThatSavesAsksNothing)
{
    document().deleteRecursively();
    std::ostringstream errors;
    last->userQuits();
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (last->question(), nullptr);
    EXPECT_TRUE (saved());

    last = std::make_unique<LastSave> (window->mainComponent().playerModel(), *window, [this] { ++quits; });
    last->sessionEnds (errors);
    EXPECT_EQ (quits, 2);
    EXPECT_TRUE (errors.str().empty());
}

} // namespace
} // namespace orvanthe
