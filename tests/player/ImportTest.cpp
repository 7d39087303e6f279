/*
 * Exercises the import path of the player model, from files handed over, through staging, to
 * adding or cancelling. Staging runs in the background: importFiles starts it, the importing flag
 * falls when it is done, and the outcome is in stagedImports and rejectedMessage. Committing
 * copies the staged rows into the library, and cancelling drops them. The tests keep two kinds of
 * source apart throughout: files in the user's folder must survive whatever happens, while those
 * in the excerpts folder are deleted once copied or cancelled.
 */
#include "PlayerHarness.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

#include <atomic>

namespace orvanthe::test
{
namespace
{

class PlayerImport : public ::testing::Test
{
protected:
    /** A short WAV in the user's own folder. */
    juce::File userFile (const juce::String& name)
    {
        const auto file = user.path().getChildFile (name);
        EXPECT_TRUE (writeSineWav (file, 44100.0, 1, 0.2, 440.0));
        return file;
    }

    /** A short WAV waiting in the excerpts folder, as a saved passage or extracted sound would. */
    juce::File excerpt (const juce::String& name)
    {
        const auto file = excerptsFolder().getChildFile (name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (writeSineWav (file, 44100.0, 1, 0.2, 440.0));
        return file;
    }

    // Pumps messages until staging ends, for up to 20 s. A timeout records a failure but returns
    // only from this helper, not from the calling test.
    static void importAndWait (PlayerModel& model, const std::vector<juce::File>& files)
    {
        model.importFiles (files);
        ASSERT_TRUE (dispatchUntil ([&] { return ! model.importing; }, 20000));
    }

    // No staged list and an empty one both give an empty result, so tests that care about the
    // difference check has_value themselves.
    static std::vector<juce::String> stagedNames (const PlayerModel& model)
    {
        std::vector<juce::String> names;
        for (const auto& staged : model.stagedImports.value_or (std::vector<StagedImport> {}))
            names.push_back (staged.source.getFileName());
        return names;
    }

    /** A model of its own over a library whose inspector is `inspector`. */
    std::unique_ptr<PlayerModel> modelInspecting (FileInspector inspector)
    {
        // A root of its own keeps this library apart from the harness's, and the inspector lets a
        // test decide what counts as audio without real sound files.
        LibraryStore::Options options;
        options.root = harness.temp / "Inspected";
        options.inspector = std::move (inspector);
        return std::make_unique<PlayerModel> (
            std::make_unique<LibraryStore> (options), std::make_unique<SilentRecorderSource>());
    }

    /** `count` empty files named take-00000.wav, take-00001.wav, ... in the user's folder. */
    std::vector<juce::File> numberedFiles (int count)
    {
        std::vector<juce::File> files;
        for (int i = 0; i < count; ++i)
        {
            // Padding to five digits makes name order equal number order: take-00002 sorts before
            // take-00010, which an unpadded 2 and 10 would not.
            files.push_back (user.path().getChildFile ("take-" + juce::String (i).paddedLeft ('0', 5) + ".wav"));
            EXPECT_TRUE (files.back().create());
        }
        return files;
    }

    // Members are constructed in the order they are declared, so this has to stay above user and
    // harness. It also empties the excerpts folder, so files left by one test cannot be seen by
    // the next.
    struct Isolation
    {
        Isolation()
        {
            isolateUserFolders();
            excerptsFolder().deleteRecursively();
        }
    } isolation; // first, before anything below reads the environment
    TempFolder user;
    PlayerHarness harness;
};

using Names = std::vector<juce::String>;

TEST_F (PlayerImport, StagesWhatItCanAndSummarisesTheRest)
{
    auto& model = harness.makeModel();
    const auto wav = userFile ("take.wav");
    const auto text = user.path().getChildFile ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("words"));
    const auto video = user.path().getChildFile ("clip.mp4");
    ASSERT_TRUE (video.replaceWithText ("not a movie"));
    const auto onlyText = user.path().getChildFile ("only text");
    ASSERT_TRUE (onlyText.createDirectory() && onlyText.getChildFile ("readme.txt").replaceWithText ("words"));

    importAndWait (model, { video, wav, text, onlyText });

    EXPECT_EQ (stagedNames (model), Names { "take.wav" });
    ASSERT_TRUE (model.rejectedMessage.has_value());
    // The folder holding only a text file adds neither to the count nor to the names. The names do
    // not follow the order handed over either, as clip.mp4 came first there.
    EXPECT_EQ (*model.rejectedMessage, "skipped 2: notes.txt, clip.mp4");
    EXPECT_EQ (model.importSheetTitle, "");
}

TEST_F (PlayerImport, ARepeatedPathCountsOnceAndALongListIsCut)
{
    // Atomic because the inspector is called from the staging work while the test's thread reads
    // the count.
    std::atomic<int> inspected { 0 };
    auto model = modelInspecting (
        [&] (const juce::File&)
        {
            ++inspected;
            return std::optional<AudioFileInfo> (AudioFileInfo { 1.0, {}, {} });
        });
    const auto distinct = numberedFiles (10003);
    // One path handed over 100,000 times, then every file once more.
    std::vector<juce::File> entries (100000, distinct.front());
    // That makes 110,003 entries but 10,003 distinct paths. Staging takes the first 10,000 and
    // reports the other 3 as skipped.
    entries.insert (entries.end(), distinct.begin(), distinct.end());

    importAndWait (*model, entries);

    // Neither the repeats nor the three files past the limit reach the inspector.
    EXPECT_EQ (inspected.load(), 10000);
    ASSERT_TRUE (model->stagedImports.has_value());
    EXPECT_EQ (model->stagedImports->size(), 10000u);
    EXPECT_EQ (model->stagedImports->front().source, distinct.front());
    EXPECT_EQ (model->stagedImports->back().source, distinct[9999]);
    ASSERT_TRUE (model->rejectedMessage.has_value());
    EXPECT_EQ (*model->rejectedMessage, "skipped 3: take-10000.wav, take-10001.wav, take-10002.wav");
}

TEST_F (PlayerImport, AModelGoingAwayStopsStagingAtTheNextFile)
{
    const auto files = numberedFiles (1000);
    // Declared before the model so that it outlives it: the inspector holds a reference to this
    // counter.
    std::atomic<int> inspected { 0 };
    auto model = modelInspecting (
        [&] (const juce::File&)
        {
            ++inspected;
            juce::Thread::sleep (10); // all of them: far longer than the model takes to go
            return std::optional<AudioFileInfo> (AudioFileInfo { 1.0, {}, {} });
        });
    model->importFiles (files);
    // Waits up to 30 s for the first inspection, so that the model is destroyed in the middle of
    // staging and not before it began. No messages are pumped, so the import cannot be completed
    // on this thread meanwhile.
    for (int i = 0; i < 3000 && inspected == 0; ++i)
        juce::Thread::sleep (10);
    ASSERT_GT (inspected.load(), 0);

    model.reset();

    // Inspecting all 1000 files one after another would take at least 10 s.
    EXPECT_LT (inspected.load(), (int) files.size());
}

TEST_F (PlayerImport, ANewImportJoinsTheFilesAlreadyWaiting)
{
    auto& model = harness.makeModel();
    importAndWait (model, { excerpt ("Recording.wav") });
    importAndWait (model, { userFile ("second.wav") });
    EXPECT_EQ (stagedNames (model), (Names { "Recording.wav", "second.wav" }));

    // Two started together: the older one is stale and says so.
    model.importFiles ({ userFile ("older.wav") });
    importAndWait (model, { userFile ("newer.wav") });
    // Waits separately for the message, since the end of importing does not by itself show that
    // the older import has reported back.
    ASSERT_TRUE (dispatchUntil ([&] { return model.rejectedMessage.has_value(); }, 20000));
    EXPECT_TRUE (model.rejectedMessage->contains ("older.wav")) << *model.rejectedMessage;
    EXPECT_EQ (stagedNames (model), (Names { "Recording.wav", "second.wav", "newer.wav" }));
}

TEST_F (PlayerImport, AddCopiesInAndDeletesOnlyCopiedExcerpts)
{
    auto& model = harness.makeModel();
    const auto mine = userFile ("mine.wav");
    const auto passage = excerpt ("sub/passage.wav");
    importAndWait (model, { mine, passage });
    // A copy, edited as the import sheet would edit it, and handed back to the commit, which
    // clears the staged list.
    auto rows = *model.stagedImports;
    ASSERT_EQ (rows.size(), 2u);
    // An empty title falls back to the file name without its extension, here "mine".
    rows[0].title = "";
    rows[1].title = "Passage";
    // The commit trims the spaces and capitalises each part after a hyphen or slash, giving
    // "Alto-Sax/Flute".
    rows[1].instrument = " alto-sax/flute ";

    model.commitStagedImports (rows);

    const auto& tracks = model.store->document().tracks;
    ASSERT_EQ (tracks.size(), 2u);
    EXPECT_EQ (tracks[0].title, "mine");
    EXPECT_EQ (tracks[1].instrument, "Alto-Sax/Flute");
    EXPECT_TRUE (model.store->fileExists (tracks[0]));
    EXPECT_TRUE (model.store->fileExists (tracks[1]));
    EXPECT_TRUE (mine.existsAsFile());
    EXPECT_FALSE (passage.exists());
    // The subfolder goes too, because deleting the passage left it empty.
    EXPECT_FALSE (passage.getParentDirectory().exists());
    EXPECT_FALSE (model.stagedImports.has_value());
    // The first of the added tracks becomes the selection, without starting to play.
    EXPECT_EQ (model.selectedTrackID, tracks[0].id);
    EXPECT_FALSE (model.playing);
}

TEST_F (PlayerImport, AFailedCopyKeepsItsSourceStaged)
{
    auto& model = harness.makeModel();
    const auto passage = excerpt ("passage.wav");
    importAndWait (model, { passage });
    const auto media = model.store->root().getChildFile ("Media");
    ASSERT_TRUE (media.deleteRecursively());
    // A plain file in place of the Media folder makes the copy fail, whatever rights the test runs
    // with.
    ASSERT_TRUE (media.replaceWithText ("a file where the folder belongs"));

    model.commitStagedImports (*model.stagedImports);

    EXPECT_TRUE (passage.existsAsFile());
    // After a failed copy the row stays staged and its excerpt stays on disk, so the same commit
    // can be tried again once the folder is back.
    EXPECT_EQ (stagedNames (model), Names { "passage.wav" });
    EXPECT_TRUE (model.store->document().tracks.empty());
    ASSERT_TRUE (model.rejectedMessage.has_value());
    EXPECT_TRUE (model.rejectedMessage->contains ("passage.wav")) << *model.rejectedMessage;

    ASSERT_TRUE (media.deleteFile() && media.createDirectory());
    model.commitStagedImports (*model.stagedImports);
    EXPECT_EQ (model.store->document().tracks.size(), 1u);
    EXPECT_FALSE (passage.exists());
}

TEST_F (PlayerImport, CancelDeletesExcerptsButNeverTheUsersFiles)
{
    auto& model = harness.makeModel();
    const auto mine = userFile ("mine.wav");
    const auto passage = excerpt ("passage.wav");
    importAndWait (model, { mine, passage });

    model.cancelStagedImports();

    EXPECT_FALSE (model.stagedImports.has_value());
    EXPECT_TRUE (mine.existsAsFile());
    EXPECT_FALSE (passage.exists());
    // Cleaning up empty folders stops at the excerpts folder, which stays even with nothing left
    // in it.
    EXPECT_TRUE (excerptsFolder().isDirectory());
}

TEST_F (PlayerImport, DeletingExcerptSourcesStaysInsideItsFolder)
{
    const auto inside = excerpt ("deep/inner/a.wav");
    const auto mine = userFile ("mine.wav");
    const auto link = excerptsFolder().getChildFile ("link");
    // A path through this link begins with the excerpts folder but ends up in the user's folder.
    ASSERT_TRUE (user.path().createSymbolicLink (link, true));
    const juce::File climbing (excerptsFolder().getFullPathName() + "/../mine.wav");
    // Puts a real file where the climbing path leads, so a wrongful deletion would be noticed.
    ASSERT_TRUE (mine.copyFileTo (excerptsFolder().getParentDirectory().getChildFile ("mine.wav")));

    StagedImport a, viaLink, viaDots;
    a.source = inside;
    viaLink.source = link.getChildFile ("mine.wav");
    viaDots.source = climbing;
    // The video of a staged import is put to the same test as its source, here with a file outside
    // the excerpts folder.
    viaDots.video = user.path().getChildFile ("mine.wav");
    deleteExcerptSources ({ a, viaLink, viaDots });

    EXPECT_FALSE (inside.exists());
    EXPECT_FALSE (inside.getParentDirectory().exists());
    EXPECT_TRUE (excerptsFolder().getChildFile ("deep").isDirectory()); // not emptied by this file
    EXPECT_TRUE (mine.existsAsFile());
    EXPECT_TRUE (excerptsFolder().getParentDirectory().getChildFile ("mine.wav").existsAsFile());
    EXPECT_TRUE (excerptsFolder().isDirectory());
}

} // namespace
} // namespace orvanthe::test
