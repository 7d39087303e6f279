#include "app/LastSave.h"
#include "app/MainComponent.h"
#include "tests/app/MainWindowOnServer.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/RoomTaken.h"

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

TEST_F (QuitWithUnsavedEdits, WhenTheStoreSavesWhileItAsksTheQuestionGoesAndTheQuitGoesOn)
{
    // Gone back to the program, the store's save that then succeeds ends nothing.
    ASSERT_NE (asked(), nullptr);
    pressKey ("Escape");
    ASSERT_TRUE (waitFor ([this] { return last->question() == nullptr; }));
    document().deleteRecursively();
    store().saveNow(); // what the store's retry does when its timer fires
    EXPECT_EQ (quits, 0);
    EXPECT_TRUE (saved());

    // Asking, a save by the store (room made meanwhile) takes the question away and quits.
    document().deleteFile();
    ASSERT_TRUE (document().getChildFile ("in-the-way").create());
    store().updateDocument ([] (LibraryDocument& d) { d.volume = 0.5; });
    store().saveNow();
    ASSERT_TRUE (store().saveFailed());
    auto* alert = asked();
    ASSERT_NE (alert, nullptr);
    const juce::Component::SafePointer<juce::AlertWindow> shown (alert);
    document().deleteRecursively();
    store().saveNow();
    EXPECT_EQ (last->question(), nullptr);
    EXPECT_EQ (shown, nullptr);
    EXPECT_EQ (quits, 1);
    EXPECT_TRUE (last->isDone());
    EXPECT_TRUE (document().loadFileAsString().contains ("\"volume\": 0.5"));

    // Its answer, should one still come, ends nothing twice.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (quits, 1);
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

/** The real window over a library of one track, selected and saved, in a folder of the test's
    own (on the small disk where the test has one). */
struct QuitWithNothingUnsaved : test::MainWindowOnServer
{
    QuitWithNothingUnsaved()
        : MainWindowOnServer (false)
    {
    }

    /** Writes the library into `root`. */
    void writeLibrary (const juce::File& root)
    {
        LibraryStore first (at (root));
        Track track;
        track.fileName = "take.wav"; // missing: the track is selected all the same
        track.lastPosition = 2.5;
        trackId = track.id;
        first.updateDocument (
            [&track] (LibraryDocument& d)
            {
                d.tracks.push_back (track);
                d.selectedTrackID = track.id;
            });
        first.saveNow();
        ASSERT_FALSE (first.saveFailed());
        written = root.getChildFile ("library.json").loadFileAsString();
    }

    /** The window over the library in `root`, in place of the fixture's. */
    void openWindow (const juce::File& root)
    {
        window = std::make_unique<MainWindow> (nullptr, std::make_unique<LibraryStore> (at (root)));
        ASSERT_EQ (model().selectedTrackID, trackId);
    }

    static LibraryStore::Options at (const juce::File& root)
    {
        LibraryStore::Options options;
        options.root = root;
        return options;
    }

    PlayerModel& model() const { return window->mainComponent().playerModel(); }

    /** Quits as the user does; true when the program ended without asking. */
    bool quitsWithoutAsking()
    {
        int quits = 0;
        LastSave last (model(), *window, [&quits] { ++quits; });
        last.userQuits();
        return quits == 1 && last.question() == nullptr;
    }

    /** What the end of the session says on standard error. */
    juce::String sessionEndSays()
    {
        std::ostringstream errors;
        LastSave last (model(), *window, [] {});
        last.sessionEnds (errors);
        return errors.str();
    }

    juce::Uuid trackId;
    juce::String written;
};

TEST_F (QuitWithNothingUnsaved, OnAFullDiskNeitherAQuitNorTheEndOfTheSessionSpeaksOfLostChanges)
{
    const auto root = test::libraryShortOfRoom (temp).getChildFile ("library");
    writeLibrary (root);
    openWindow (root);
    test::RoomTaken full (root, 0);
    ASSERT_TRUE (full.isTaken());

    // Selecting the selected track again stores its position again: still nothing new.
    model().select (trackId, false);
    EXPECT_TRUE (quitsWithoutAsking());
    EXPECT_EQ (sessionEndSays(), "");
    full.giveBack();
    EXPECT_EQ (root.getChildFile ("library.json").loadFileAsString(), written);
}

TEST_F (QuitWithNothingUnsaved, InAReadOnlyFolderTheStatusLineSaysSoAndOnlyAnEditIsAskedAbout)
{
    const auto root = temp.path().getChildFile ("library");
    writeLibrary (root);
    test::ReadOnlyFolder readOnly (root);
    if (! readOnly.isHeld())
        GTEST_SKIP() << "root needs a mount namespace of its own to make a folder read-only (on-small-disk.sh)";
    openWindow (root);

    const juce::String said
        = "changes will not be saved: the library folder " + root.getFullPathName() + " is read-only.";
    model().tick();
    EXPECT_EQ (model().rejectedMessage, said);
    model().select (trackId, false);
    EXPECT_TRUE (quitsWithoutAsking());
    EXPECT_EQ (sessionEndSays(), "");

    // An edit cannot be saved: now the quit asks, in the same words.
    model().setStopPausesInPlace (true);
    int quits = 0;
    LastSave last (model(), *window, [&quits] { ++quits; });
    last.userQuits();
    ASSERT_NE (last.question(), nullptr);
    EXPECT_TRUE (textOf (*last.question()).contains (said + "\n\n")) << textOf (*last.question());
    EXPECT_TRUE (textOf (*last.question()).contains ("lost if Orvanthe quits now"));
    EXPECT_EQ (quits, 0);
    EXPECT_TRUE (sessionEndSays().contains (said));
    EXPECT_EQ (root.getChildFile ("library.json").loadFileAsString(), written);
}

} // namespace
} // namespace orvanthe
