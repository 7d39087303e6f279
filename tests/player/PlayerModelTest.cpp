#include "PlayerHarness.h"

#include "../support/ScopedEnvironmentVariable.h"
#include "model/LibraryJson.h"

#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

double storedPosition (PlayerHarness& harness, const juce::Uuid& id)
{
    for (const auto& track : harness.library().document().tracks)
        if (track.id == id)
            return track.lastPosition;

    return -1.0;
}

void setStoredPosition (PlayerHarness& harness, const juce::Uuid& id, double seconds)
{
    harness.editTrack (id, [seconds] (Track& t) { t.lastPosition = seconds; });
}

/** The track as library.json on disk holds it. */
Track savedTrack (PlayerHarness& harness, const juce::Uuid& id)
{
    const auto text = harness.library().root().getChildFile ("library.json").loadFileAsString();
    for (const auto& track : json::parseDocument (text.toStdString()).tracks)
        if (track.id == id)
            return track;

    ADD_FAILURE() << "the track is not saved";
    return {};
}

/** A folder where the library file belongs, which makes every save fail until it is deleted. */
juce::File blockLibraryFile (PlayerModel& model)
{
    const auto blocker = model.store->root().getChildFile ("library.json");
    blocker.deleteRecursively();
    EXPECT_TRUE (blocker.getChildFile ("inside").create());
    return blocker;
}

TEST (PlayerModel, KeepsThePositionOnTheSixtiethPlayingTickOnly)
{
    PlayerHarness harness;
    const auto id = harness.addTrack ("Take", 3.0);
    auto& model = harness.makeModel();
    model.select (id, true);
    ASSERT_TRUE (model.playing);

    constexpr double marker = -7.0;
    setStoredPosition (harness, id, marker);
    RecordingListener listener (model);
    listener.settle();

    for (int i = 0; i < 59; ++i)
        model.tick();

    EXPECT_EQ (storedPosition (harness, id), marker);
    model.tick();
    EXPECT_EQ (storedPosition (harness, id), model.playhead);
    // No view shows it: the views are not refreshed for it.
    model.dispatchPendingMessages();
    EXPECT_EQ (listener.changeMessages, 0);

    // Paused: the counter stands still.
    setStoredPosition (harness, id, marker);
    model.togglePlayPause();
    ASSERT_FALSE (model.playing);
    setStoredPosition (harness, id, marker);

    for (int i = 0; i < 120; ++i)
        model.tick();

    EXPECT_EQ (storedPosition (harness, id), marker);

    // Playing with the notes viewer open: never stored.
    model.togglePlayPause();
    ASSERT_TRUE (model.playing);
    model.notesViewerOpen = true;
    setStoredPosition (harness, id, marker);

    for (int i = 0; i < 120; ++i)
        model.tick();

    EXPECT_EQ (storedPosition (harness, id), marker);
}

TEST (PlayerModel, EditsWhilePlayingAreSavedByTheDeadlineAndThePositionAloneIsNot)
{
    // The store's clock is the test's; its timer fires only once the test runs the message loop,
    // at the end.
    double now = 0.0;
    LibraryStore::Options options;
    options.clock = [&now] { return now; };
    PlayerHarness harness (std::move (options));
    const auto id = harness.addTrack ("Take", 10.0);
    auto& model = harness.makeModel();
    model.select (id, true);
    ASSERT_TRUE (model.playing);
    model.store->saveNow();

    // A position kept every second arms no save: were it an edit, the marker below would come
    // after its deadline and be written at once.
    now = 10.0;
    harness.play (1.5);
    ASSERT_TRUE (model.playing);
    const double kept = storedPosition (harness, id);
    EXPECT_GT (kept, 0.5);
    EXPECT_EQ (savedTrack (harness, id).lastPosition, 0.0);

    now = 12.5;
    model.addMarkerAtPlayhead();
    EXPECT_TRUE (savedTrack (harness, id).markers.empty());

    // Edits that keep coming within the quiet delay put the save off only up to two seconds
    // after the first of them.
    now = 13.4;
    harness.play (1.5);
    model.setSpeed (0.75);
    EXPECT_TRUE (savedTrack (harness, id).markers.empty());
    now = 14.3;
    model.setSpeed (0.5);
    EXPECT_TRUE (savedTrack (harness, id).markers.empty());
    now = 14.5;
    model.setLoopStartAtPlayhead();
    const auto saved = savedTrack (harness, id);
    EXPECT_EQ (saved.markers.size(), 1u);
    EXPECT_EQ (saved.speed, 0.5);
    EXPECT_TRUE (saved.loopA.has_value());
    EXPECT_GT (saved.lastPosition, kept);
    EXPECT_TRUE (model.playing);

    // The pause stores the position, which is written after the quiet delay.
    model.togglePlayPause();
    ASSERT_FALSE (model.playing);
    EXPECT_TRUE (dispatchUntil ([&] { return savedTrack (harness, id).lastPosition == model.playhead; }));
}

/** Counts the edits the library store reports. */
struct StoreEdits : LibraryStore::Listener
{
    explicit StoreEdits (LibraryStore& s)
        : store (s)
    {
        store.addListener (this);
    }
    ~StoreEdits() override { store.removeListener (this); }
    void libraryChanged() override { ++count; }

    LibraryStore& store;
    int count = 0;
};

TEST (PlayerModel, StoringTheKeptPositionOrReselectingIsNoEditButAPositionKeptWhilePlayingIsWritten)
{
    PlayerHarness harness;
    const auto id = harness.addTrack ("Take", 10.0);
    harness.editTrack (id, [] (Track& t) { t.lastPosition = 1.5; });
    auto& model = harness.makeModel();
    model.select (id, false);
    model.setStopPausesInPlace (true);
    model.store->saveNow();
    StoreEdits edits (*model.store);

    model.persistPosition();
    model.persistPosition (1.5);
    model.select (id, false);
    EXPECT_EQ (edits.count, 0);
    EXPECT_EQ (model.playhead, 1.5);

    // Playing, the tick keeps the position in memory only; pausing right there finds it kept
    // already, which is still no edit, but the position gets written.
    model.togglePlayPause();
    ASSERT_TRUE (model.playing);
    harness.play (1.0);
    for (int i = 0; i < 60; ++i)
        model.tick();
    ASSERT_EQ (storedPosition (harness, id), model.playhead);
    ASSERT_EQ (savedTrack (harness, id).lastPosition, 1.5);
    edits.count = 0;
    model.togglePlayPause();
    ASSERT_FALSE (model.playing);
    EXPECT_EQ (edits.count, 0);
    EXPECT_TRUE (dispatchUntil ([&] { return savedTrack (harness, id).lastPosition == model.playhead; }));
    EXPECT_GT (model.playhead, 1.5);
}

TEST (PlayerModel, StopsAtTheTrimmedEndOnlyWithTheLoopOff)
{
    PlayerHarness harness;
    // Two seconds of tone, then two of silence.
    const auto id = harness.addTrack ("Tail", 4.0,
        [] (int, juce::int64 frame)
        { return frame < 2 * 44100 ? 0.5f * (float) std::sin ((double) frame * 0.06) : 0.0f; });
    harness.editTrack (id, [] (Track& t) { t.trimEndSilence = true; });
    auto& model = harness.makeModel();
    model.select (id, false);
    ASSERT_TRUE (dispatchUntil ([&] { return model.peaks.has_value(); }, PlayerHarness::jobWaitMs));
    ASSERT_LT (model.trimmedEnd(), 2.5);

    for (const bool loopOn : { true, false })
    {
        SCOPED_TRACE (loopOn ? "loop on" : "loop off");
        model.loopA = 0.5;
        model.loopB = 1.0;
        model.loopEnabled = loopOn;
        model.seekTo (3.0);
        model.togglePlayPause();
        ASSERT_TRUE (model.playing);
        model.tick();

        EXPECT_EQ (model.playing, loopOn);
        EXPECT_EQ (model.engine.isPlaying(), loopOn);

        if (loopOn)
            model.togglePlayPause();
        else
            EXPECT_EQ (model.playhead, model.trimmedStart());
    }
}

TEST (PlayerModel, SeveralChangesWithinOneTurnDeliverOneNotification)
{
    PlayerHarness harness;
    const auto id = harness.addMissingTrack ("Gone", 10.0);
    auto& model = harness.makeModel();
    RecordingListener listener (model);
    listener.settle();

    model.select (id, false);
    model.sendChangeMessage();
    model.store->update (id, [] (Track& t) { t.title = "Renamed"; });
    PlayerHarness::dispatch();

    EXPECT_EQ (listener.changeMessages, 1);
}

TEST (PlayerModel, ListenersHearEveryPlayheadAndViewportCall)
{
    PlayerHarness harness;
    auto& model = harness.makeModel();
    RecordingListener listener (model);
    listener.settle();

    model.setPlayhead (1.5);
    model.setPlayhead (1.5);
    model.viewportChanged();

    EXPECT_EQ (listener.playheads, (std::vector<double> { 1.5, 1.5 }));
    EXPECT_EQ (listener.viewportCalls, 1);

    // Nothing missing changed: no message.
    model.refreshMissingTracks();
    PlayerHarness::dispatch();
    EXPECT_EQ (listener.changeMessages, 0);
}

TEST (PlayerModel, DestroyedWhileItsJobsRunGivesNoCompletionAndNoCrash)
{
    PlayerHarness harness;
    const auto id = harness.addTrack ("Long", 30.0);
    auto& model = harness.makeModel();
    model.select (id, false);
    const auto token = model.jobToken;

    harness.destroyModel();
    EXPECT_FALSE (token->alive);
    PlayerHarness::dispatch (200);
}

TEST (PlayerModel, AResultPostedAfterDestructionIsDropped)
{
    PlayerHarness harness;
    const auto id = harness.addTrack ("Short", 1.0);
    const auto cache = harness.library().waveformCacheFile (*harness.library().document().tracks.begin());
    auto& model = harness.makeModel();
    model.select (id, false);

    // The job writes the cache, then posts its result; the model goes before that is delivered.
    for (int i = 0; i < 3000 && ! cache.existsAsFile(); ++i)
        juce::Thread::sleep (10);

    ASSERT_TRUE (cache.existsAsFile());
    harness.destroyModel();
    PlayerHarness::dispatch (100);
}

TEST (PlayerModel, AStaleSavedSelectionSelectsNothing)
{
    PlayerHarness harness;
    harness.addTrack ("Kept", 1.0);
    harness.library().document().selectedTrackID = juce::Uuid();
    auto& model = harness.makeModel();

    EXPECT_FALSE (model.selectedTrackID.has_value());
    EXPECT_FALSE (model.engine.isLoaded());
    EXPECT_EQ (model.duration(), 0.0);
}

TEST (PlayerModel, AFailedSaveShowsInTheStatusLine)
{
    PlayerHarness harness;
    auto& model = harness.makeModel();
    blockLibraryFile (model);

    model.store->saveNow();
    EXPECT_FALSE (model.rejectedMessage.has_value());
    model.tick();

    ASSERT_TRUE (model.rejectedMessage.has_value());
    EXPECT_TRUE (model.rejectedMessage->startsWith ("The library could not be saved"));

    // A newer text restarts the status line's time.
    model.showRejected ("Newer.");
    model.tick();
    EXPECT_EQ (model.rejectedMessage, juce::String ("Newer."));
}

TEST (PlayerModel, AFailedSaveStaysInTheStatusLineUntilASaveSucceeds)
{
    PlayerHarness harness;
    auto& model = harness.makeModel();
    const auto blocker = blockLibraryFile (model);
    model.store->saveNow();
    model.tick();
    ASSERT_TRUE (model.rejectedMessage.has_value());
    const auto problem = *model.rejectedMessage;

    // Long after a message's usual time, the edits are still unsaved and the line says so.
    PlayerModelProbe::passStatusTime (model, 60000.0);
    model.tick();
    EXPECT_EQ (model.rejectedMessage, problem);

    // A newer text has its time, then the problem is back.
    model.showRejected ("Newer.");
    model.tick();
    EXPECT_EQ (model.rejectedMessage, juce::String ("Newer."));
    PlayerModelProbe::passStatusTime (model, 9000.0);
    model.tick();
    EXPECT_EQ (model.rejectedMessage, problem);

    // The first save that succeeds takes it away at the next tick.
    blocker.deleteRecursively();
    model.store->saveNow();
    model.tick();
    EXPECT_FALSE (model.rejectedMessage.has_value());

    // Failing and then saved while another text shows: that text stays.
    blocker.deleteFile();
    ASSERT_TRUE (blocker.getChildFile ("inside").create());
    model.store->saveNow();
    model.showRejected ("Other.");
    model.tick();
    blocker.deleteRecursively();
    model.store->saveNow();
    model.tick();
    EXPECT_EQ (model.rejectedMessage, juce::String ("Other."));
}

TEST (PlayerModel, AStatusWithoutTimeStaysUntilReplaced)
{
    PlayerHarness harness;
    auto& model = harness.makeModel();
    // A fresh model's status line ran out long ago: a status that kept that time would go at once.
    model.showStatus ("yt-dlp is up to date.");
    model.tick();
    EXPECT_EQ (model.rejectedMessage, juce::String ("yt-dlp is up to date."));

    model.showRejected ("Newer.");
    model.tick();
    EXPECT_EQ (model.rejectedMessage, juce::String ("Newer."));
}

TEST (PlayerModel, WithoutAStoreItOpensTheLibraryOfThisRun)
{
    PlayerHarness harness;
    const auto root = harness.temp / "Library of this run";
    std::unique_ptr<PlayerModel> model;

    {
        const ScopedEnvironmentVariable variable ("ORVANTHE_LIBRARY_ROOT", root.getFullPathName());
        model = std::make_unique<PlayerModel> (nullptr);
    }

    EXPECT_EQ (model->store->root(), root);
}

TEST (PlayerModel, ReselectsTheSavedTrackWithoutPlaying)
{
    PlayerHarness harness;
    const auto id = harness.addTrack ("Saved", 2.0);
    harness.editTrack (id, [] (Track& t) { t.lastPosition = 1.25; });
    harness.library().document().selectedTrackID = id;
    harness.library().document().keyboardVisible = true;
    auto& model = harness.makeModel();

    EXPECT_EQ (model.selectedTrackID, id);
    EXPECT_TRUE (model.engine.isLoaded());
    EXPECT_FALSE (model.playing);
    EXPECT_NEAR (model.playhead, 1.25, 1.0e-9);
    EXPECT_TRUE (model.keyboardVisible);
}

} // namespace
} // namespace orvanthe::test
