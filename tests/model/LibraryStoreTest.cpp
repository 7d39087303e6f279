/*
 * Checks how a LibraryStore loads library.json, when it saves it, what it reports when it cannot,
 * and how it tells listeners, finds media files and picks its folder. The tests open a store on a
 * temporary folder, edit it, and then look at the disk: the file's text and inode, the backup,
 * temporary files left behind. Time is driven by saves made within the edit, by a clock set by
 * hand, or by pumping the message loop so that the store's timers run. Saves are made to fail with
 * a folder in the file's place, a full disk or a read-only folder, and the obstacle is then
 * removed to see the edit saved after all.
 */
#include "model/LibraryStore.h"
#include "model/DurableFile.h"
#include "model/LibraryJson.h"

#include "../support/ReadOnlyFolder.h"
#include "../support/RoomTaken.h"
#include "../support/TestFiles.h"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanthe
{
namespace
{

using test::libraryShortOfRoom;
using test::ReadOnlyFolder;
using test::RoomTaken;
using test::TempFolder;

// With a saveDelay of 0 an edit is written before the update call returns, so a test can read the
// file on its next line. The options not set here keep their defaults.
LibraryStore::Options at (const juce::File& root, double saveDelay = 1.0)
{
    LibraryStore::Options options;
    options.root = root;
    options.saveDelay = saveDelay;
    return options;
}

/** Each durable write renames a new file into place, so the inode tells writes apart. */
ino_t inodeOf (const juce::File& file)
{
    struct stat info {};
    // 0 stands for a file that cannot be read by stat. Two missing files would compare as equal,
    // so a test should rule out 0 before it takes equal inodes as proof that nothing was written.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : 0;
}

// Returns in the same way when the condition is met and when the time runs out, so the caller must
// check the result again afterwards.
void pumpUntil (const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

// For showing that something does not happen: it always runs its full time, which must be well
// above the delay under test. The tests use 200 ms against delays of 50 ms.
void pumpFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Goes past the store's update methods, so the track reaches the disk only with a later save. The
// copy in the list has the same id as the local track, so the id returned finds it.
juce::Uuid addTrack (LibraryStore& store, const juce::String& fileName = "a.wav")
{
    Track t;
    t.fileName = fileName;
    store.document().tracks.push_back (t);
    return t.id;
}

int countUnreadableCopies (const juce::File& root)
{
    return root.getNumberOfChildFiles (juce::File::findFiles, "library.unreadable-*.json");
}

TEST (LibraryStore, MissingDocumentStartsEmptyAndWritable)
{
    TempFolder tmp;
    const auto root = tmp / "lib";
    LibraryStore store (at (root, 0));
    // The constructor makes the folders, and the root above them, before anything is saved.
    EXPECT_TRUE (root.getChildFile ("Media").isDirectory());
    EXPECT_TRUE (root.getChildFile ("Waveforms").isDirectory());
    EXPECT_FALSE (store.isReadOnly());
    EXPECT_EQ (store.document().volume, 0.8);

    store.updateDocument ([] (LibraryDocument& d) { d.darkMode = true; });
    EXPECT_TRUE (root.getChildFile ("library.json").existsAsFile());
    // There was no earlier document, so the first write had nothing to back up.
    EXPECT_FALSE (root.getChildFile ("library.json.bak").exists());
    EXPECT_TRUE (store.saveProblem().isEmpty());
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFiles, "*"), 1); // no temporary file left

    LibraryStore reopened (at (root));
    EXPECT_TRUE (reopened.document().darkMode);
}

TEST (LibraryStore, UnreadableDocumentMakesAReadOnlyRun)
{
    // Being valid JSON is not enough. A value of the wrong type, an empty id or a year of 1e20,
    // beyond any 64-bit integer, makes the whole document unreadable; the store does not keep the
    // parts it could read.
    const std::string cases[] = {
        "",
        "[]",
        "{\"tracks\": [",
        R"({"darkMode": 1})",
        R"({"tracks": [{"id": "", "fileName": "a.wav"}]})",
        R"({"tracks": {"id": 1}})",
        R"({"tracks": [{"id": "11111111-2222-4333-8444-555555555555", "fileName": "a.wav", "year": 1e20}]})",
    };
    for (const auto& text : cases)
    {
        TempFolder tmp;
        const auto file = tmp.path().getChildFile ("library.json");
        if (text.empty())
            file.create(); // replaceWithData would delete the file instead
        else
            file.replaceWithData (text.data(), text.size());

        {
            // The store lives in a scope of its own, so the file is compared below after its
            // destructor has run as well.
            LibraryStore store (at (tmp.path(), 0));
            EXPECT_TRUE (store.isReadOnly()) << text;
            EXPECT_TRUE (store.document().tracks.empty());
            EXPECT_EQ (countUnreadableCopies (tmp.path()), 1) << text;

            addTrack (store);
            store.updateDocument ([] (LibraryDocument& d) { d.volume = 0.1; }); // saves at once when writable
            store.saveNow();
            EXPECT_EQ (store.document().volume, 0.1); // edits still work in memory
            EXPECT_TRUE (store.saveProblem().contains ("not be saved"));
            store.saveNow();
            EXPECT_TRUE (store.saveProblem().contains ("not be saved")) << "said while the edits are unsaved";
            EXPECT_FALSE (store.saveFailed()) << "nothing to try again";
        }
        // The unreadable file must stay as it was, byte for byte, since a person may still be able
        // to repair it.
        EXPECT_EQ (file.loadFileAsString().toStdString(), text);
        EXPECT_FALSE (tmp.path().getChildFile ("library.json.bak").exists());

        // The next start fails the same way and sets aside another copy.
        juce::Thread::sleep (2); // a distinct millisecond stamp
        LibraryStore again (at (tmp.path()));
        EXPECT_EQ (countUnreadableCopies (tmp.path()), 2) << text;
    }
}

TEST (LibraryStore, UnreadableCopyIsNamedByTheLocalTime)
{
    TempFolder tmp;
    tmp.path().getChildFile ("library.json").replaceWithText ("nope");
    LibraryStore store (at (tmp.path()));
    const auto copies = tmp.path().findChildFiles (juce::File::findFiles, false, "library.unreadable-*.json");
    ASSERT_EQ (copies.size(), 1);
    // library.unreadable-2026-03-07T21-05-09.250+01-00.json (or ...Z.json)
    const auto stamp = copies[0].getFileName().fromFirstOccurrenceOf ("library.unreadable-", false, false)
                           .upToLastOccurrenceOf (".json", false, false);
    // Some filesystems do not take a colon in a file name, so the time is written with dashes.
    EXPECT_FALSE (stamp.containsChar (':'));
    const juce::String digits = "0123456789";
    // Turns every digit into 0, so that one comparison checks the shape whatever the date. The
    // three shapes allow for UTC and for an offset to either side of it.
    const auto shape = stamp.replaceCharacters (digits, "0000000000");
    EXPECT_TRUE (shape == "0000-00-00T00-00-00.000Z" || shape == "0000-00-00T00-00-00.000+00-00"
                 || shape == "0000-00-00T00-00-00.000-00-00")
        << stamp;
    EXPECT_EQ (copies[0].loadFileAsString(), "nope");
}

TEST (LibraryStore, ABurstOfEditsSavesOnceAfterTheLast)
{
    TempFolder tmp;
    const auto file = tmp.path().getChildFile ("library.json");
    LibraryStore store (at (tmp.path(), 0.05));
    const auto id = addTrack (store);

    // Timers run on the message thread: nothing can save until the loop runs.
    for (int i = 1; i <= 3; ++i)
        store.update (id, [i] (Track& t) { t.semitones = i; });
    EXPECT_FALSE (file.exists());

    pumpUntil ([&] { return file.exists(); });
    const auto firstWrite = inodeOf (file);
    ASSERT_NE (firstWrite, 0u);
    // One file with the last of the three values: the save wrote the document as it stood when the
    // timer ran, not as it was when the first edit armed it.
    EXPECT_EQ (json::parseDocument (file.loadFileAsString().toStdString()).tracks.at (0).semitones, 3);
    pumpFor (200);
    EXPECT_EQ (inodeOf (file), firstWrite);

    // saveNow writes at once and cancels the pending save.
    store.update (id, [] (Track& t) { t.cents = 7; });
    store.saveNow();
    const auto secondWrite = inodeOf (file);
    EXPECT_NE (secondWrite, firstWrite);
    pumpFor (200);
    EXPECT_EQ (inodeOf (file), secondWrite);

    // An unknown id does nothing at all.
    store.update (juce::Uuid(), [] (Track& t) { t.cents = 99; });
    pumpFor (200);
    EXPECT_EQ (inodeOf (file), secondWrite);
}

// onChange runs in the middle of the store's walk over its listeners, so a test can add or remove
// listeners, or notify again, at just that moment.
struct RecordingListener : LibraryStore::Listener
{
    std::function<void()> onChange;
    int changes = 0;

    void libraryChanged() override
    {
        // Counted before the hook, so that a call nested inside it is added on top.
        ++changes;
        if (onChange)
            onChange();
    }
};

/** The first track's position in library.json on disk; NaN when there is no file. */
double savedPosition (const juce::File& root)
{
    const auto file = root.getChildFile ("library.json");
    if (! file.existsAsFile())
        return std::numeric_limits<double>::quiet_NaN();
    return json::parseDocument (file.loadFileAsString().toStdString()).tracks.at (0).lastPosition;
}

TEST (LibraryStore, EditsArrivingFasterThanTheDelayAreSavedByTheDeadline)
{
    TempFolder tmp;
    // The store's clock is the test's; its timer never fires, as the test runs no message loop.
    double now = 0.0;
    auto options = at (tmp.path(), 1.0);
    options.saveDeadline = 2.0;
    options.clock = [&now] { return now; };
    LibraryStore store (options);
    const auto id = addTrack (store);

    // Each edit comes before the quiet delay of the one before it is over; the deadline counts
    // from the first edit not yet saved.
    const struct
    {
        // The edit at 100.0 sets the deadline to 100 + 2 = 102, so 101.99 still waits and 102.0 is
        // written. The count starts anew with 102.5, whose deadline is 104.5: 104.4 waits and
        // 104.6 is written. The edit at 110.0 is again the first unsaved one, so it waits, however
        // long ago the last save was.
        double at;
        bool saves;
    } edits[] { { 100.0, false }, { 100.9, false }, { 101.8, false }, { 101.99, false }, { 102.0, true },
        { 102.5, false }, { 103.4, false }, { 104.4, false }, { 104.6, true }, { 110.0, false } };

    double written = std::numeric_limits<double>::quiet_NaN();
    for (const auto& edit : edits)
    {
        now = edit.at;
        // The position saved is the time of the edit, so the file itself tells which edit was
        // written last.
        store.update (id, [&edit] (Track& t) { t.lastPosition = edit.at; });
        if (edit.saves)
            written = edit.at;
        const auto saved = savedPosition (tmp.path());
        // NaN does not equal itself, so the edits before the first save need the second half of
        // the test.
        EXPECT_TRUE (saved == written || (std::isnan (saved) && std::isnan (written))) << edit.at;
    }
}

TEST (LibraryStore, AnEditKeptUnsavedArmsNoSaveAndGoesWithTheNext)
{
    TempFolder tmp;
    double now = 0.0;
    auto options = at (tmp.path(), 0.05);
    options.clock = [&now] { return now; };
    LibraryStore store (options);
    const auto id = addTrack (store);
    RecordingListener listener;
    store.addListener (&listener);

    store.updateUnsaved (id, [] (Track& t) { t.lastPosition = 4.0; });
    // An unsaved edit changes the document without telling the listeners.
    EXPECT_EQ (listener.changes, 0);
    pumpFor (200);
    EXPECT_FALSE (tmp.path().getChildFile ("library.json").exists());

    // Had it armed the save, this edit would come after the deadline and be written at once.
    now = 10.0;
    store.update (id, [] (Track& t) { t.cents = 3; });
    EXPECT_FALSE (tmp.path().getChildFile ("library.json").exists());
    pumpUntil ([&] { return tmp.path().getChildFile ("library.json").exists(); });
    // The position set earlier was in the document all along, so the save armed by the edit of
    // cents wrote it too.
    EXPECT_EQ (savedPosition (tmp.path()), 4.0);
    store.removeListener (&listener);
}

TEST (LibraryStore, BackupIsTakenOnlyBeforeTheRunsFirstWrite)
{
    TempFolder tmp;
    const auto file = tmp.path().getChildFile ("library.json");
    const auto backup = tmp.path().getChildFile ("library.json.bak");
    {
        // A first run of its own: the store is closed at the end of the scope, and the next one
        // counts as a new run that has not written yet.
        LibraryStore first (at (tmp.path(), 0));
        first.updateDocument ([] (LibraryDocument& d) { d.volume = 0.3; });
    }
    const auto original = file.loadFileAsString();

    LibraryStore store (at (tmp.path(), 0));
    store.updateDocument ([] (LibraryDocument& d) { d.volume = 0.4; });
    EXPECT_EQ (backup.loadFileAsString(), original);
    store.updateDocument ([] (LibraryDocument& d) { d.volume = 0.5; });
    // Still the document with 0.3. A backup taken at every write would by now hold 0.4, and the
    // state from before the run would be gone.
    EXPECT_EQ (backup.loadFileAsString(), original);
    EXPECT_NE (file.loadFileAsString(), original);
}

TEST (LibraryStore, AFailedBackupIsReportedAndHoldsTheSaveBackUntilItIsWritten)
{
    TempFolder tmp;
    {
        LibraryStore first (at (tmp.path(), 0));
        first.updateDocument ([] (LibraryDocument& d) { d.volume = 0.3; });
    }
    const auto file = tmp.path().getChildFile ("library.json");
    const auto original = file.loadFileAsString();
    const auto backup = tmp.path().getChildFile ("library.json.bak");
    backup.getChildFile ("in-the-way").create(); // a folder the backup cannot replace

    LibraryStore store (at (tmp.path(), 0));
    store.updateDocument ([] (LibraryDocument& d) { d.volume = 0.4; });
    EXPECT_TRUE (store.saveProblem().startsWith (
        "The library could not be saved, because its backup copy could not be written: "));
    // Without a backup the store does not write at all, so the only copy of the earlier state is
    // not replaced.
    EXPECT_EQ (file.loadFileAsString(), original);
    EXPECT_EQ (tmp.path().getNumberOfChildFiles (juce::File::findFiles, ".*.tmp"), 0);

    backup.deleteRecursively();
    store.saveNow();
    EXPECT_TRUE (store.saveProblem().isEmpty());
    // The backup is still due at the retry and is taken from the old file before the new document
    // replaces it.
    EXPECT_EQ (backup.loadFileAsString(), original);
    EXPECT_TRUE (file.loadFileAsString().contains ("0.4"));
}

/** A library document of some size, written by a first run; returns its text. */
juce::String writeLargeLibrary (const juce::File& root)
{
    // Closed on return, so a store opened on the same folder afterwards is a new run and takes a
    // backup before its first write.
    LibraryStore first (at (root, 0));
    first.updateDocument (
        [] (LibraryDocument& d)
        {
            // Enough tracks to make the text longer than 4 * 64 KiB = 256 KiB, as the test without
            // links requires.
            for (int i = 0; i < 300; ++i)
            {
                Track t;
                t.fileName = "take " + juce::String (i) + ".wav";
                d.tracks.push_back (t);
            }
        });
    EXPECT_TRUE (first.saveProblem().isEmpty());
    return root.getChildFile ("library.json").loadFileAsString();
}

TEST (LibraryStoreShortOfRoom, OnAFullDiskTheBackupTakesNoRoomAndTheEditsAreSavedOnceThereIsRoom)
{
    TempFolder tmp;
    const auto root = libraryShortOfRoom (tmp);
    const auto file = root.getChildFile ("library.json"), backup = root.getChildFile ("library.json.bak");
    const auto original = writeLargeLibrary (root);

    auto options = at (root, 0);
    options.retryDelay = 0.05;
    // Opened while there is still room, so that the disk is full only for the save.
    LibraryStore store (options);
    {
        RoomTaken full (root, 0);
        ASSERT_TRUE (full.isTaken());
        store.updateDocument ([] (LibraryDocument& d) { d.volume = 0.1; });
        // The document itself does not fit; its backup needed no room.
        EXPECT_TRUE (store.saveProblem().startsWith ("The library could not be saved: ")) << store.saveProblem();
        EXPECT_TRUE (store.saveFailed());
        // The backup succeeds before the document fails, so the order of the two steps shows in
        // the files: both hold the old text.
        EXPECT_EQ (backup.loadFileAsString(), original);
        EXPECT_EQ (file.loadFileAsString(), original);
    }

    // Room again: the store saves the edit by itself, with no edit, pause or quit to set it off.
    pumpUntil ([&] { return file.loadFileAsString().contains ("\"volume\": 0.1"); });
    EXPECT_TRUE (file.loadFileAsString().contains ("\"volume\": 0.1"));
    EXPECT_TRUE (store.saveProblem().isEmpty());
    EXPECT_FALSE (store.saveFailed());
    // The retry is still the run's first write that succeeds, and the backup keeps the text from
    // before the run.
    EXPECT_EQ (backup.loadFileAsString(), original);
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFiles, ".*.tmp"), 0);
}

// Handed to keepDurably in place of the system's link call. It fails as that call does, with -1
// and errno set, which makes keepDurably copy the file instead.
int noLinks (const char*, const char*)
{
    errno = EPERM; // what a filesystem without hard links answers
    return -1;
}

TEST (LibraryStoreShortOfRoom, WithoutLinksTheBackupIsACopyThatNeedsRoom)
{
    TempFolder tmp;
    const auto root = libraryShortOfRoom (tmp);
    const auto file = root.getChildFile ("library.json"), kept = root.getChildFile ("kept.json");
    const auto original = writeLargeLibrary (root);
    // Some room, but less than a quarter of the document: a copy can be started and cannot be
    // finished.
    constexpr off_t room = 64 * 1024;
    ASSERT_GT (original.length(), 4 * room);

    {
        RoomTaken full (root, room);
        ASSERT_TRUE (full.isTaken());
        // An empty string means success, any other text is the reason for the failure.
        EXPECT_FALSE (keepDurably (file, kept, noLinks).isEmpty());
        // A copy that ran out of room must not leave part of a document under the final name.
        EXPECT_FALSE (kept.exists());
        EXPECT_TRUE (keepDurably (file, kept).isEmpty()) << "a link needs no room";
        // A link is a second name for the same file. It can serve as a backup because a save
        // renames a new file into place and does not write into the old one.
        EXPECT_EQ (inodeOf (kept), inodeOf (file));
        // Removed so that the copy below cannot pass for this link.
        kept.deleteFile();
    }
    EXPECT_TRUE (keepDurably (file, kept, noLinks).isEmpty());
    EXPECT_EQ (kept.loadFileAsString(), original);
    EXPECT_NE (inodeOf (kept), inodeOf (file));
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFiles, ".*.tmp"), 0);
}

/** A library of every kind of record and value, written by a first run; returns its track. */
juce::Uuid writeVariedLibrary (const juce::File& root)
{
    LibraryStore first (at (root, 0));
    // The values are picked to be hard to carry through text: accents, quotes and a newline in the
    // title, a duration with many digits, and a third, which has no finite decimal form. Were one
    // of them changed by writing and loading, the reopened document would differ from its file and
    // a save with nothing new would write.
    Track t ("take.wav", juce::String::fromUTF8 ("Caf\xc3\xa9 \xf0\x9f\x8e\xb7 \"live\"\n"), "Soloist", "Tenor Sax",
        1961, 301.123456789);
    t.lastPosition = 1.0 / 3.0;
    t.speed = 0.85;
    t.loopA = 0.1;
    t.loopB = 12.7;
    t.channelBlend = -0.25;
    Note note;
    note.name = "Lick";
    note.a = 2.2;
    note.b = 3.3;
    note.tags = { "ii-V", "bebop" };
    t.licks.push_back (note);
    t.markers.push_back ({ juce::Uuid(), 2, 7.25 });
    ItemGroup licks;
    // The group refers to the note by its id, which the copy in licks shares, so the group is not
    // empty when the library is opened again.
    licks.trackIDs = { note.id };
    t.noteGroups.push_back (licks);
    first.updateDocument (
        [&t] (LibraryDocument& d)
        {
            d.tracks.push_back (t);
            ItemGroup group;
            group.name = "Set";
            group.trackIDs = { t.id };
            d.groups.push_back (group);
            d.selectedTrackID = t.id;
            d.volume = 0.37;
        });
    EXPECT_TRUE (first.saveProblem().isEmpty());
    return t.id;
}

// Counts only the notice that saving works again after a failure. The fixture file has a struct of
// the same name; both are in unnamed namespaces, so they do not clash.
struct CountingListener : LibraryStore::Listener
{
    void libraryChanged() override { }
    void savedAgain() override { ++savedAgainCount; }
    int savedAgainCount = 0;
};

TEST (LibraryStoreShortOfRoom, ASaveWithNothingNewNeitherWritesNorFails)
{
    // Edits that leave the document as the file holds it; with no room on the disk, a save that
    // wrote would fail.
    const struct
    {
        const char* name;
        // Runs after the disk has been filled and before saveNow.
        std::function<void (LibraryStore&, const juce::Uuid&)> edit;
    } cases[] {
        { "no edit", [] (LibraryStore&, const juce::Uuid&) {} },
        { "the stored position again",
            [] (LibraryStore& store, const juce::Uuid& id)
            { store.update (id, [] (Track& t) { t.lastPosition = 1.0 / 3.0; }); } },
        { "the stored settings again",
            [] (LibraryStore& store, const juce::Uuid& id)
            {
                store.updateDocument (
                    [&id] (LibraryDocument& d)
                    {
                        d.volume = 0.37;
                        d.selectedTrackID = id;
                    });
            } },
        { "an edit taken back",
            [] (LibraryStore& store, const juce::Uuid& id)
            {
                // 0 is what the file holds, so the second edit brings the document back to it.
                // What counts is the difference from the file, not that edits were made.
                store.update (id, [] (Track& t) { t.semitones = 5; });
                store.update (id, [] (Track& t) { t.semitones = 0; });
            } },
        { "a position kept unsaved, then the stored one again",
            [] (LibraryStore& store, const juce::Uuid& id)
            {
                // The same for edits made without arming a save: the position 9.0 is gone again
                // before anything is written.
                store.updateUnsaved (id, [] (Track& t) { t.lastPosition = 9.0; });
                store.updateUnsaved (id, [] (Track& t) { t.lastPosition = 1.0 / 3.0; });
                store.scheduleSaveIfHeldBack();
            } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder tmp;
        const auto root = libraryShortOfRoom (tmp);
        const auto file = root.getChildFile ("library.json");
        const auto id = writeVariedLibrary (root);
        const auto written = file.loadFileAsString();
        // Text alone would not show a rewrite with the same content; the inode does.
        const auto inode = inodeOf (file);

        LibraryStore store (at (root, 100)); // only saveNow saves
        ASSERT_TRUE (store.saveProblem().isEmpty());
        {
            RoomTaken full (root, 0);
            ASSERT_TRUE (full.isTaken());
            c.edit (store, id);
            store.saveNow();
            EXPECT_FALSE (store.saveFailed());
            EXPECT_TRUE (store.saveProblem().isEmpty()) << store.saveProblem();
        }
        EXPECT_EQ (inodeOf (file), inode);
        EXPECT_EQ (file.loadFileAsString(), written);
        EXPECT_FALSE (root.getChildFile ("library.json.bak").exists()) << "nothing written, nothing to back up";
        EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFiles, ".*.tmp"), 0);
    }
}

TEST (LibraryStoreShortOfRoom, AnEditTakenBackAfterAFailedSaveLeavesNothingUnsaved)
{
    TempFolder tmp;
    const auto root = libraryShortOfRoom (tmp);
    const auto file = root.getChildFile ("library.json");
    const auto id = writeVariedLibrary (root);
    const auto written = file.loadFileAsString();

    LibraryStore store (at (root, 100));
    CountingListener listener;
    store.addListener (&listener);
    RoomTaken full (root, 0);
    ASSERT_TRUE (full.isTaken());
    store.update (id, [] (Track& t) { t.title = "Renamed"; });
    store.saveNow();
    ASSERT_TRUE (store.saveFailed());
    EXPECT_EQ (listener.savedAgainCount, 0);

    // Taken back: the file holds the document again, and nothing of the run is lost.
    store.update (id, [&written] (Track& t) { t.title = json::parseDocument (written.toStdString()).tracks[0].title; });
    store.saveNow();
    EXPECT_FALSE (store.saveFailed());
    EXPECT_TRUE (store.saveProblem().isEmpty()) << store.saveProblem();
    // The disk is still full. The save succeeds because there is nothing left to write, which ends
    // the failure and is told once.
    EXPECT_EQ (listener.savedAgainCount, 1);
    // The room is given back only after the checks above, which shows that the save did not need
    // it.
    full.giveBack();
    EXPECT_EQ (file.loadFileAsString(), written);

    // Once saved, nothing more is said.
    store.saveNow();
    EXPECT_EQ (listener.savedAgainCount, 1);
    store.removeListener (&listener);
}

TEST (LibraryStoreReadOnlyFolder, SaysFromTheStartThatChangesWillNotBeSavedAndFailsOnlyWithEdits)
{
    TempFolder tmp;
    const auto root = tmp / "library";
    const auto file = root.getChildFile ("library.json");
    const auto id = writeVariedLibrary (root);
    const auto written = file.loadFileAsString();
    ReadOnlyFolder readOnly (root);
    if (! readOnly.isHeld())
        GTEST_SKIP() << "root needs a mount namespace of its own to make a folder read-only (on-small-disk.sh)";

    auto options = at (root, 0); // every edit saves at once
    // Long enough that no retry falls within the test; the further attempts are the saveNow calls.
    options.retryDelay = 100.0;
    LibraryStore store (options);
    const juce::String said
        = "changes will not be saved: the library folder " + root.getFullPathName() + " is read-only.";
    EXPECT_EQ (store.saveProblem(), said);
    // A warning is not yet a failure: saveProblem has text from the start, while saveFailed turns
    // true only when an edit could not be written.
    EXPECT_FALSE (store.saveFailed());

    // Nothing edited: nothing fails, and the sentence stays as it was.
    store.update (id, [] (Track& t) { t.lastPosition = 1.0 / 3.0; });
    store.saveNow();
    EXPECT_FALSE (store.saveFailed());
    EXPECT_EQ (store.saveProblem(), said);

    // An edit fails to save, in the same words, tried again and again.
    store.update (id, [] (Track& t) { t.semitones = 2; });
    EXPECT_TRUE (store.saveFailed());
    EXPECT_EQ (store.saveProblem(), said);
    store.saveNow();
    EXPECT_EQ (store.saveProblem(), said);
    EXPECT_EQ (file.loadFileAsString(), written);

    readOnly.lift();
    store.saveNow();
    EXPECT_FALSE (store.saveFailed());
    EXPECT_TRUE (store.saveProblem().isEmpty());
    // The edit was kept in memory through the failed attempts and is written by the first save
    // after the folder is writable again.
    EXPECT_EQ (json::parseDocument (file.loadFileAsString().toStdString()).tracks.at (0).semitones, 2);
}

TEST (LibraryStore, AFailedSaveIsTriedAgainByItselfUntilItSucceeds)
{
    TempFolder tmp;
    auto options = at (tmp.path(), 0);
    options.retryDelay = 0.05;
    LibraryStore store (options);
    const auto file = tmp.path().getChildFile ("library.json");
    file.createDirectory(); // a folder in the way: every write fails
    store.updateDocument ([] (LibraryDocument& d) { d.volume = 0.2; });
    ASSERT_TRUE (store.saveFailed());

    // Tried again and failing again, the store keeps the edit and the reason.
    pumpFor (200);
    EXPECT_TRUE (store.saveFailed());
    EXPECT_TRUE (store.saveProblem().startsWith ("The library could not be saved"));

    file.deleteRecursively();
    pumpUntil ([&] { return file.existsAsFile(); });
    EXPECT_TRUE (file.loadFileAsString().contains ("\"volume\": 0.2"));
    EXPECT_FALSE (store.saveFailed());
    EXPECT_TRUE (store.saveProblem().isEmpty());
}

TEST (LibraryStore, EditsAfterAFailedSaveTryTheDiskNoSoonerThanTheRetry)
{
    TempFolder tmp;
    double now = 100.0;
    auto options = at (tmp.path(), 0); // every edit saves at once while the disk takes it
    options.retryDelay = 3.0;
    options.clock = [&now] { return now; };
    LibraryStore store (options);
    const auto file = tmp.path().getChildFile ("library.json");
    file.createDirectory();
    store.updateDocument ([] (LibraryDocument& d) { d.volume = 0.1; });
    ASSERT_TRUE (store.saveFailed());
    // The obstacle is removed at once, so a missing file below means that the store did not try,
    // not that it tried and failed.
    file.deleteRecursively();

    // A slider dragged over a full disk would otherwise write the whole library at every step.
    for (const double at : { 100.5, 102.9 })
    {
        // The save failed at 100.0 and the retry is due at 100 + 3 = 103. Edits at 100.5 and 102.9
        // change only the document in memory; the one at 103.0 is written.
        now = at;
        store.updateDocument ([at] (LibraryDocument& d) { d.volume = at / 1000.0; });
        EXPECT_FALSE (file.exists()) << at;
    }
    now = 103.0;
    store.updateDocument ([] (LibraryDocument& d) { d.volume = 0.5; });
    EXPECT_TRUE (file.loadFileAsString().contains ("\"volume\": 0.5"));
    EXPECT_FALSE (store.saveFailed());

    // Saved again, the next edit is written at once as before.
    now = 103.1;
    store.updateDocument ([] (LibraryDocument& d) { d.volume = 0.6; });
    EXPECT_TRUE (file.loadFileAsString().contains ("\"volume\": 0.6"));
}

TEST (LibraryStore, OpeningRemovesTemporaryFilesOfDeadWriters)
{
    TempFolder tmp;
    const auto waveforms = tmp.path().getChildFile ("Waveforms");
    waveforms.createDirectory();
    const auto dead = "999999999"; // above any process id the system gives out
    const auto ours = juce::String ((int) ::getpid());
    // A temporary file is named after its target with a dot in front, then the writer's process
    // id, a dash, a number and ".tmp". The store looks for them in the root and in Waveforms.
    const juce::File stale[] = { tmp.path().getChildFile (".library.json." + juce::String (dead) + "-3.tmp"),
        waveforms.getChildFile (".A1.peaks." + juce::String (dead) + "-0.tmp") };
    // Kept are a file of this process, which is alive, one without a process id, one with "x"
    // where the id should be, and one that neither starts with a dot nor ends in ".tmp".
    const juce::File kept[] = { tmp.path().getChildFile (".library.json." + ours + "-7.tmp"),
        tmp.path().getChildFile (".notes.tmp"), tmp.path().getChildFile (".library.json.x-1.tmp"),
        tmp.path().getChildFile ("library.json." + juce::String (dead) + "-1.tmp.keep") };
    for (const auto& f : stale)
        ASSERT_TRUE (f.replaceWithText ("partial"));
    for (const auto& f : kept)
        ASSERT_TRUE (f.replaceWithText ("other"));

    LibraryStore store (at (tmp.path()));
    for (const auto& f : stale)
        EXPECT_FALSE (f.exists()) << f.getFileName();
    for (const auto& f : kept)
        EXPECT_TRUE (f.exists()) << f.getFileName();
}

TEST (LibraryStore, FailedWriteIsReportedAndRetried)
{
    TempFolder tmp;
    LibraryStore store (at (tmp.path(), 0));
    const auto file = tmp.path().getChildFile ("library.json");
    file.createDirectory(); // a folder in the way: the rename must fail
    store.updateDocument ([] (LibraryDocument& d) { d.volume = 0.2; });
    EXPECT_TRUE (store.saveProblem().startsWith ("The library could not be saved"));
    // library.json is a folder here and is not counted, so one file would be the temporary one.
    EXPECT_EQ (tmp.path().getNumberOfChildFiles (juce::File::findFiles, "*"), 0); // temporary file cleaned up

    file.deleteRecursively();
    // An explicit save tries the disk at once and does not wait for the retry.
    store.saveNow();
    EXPECT_TRUE (store.saveProblem().isEmpty());
    EXPECT_TRUE (file.existsAsFile());
}

TEST (LibraryStore, ListenerWalkToleratesChangesDuringANotification)
{
    TempFolder tmp;
    LibraryStore store (at (tmp.path(), 100));
    RecordingListener a, b, c, late;

    // a removes b (not yet reached): b is skipped, c still called once.
    a.onChange = [&] { store.removeListener (&b); };
    store.addListener (&a);
    store.addListener (&b);
    store.addListener (&c);
    store.addListener (&a); // not added twice
    store.notifyChanged();
    EXPECT_EQ (a.changes, 1);
    EXPECT_EQ (b.changes, 0);
    EXPECT_EQ (c.changes, 1);

    // a removes itself and adds `late`: c called once, late only from the next walk.
    a.onChange = [&] {
        store.removeListener (&a);
        store.addListener (&late);
    };
    store.notifyChanged();
    EXPECT_EQ (a.changes, 2);
    EXPECT_EQ (c.changes, 2);
    EXPECT_EQ (late.changes, 0);
    store.notifyChanged();
    EXPECT_EQ (late.changes, 1);
    EXPECT_EQ (a.changes, 2);

    // A nested notification runs a whole walk of its own; the outer walk goes on.
    RecordingListener outer;
    bool nested = false;
    outer.onChange = [&] {
        // The exchange lets only the first call notify again; without it each nested walk would
        // start another and never end.
        if (! std::exchange (nested, true))
            store.notifyChanged();
    };
    // Taken out and added again behind outer, so that c is still to come in the outer walk when
    // the nested one reaches it.
    store.removeListener (&c);
    store.removeListener (&late);
    store.addListener (&outer);
    store.addListener (&c);
    store.notifyChanged();
    EXPECT_EQ (outer.changes, 2);
    // Three walks so far had brought c to 3, and 3 + 2 = 5. If the nested walk had ended the outer
    // one, c would stand at 4.
    EXPECT_EQ (c.changes, 5); // once in the nested walk, once in the outer
}

TEST (LibraryStore, ListenerRemovingItselfAndAnotherLeavesTheRestCalled)
{
    TempFolder tmp;
    LibraryStore store (at (tmp.path(), 100));
    RecordingListener a, b, c;
    // With a and b gone, c moves from the third place to the first. A walk that simply went on to
    // index 1 would miss it.
    a.onChange = [&] {
        store.removeListener (&a);
        store.removeListener (&b);
    };
    store.addListener (&a);
    store.addListener (&b);
    store.addListener (&c);
    store.notifyChanged();
    EXPECT_EQ (a.changes, 1);
    EXPECT_EQ (b.changes, 0);
    EXPECT_EQ (c.changes, 1);
}

TEST (LibraryStore, MediaNamesAreUsedOnlyAsBareNamesInsideMedia)
{
    TempFolder tmp;
    LibraryStore store (at (tmp.path()));
    const auto media = tmp.path().getChildFile ("Media");
    media.getChildFile ("x.wav").create();
    juce::File (media.getFullPathName() + "/~x.wav").create(); // getChildFile would expand "~x"
    media.getChildFile ("dir").createDirectory();
    tmp.path().getChildFile ("outside.wav").create();
    // The file the method is called on is the target, the argument is the link to be made. The
    // second link points to a file that does not exist.
    media.getChildFile ("x.wav").createSymbolicLink (media.getChildFile ("linked.wav"), false);
    media.getChildFile ("gone.wav").createSymbolicLink (media.getChildFile ("dangling.wav"), false);
    media.getChildFile ("dir").createSymbolicLink (media.getChildFile ("linked-dir"), false);

    struct Case
    {
        const char* name;
        bool exists;
    };
    // A name counts only if it is a bare name of a regular file in Media, with links followed:
    // "linked.wav" does, a dangling link or a link to a folder does not. "dir/../x.wav" leads to a
    // file that exists, yet is refused for its path. "X.wav" fails because case matters.
    const Case cases[] = {
        { "x.wav", true }, { "~x.wav", true }, { "dir", false }, { "", false }, { ".", false },
        { "..", false }, { "../outside.wav", false }, { "/etc/passwd", false }, { "dir/../x.wav", false },
        { "~", false }, { "missing.wav", false }, { "linked.wav", true }, { "dangling.wav", false },
        { "linked-dir", false }, { "X.wav", false },
    };
    for (const auto& c : cases)
    {
        Track t;
        t.fileName = c.name;
        t.videoFileName = c.name;
        EXPECT_EQ (store.fileExists (t), c.exists) << c.name;
        // The list is replaced by this one track, so the result below can only be about it.
        store.document().tracks = { t };
        EXPECT_EQ (store.tracksWithoutMedia().count (t.id), c.exists ? 0u : 1u) << c.name;
        const auto file = store.mediaFile (t);
        // With an empty name mediaFile returns the Media folder itself, whose parent is not Media;
        // that case is checked after the loop.
        if (juce::String (c.name).isNotEmpty())
        {
            // An empty File is the answer to a name that is refused; whatever else comes back must
            // lie directly in Media.
            EXPECT_TRUE (file == juce::File() || file.getParentDirectory() == media) << c.name;
        }
        const auto video = store.videoFile (t);
        EXPECT_TRUE (video == juce::File() || video.getParentDirectory() == media) << c.name;
    }

    Track none;
    EXPECT_EQ (store.videoFile (none), juce::File());
    // The two differ for a track without names: no video gives an empty File, no recording gives
    // the Media folder.
    EXPECT_EQ (store.mediaFile (none), media);
    EXPECT_EQ (store.waveformCacheFile (none).getParentDirectory(), tmp.path().getChildFile ("Waveforms"));
}

TEST (LibraryStore, FolderFollowsTheEnvironmentAndMovesTheLegacyFolder)
{
    TempFolder tmp;
    ::setenv ("XDG_DATA_HOME", tmp.path().getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("ORVANTHE_LIBRARY_ROOT");
    const auto standard = tmp.path().getChildFile ("Orvanthe");
    // The standard folder is looked up under XDG_DATA_HOME at the time of the call, so the
    // variable set above already applies.
    EXPECT_EQ (LibraryStore::defaultRootDirectory(), standard);

    // The legacy folder is moved into place and read.
    const auto legacy = tmp.path().getChildFile ("Tellisar");
    legacy.createDirectory();
    legacy.getChildFile ("library.json").replaceWithText (R"({"volume": 0.25})");
    {
        LibraryStore store (LibraryStore::optionsForThisRun());
        EXPECT_EQ (store.root(), standard);
        // 0.25 is not the default of 0.8, so it can only come from the document that was moved.
        EXPECT_EQ (store.document().volume, 0.25);
        EXPECT_FALSE (legacy.exists());
    }

    // Both exist: nothing moves.
    legacy.createDirectory();
    // The standard folder exists since the store above was opened, and moving the old one onto it
    // could cost the library there.
    LibraryStore::migrateLegacyFolder (standard);
    EXPECT_TRUE (legacy.isDirectory());

    // Empty means the default; another case is another folder; relative is from the working directory.
    ::setenv ("ORVANTHE_LIBRARY_ROOT", "", 1);
    // No value in root means that the store uses its standard folder.
    EXPECT_FALSE (LibraryStore::optionsForThisRun().root.has_value());
    ::setenv ("ORVANTHE_LIBRARY_ROOT", tmp.path().getChildFile ("orvanthe").getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (LibraryStore::optionsForThisRun().root, tmp.path().getChildFile ("orvanthe"));
    ::setenv ("ORVANTHE_LIBRARY_ROOT", standard.getFullPathName().toRawUTF8(), 1);
    // An override that names the standard folder itself counts as no override.
    EXPECT_FALSE (LibraryStore::optionsForThisRun().root.has_value());

    // Applies to the whole process; the relative path below is resolved against it when the
    // options are made.
    tmp.path().setAsCurrentWorkingDirectory();
    ::setenv ("ORVANTHE_LIBRARY_ROOT", "rel/lib", 1);
    const auto relative = LibraryStore::optionsForThisRun().root;
    ASSERT_TRUE (relative.has_value());
    EXPECT_EQ (*relative, tmp.path().getChildFile ("rel/lib"));
    {
        LibraryStore store (LibraryStore::optionsForThisRun());
        EXPECT_TRUE (tmp.path().getChildFile ("rel/lib/Media").isDirectory());
        EXPECT_TRUE (legacy.isDirectory()); // an override never moves the legacy folder
    }
    ::unsetenv ("ORVANTHE_LIBRARY_ROOT");
    ::unsetenv ("XDG_DATA_HOME");
}

} // namespace
} // namespace orvanthe
