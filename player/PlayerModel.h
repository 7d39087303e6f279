#pragma once

/*  The player model is split over several files by concern:

    PlayerModel.cpp              construction, destruction, tick, notifications, job token,
                                 pauseForTyping, cancelPrompt, refreshMissingTracks, selectedTrack,
                                 duration, showRejected and showStatus (the status line)
    PlayerModel_Selection.cpp    select, selectAdjacentTrack, selectAdjacentNote, persistPosition,
                                 persistTrackState, the lists' selections, the peaks and pyramid jobs
    PlayerModel_Transport.cpp    togglePlayPause, stopPressed, seekTo, seekBy, seekAndMarkStart,
                                 trimmedStart, trimmedEnd, silenceTrim, advanceAfterTrackEnd,
                                 setTrimStart/EndSilence
    PlayerModel_Viewport.cpp     effectiveViewSpan/Start, zoomWaveform, keyboardZoom, panWaveform,
                                 smartZoomWaveform, zoomFraction, setZoomFraction, zoomToFit,
                                 followPlayhead, the reference keyboard's geometry and scroll
    PlayerModel_Sound.cpp        speed, pitch, channel and EQ commands
    PlayerModel_Loop.cpp         loop commands and pushLoopToEngine
    PlayerModel_Settings.cpp     application settings (volume, panels, dark mode, video, pausing in place)
    PlayerModel_HeatMap.cpp      scheduleHeatmap, refreshHeatmapPitch and the heat-map job
    PlayerModel_Markers.cpp      markers
    PlayerModel_Notes.cpp        notes, note prompts, parseTags, noteMatches, allNoteTags
    PlayerModel_Undo.cpp         pushUndo, undoLast
    PlayerModel_TrackInfo.cpp    track information, colour labels, track groups and note groups
    PlayerModel_Rows.cpp         filteredTracks, sidebarRows, noteRows, sortTracks, the search texts,
                                 time strings
    PlayerModel_Viewer.cpp       notes viewer mode
    PlayerModel_Deletion.cpp     requestDelete, confirmDelete
    PlayerModel_Import.cpp       importFiles, the naming sheet's commit and cancel,
                                 deleteExcerptSources
    PlayerModel_SaveSelection.cpp saveRangeAsNewTrack
    PlayerModel_Recording.cpp    system recording control
    PlayerModel_Links.cpp        link import, link-tool set-up and the failure report
*/

#include "engine/AudioEngine.h"
#include "engine/PitchHeatmap.h"
#include "engine/SystemAudioRecorder.h"
#include "engine/TonePlayer.h"
#include "engine/WaveformPeaks.h"
#include "engine/WaveformPyramid.h"
#include "links/BrowserOpener.h"
#include "links/LinkSettings.h"
#include "links/ToolFailure.h"
#include "model/LibraryStore.h"
#include "player/GroupPrompt.h"
#include "player/JobToken.h"
#include "player/NoteRowItem.h"
#include "player/SidebarRowItem.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace orvanthe
{

/** The application's single model and controller: it owns the library store, the audio engine,
    the recorder, the tone player, the undo history and a pool of two workers; it holds the
    selection, transport, loop, viewport, panel and prompt state that the views read (all public;
    they change it only through the model's functions), and carries out the user's commands.

    Threads: every member and operation belongs to the message thread. Pool jobs read only what
    they captured by value and the shared `jobToken` (atomics); their results come back through
    MessageManager::callAsync, where the weak reference to the model is checked. `linkCancel` is
    the one member a worker reads directly (an atomic). The engine's and the recorder's own
    threads never call the model.

    Notifications: state changes send the coalesced asynchronous change message; the playhead
    and the viewport also go synchronously to every Listener. */
class PlayerModel : public juce::ChangeBroadcaster, private juce::Timer, public LibraryStore::Listener
{
public:
    /** High-rate changes, called synchronously on the message thread. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void playheadMoved (double /*seconds*/) { }
        virtual void viewportChanged() { }
    };

    struct UndoStep
    {
        juce::String label;
        std::function<void()> undo;
        std::function<void()> commit;
    };

    /** The player state saved while the notes viewer is open. */
    struct PlayerSnapshot
    {
        std::optional<juce::Uuid> selectedTrackID;
        std::set<juce::Uuid> sidebarSelection;
        std::optional<juce::Uuid> sidebarAnchor;
        std::optional<juce::Uuid> activeNoteId;
        std::set<juce::Uuid> noteSelection;
        double viewStart = 0.0;
        double viewSpan = 0.0;
    };

    struct NotePrompt
    {
        std::optional<juce::Uuid> noteId; // none: a new note from the loop
        juce::String name;
        juce::String tags; // comma-separated text
    };

    struct InfoPrompt
    {
        juce::Uuid trackId;
        juce::String title;
        juce::String soloist;
        juce::String instrument;
        juce::String year; // empty when unset
        int colorLabel = 0;
    };

    struct LinkToolPrompt
    {
        juce::String url;
        std::optional<links::tool::Failure> failure; // none: only offers to get the tool
        bool afterUpdate = false;
        int serial = 0;
    };

    /** The sheets that ask for text or a confirmation (the naming and link sheets have their own
        cancels). */
    enum class Prompt
    {
        Note,
        Info,
        Group,
        NoteGroup,
        DeleteTracks,
        DeleteNote
    };

    enum class NotesArrangement : int
    {
        ByTag = 0,
        BySoloist = 1,
        ByTrack = 2,
        ByName = 3,
        ByColour = 4,
        ByYear = 5
    };

    /** An empty pointer makes the store of this run (LibraryStore::optionsForThisRun); an empty
        recorder source records the sound server (tests give their own). */
    explicit PlayerModel (
        std::unique_ptr<LibraryStore> store, std::unique_ptr<SystemAudioRecorder::Source> recorderSource = {});
    ~PlayerModel() override;

    // Construction, tick and notifications (PlayerModel.cpp) -----------------------------

    /** The timer's work, every 16 ms while playing and four times a second otherwise; tests
        call it directly. */
    void tick();
    /** Stores the playhead and tells every listener, also when it did not change. */
    void setPlayhead (double seconds);
    /** Tells every listener that the viewport (or something drawn with it) changed. */
    void viewportChanged();
    void libraryChanged() override;
    void refreshMissingTracks();
    /** Shows a text in the status line for 8 s unless a newer one replaces it. */
    void showRejected (const juce::String& text);
    /** Shows a text in the status line until a newer one replaces it. */
    void showStatus (const juce::String& text);
    /** Pauses (storing the position) before a sheet for typed text opens. */
    void pauseForTyping();
    /** Closes a sheet without acting on it. */
    void cancelPrompt (Prompt prompt);
    std::optional<Track> selectedTrack() const;
    /** The loaded audio's length, else the selected track's stored duration, else 0. */
    double duration() const;

    // Selection and per-track persistence (PlayerModel_Selection.cpp) ---------------------

    /** Makes the track current; plays only when autoplay holds true. An unknown id does nothing. */
    void select (const juce::Uuid& id, std::optional<bool> autoplay = std::nullopt);
    void selectAdjacentTrack (int direction);
    void selectAdjacentNote (int direction);
    /** Stores `at` (or the playhead) as the selected track's position, unless persistence is suspended. */
    void persistPosition (std::optional<double> at = std::nullopt);
    /** Stores the mirrored player settings and the playhead into the selected track. */
    void persistTrackState();
    /** Replaces the library list's selected rows; a given anchor becomes where a Shift-click
        range starts, else the anchor stays. */
    void setSidebarSelection (std::set<juce::Uuid> trackIds, std::optional<juce::Uuid> anchor = std::nullopt);
    /** Adds the track to the library list's selected rows, as the anchor, or takes it away. */
    void toggleSidebarSelection (const juce::Uuid& trackId);
    /** The notes list's counterparts of the two above. */
    void setNoteSelection (std::set<juce::Uuid> noteIds, std::optional<juce::Uuid> anchor = std::nullopt);
    void toggleNoteSelection (const juce::Uuid& noteId);

    // Transport and silence trimming (PlayerModel_Transport.cpp) -------------------------

    void togglePlayPause();
    void stopPressed();
    void seekTo (double seconds);
    void seekBy (double seconds);
    /** Seeks to `seconds`; while playing, a stop then returns to `start` (within the track). */
    void seekAndMarkStart (double seconds, double start);
    double trimmedStart() const;
    double trimmedEnd() const;
    /** The audible part of the selected track from its peaks; (0, duration) without peaks. */
    std::pair<double, double> silenceTrim() const;
    /** Stops and rewinds to the start of the audible part at the end of a track. */
    void advanceAfterTrackEnd();
    void setTrimStartSilence (bool on);
    void setTrimEndSilence (bool on);

    // Viewport (PlayerModel_Viewport.cpp) -------------------------------------------------

    double effectiveViewSpan() const;
    double effectiveViewStart() const;
    /** Positive amounts zoom in; the time at anchorFraction of the width stays in place. */
    void zoomWaveform (double amount, double anchorFraction);
    void keyboardZoom (int steps);
    void panWaveform (double dx, double width);
    void smartZoomWaveform();
    double zoomFraction() const;
    /** The inverse of zoomFraction: 0 shows the whole track, 1 the shortest span, around the playhead. */
    void setZoomFraction (double fraction);
    void zoomToFit();
    void followPlayhead();
    /** The reference keyboard's geometry, from the key strip as it is laid out; the scroll is
        kept within the new limit. */
    void setKeyboardGeometry (std::function<double (double)> pitchToX, double viewWidth, double scrollMax);
    /** Scrolls the reference keyboard, within 0 and keyboardScrollMax. */
    void scrollKeyboard (double scroll);

    // Speed, pitch, channels and EQ (PlayerModel_Sound.cpp) -------------------------------

    void setSpeed (double newSpeed);
    void bumpSpeed (int steps);
    void resetSpeed();
    void setSemitones (int newSemitones);
    void setCents (int newCents);
    void resetPitch();
    void setMonoSum (bool shouldSum);
    void setChannelBlend (double blend);
    EQSettings eq() const;
    void updateEQBand (const EQBand& band);
    void setHoveredEQBand (std::optional<int> band);
    void resetEQ();

    // Loop (PlayerModel_Loop.cpp) ---------------------------------------------------------

    void setLoopStartAtPlayhead();
    void setLoopEndAtPlayhead();
    void toggleLoop();
    void nudgeNearestLoopEdge (double seconds);
    void playLoopFromStart();
    void jumpToLoopStart();
    void previewLoop (double a, double b);
    void commitLoop (bool newSelection);
    void clearLoop();
    /** The common tail of the loop commands. */
    void pushLoopToEngine();

    // Application settings (PlayerModel_Settings.cpp) -------------------------------------

    void setVolume (double newVolume);
    void setDarkMode (bool dark);
    void setNotesPanelVisible (bool visible);
    void setEQPanelVisible (bool visible);
    void setKeyboardVisible (bool visible);
    void setHeatmapEnabled (bool enabled);
    void setVideoVisible (bool visible);
    void setVideoFrame (const VideoFrame& frame);
    /** The selected track's video cannot be shown; selecting another track forgets it. */
    void markVideoFailed();
    void setStopPausesInPlace (bool inPlace);
    /** Shows or hides the shortcut cheat sheet; nothing when it already is so. Not kept between
        runs. */
    void setCheatSheetOpen (bool open);

    // Heat map (PlayerModel_HeatMap.cpp) --------------------------------------------------

    void scheduleHeatmap();
    void refreshHeatmapPitch();

    // Markers (PlayerModel_Markers.cpp) ---------------------------------------------------

    std::vector<Marker> markers() const;
    void addMarkerAtPlayhead();
    void jumpToMarker (int number);
    void removeMarker (const Marker& marker);
    void removeNearestMarker();
    void clearMarkers();
    void previewMarkerTime (const juce::Uuid& markerId, double seconds);
    void commitMarkerDrag();
    void updateMarkerTime (const juce::Uuid& markerId, double seconds);

    // Notes (PlayerModel_Notes.cpp) -------------------------------------------------------

    void promptSaveSelectionAsNote();
    void promptRenameNote (const Note& note);
    /** The note sheet's "Save" with its fields. */
    void commitNotePrompt (const juce::String& name, const juce::String& tags);
    void updateNoteToLoop (const Note& note);
    void applyNote (const Note& note);
    void deleteNote (const Note& note);
    void clearAllNotes();
    void setNoteColor (int colorLabel, const juce::Uuid& noteId);
    std::optional<Note> noteTargetedForDeletion() const;
    void requestDeleteNote (const Note& note);
    /** The note deletion sheet's "Delete". */
    void confirmNoteDelete();
    /** The query is trimmed and lower-cased by the caller. */
    static bool noteMatches (const Note& note, const juce::String& query);
    static std::vector<juce::String> parseTags (const juce::String& text);
    std::vector<juce::String> allNoteTags() const;

    // Undo (PlayerModel_Undo.cpp) ---------------------------------------------------------

    void pushUndo (const juce::String& label, std::function<void()> undo, std::function<void()> commit);
    void undoLast();

    // Track information and groups (PlayerModel_TrackInfo.cpp) ----------------------------

    void promptEditInfo (const Track& track);
    /** The information sheet's "Save" with its fields; nothing when it was opened for another track. */
    void commitInfoPrompt (const InfoPrompt& edited);
    void setColorLabel (int colorLabel, const juce::Uuid& trackId);
    std::set<juce::Uuid> actionTargets (const juce::Uuid& rowId) const;
    /** Selects the tracks and asks for the name of a new group of them. */
    void promptNewGroup (const std::set<juce::Uuid>& trackIds);
    void promptRenameGroup (const ItemGroup& group);
    void commitGroupPrompt (const juce::String& name);
    void setGroupColor (int colorLabel, const juce::Uuid& groupId);
    void toggleCollapsed (const ItemGroup& group);
    void removeFromGroup (const std::set<juce::Uuid>& trackIds);
    /** Selects the selected track's notes and asks for the name of a new group of them. */
    void promptNewNoteGroup (const std::set<juce::Uuid>& noteIds);
    void promptRenameNoteGroup (const ItemGroup& group);
    void commitNoteGroupPrompt (const juce::String& name);
    void setNoteGroupColor (int colorLabel, const juce::Uuid& noteGroupId);
    void toggleNoteGroupCollapsed (const ItemGroup& group);

    // Rows (PlayerModel_Rows.cpp) ---------------------------------------------------------

    std::vector<Track> filteredTracks() const;
    /** Whether filteredTracks() lists any track, without copying them all. */
    bool listsAnyTrack() const;
    std::vector<SidebarRowItem> sidebarRows() const;
    std::vector<NoteRowItem> noteRows() const;
    void sortTracks (LibraryStore::SortKey key);
    /** The library list's and the notes list's filters, as typed. */
    void setSearchText (const juce::String& text);
    void setNoteSearchText (const juce::String& text);
    /** "m:ss"; "0:00" for a negative or non-finite value. */
    static juce::String timeString (double seconds);
    /** "m:ss.t"; "0:00.0" for a negative or non-finite value. */
    static juce::String preciseTimeString (double seconds);

    // Notes viewer (PlayerModel_Viewer.cpp) -----------------------------------------------

    void setNotesViewerOpen (bool open);
    void setNotesArrangement (NotesArrangement arrangement);
    void playLibraryNote (const juce::Uuid& trackId, const juce::Uuid& noteId);
    void openLibraryNoteInPlayer (const juce::Uuid& trackId, const juce::Uuid& noteId);
    bool isPlayingNote (const juce::Uuid& trackId, const juce::Uuid& noteId) const;

    // Track deletion (PlayerModel_Deletion.cpp) -------------------------------------------

    void requestDelete (const std::set<juce::Uuid>& trackIds);
    void confirmDelete();

    // Import (PlayerModel_Import.cpp) -----------------------------------------------------

    void importFiles (const std::vector<juce::File>& files, const juce::String& sheetTitle = {},
        const juce::File& companionVideo = {});
    /** The naming sheet's "Add" with its edited rows: copies them into the library. */
    /** Taken by value: the rows may be the staged list itself, which is cleared first. */
    void commitStagedImports (std::vector<StagedImport> rows);
    /** The naming sheet's cancel. */
    void cancelStagedImports();

    // Saving a selection (PlayerModel_SaveSelection.cpp) ----------------------------------

    void saveRangeAsNewTrack (double start, double end);

    // System recording (PlayerModel_Recording.cpp) ----------------------------------------

    /** "" when recording runs, else the sentence that was also shown. */
    juce::String startSystemRecording();
    void stopSystemRecordingAndImport();
    void cancelSystemRecording();

    // Link import (PlayerModel_Links.cpp) -------------------------------------------------

    void setLinkStatus (const juce::String& text, double progress);
    /** Asks the running link import or tool step to stop. */
    void cancelLink();
    juce::String linkStatusLine() const;
    void importLink (const juce::String& url);
    void routePageLink (const juce::String& url);
    void recordLinkInstead (const juce::String& url);
    void fetchLinkWithTool (const juce::String& url, bool clearPrompt, bool afterUpdate);
    void dismissLinkToolPrompt (bool remember);
    void downloadLinkTool (std::function<void (juce::String)> done);
    void downloadJsRuntime (std::function<void (juce::String)> done);
    void updateLinkTool (std::function<void (juce::String)> done);
    void adoptLinkTool (const juce::File& file, std::function<void (juce::String)> done);
    void sendLinkReport (const links::tool::Failure& failure, const juce::String& topic, const juce::String& email,
        const juce::String& note, std::function<void (juce::String error, juce::String reportText)> done);

    //==============================================================================
    // Selection and transport
    std::optional<juce::Uuid> selectedTrackID;
    bool playing = false;
    double playhead = 0.0; // written only through setPlayhead
    std::optional<double> playStart;
    int tickCount = 0;

    // Mirror of the selected track's player settings
    double speed = 1.0;
    int semitones = 0;
    int cents = 0;
    std::optional<double> loopA;
    std::optional<double> loopB;
    bool loopEnabled = false;
    bool monoSum = false;
    double channelBlend = 0.0;

    // Loop and marker dragging
    bool loopDragActive = false;
    std::optional<double> previewLoopA;
    std::optional<double> previewLoopB;
    std::optional<std::pair<juce::Uuid, double>> markerPreview;
    std::optional<juce::Uuid> activeNoteId;

    // Viewport: a span of 0 is the whole trimmed track
    double viewStart = 0.0;
    double viewSpan = 0.0;

    // Analysis results
    std::optional<WaveformPeaks> peaks; // read-only outside the model
    std::shared_ptr<const WaveformPyramid> pyramid;
    std::optional<PitchHeatmap> rawHeatmap;
    std::optional<PitchHeatmap> heatmap;
    std::optional<int> hoveredEQBand;

    // Lists and side views
    juce::String searchText;
    juce::String noteSearchText;
    std::set<juce::Uuid> sidebarSelection;
    std::optional<juce::Uuid> sidebarAnchor;
    std::set<juce::Uuid> noteSelection;
    std::optional<juce::Uuid> noteAnchor;
    std::set<juce::Uuid> missingTracks;
    NotesArrangement notesArrangement = NotesArrangement::ByTag;

    // Pending sheets and messages
    std::optional<std::set<juce::Uuid>> pendingDelete;
    std::optional<Note> pendingNoteDelete;
    std::optional<InfoPrompt> infoPrompt;
    std::optional<GroupPrompt> groupPrompt;
    std::optional<GroupPrompt> noteGroupPrompt;
    std::optional<NotePrompt> notePrompt;
    std::optional<std::vector<StagedImport>> stagedImports;
    juce::String importSheetTitle;
    bool importing = false;
    std::optional<juce::String> rejectedMessage;
    bool cheatSheetOpen = false;
    bool videoFailed = false;

    // Application settings, mirrors of the library document
    double volume = 0.0;
    bool darkMode = false;
    bool notesPanelVisible = false;
    bool eqPanelVisible = false;
    bool keyboardVisible = false;
    bool heatmapEnabled = false;
    bool stopPausesInPlace = false;
    bool videoVisible = false;
    VideoFrame videoFrame;

    // Notes viewer
    bool notesViewerOpen = false;
    bool restoringSnapshot = false;
    std::optional<PlayerSnapshot> snapshot;
    double viewerSpeed = 1.0;
    bool viewerMonoSum = false;

    // Reference keyboard geometry, set by the key strip through setKeyboardGeometry
    std::function<double (double)> keyboardPitchToX;
    double keyboardViewWidth = 0.0;
    double keyboardScroll = 0.0;
    double keyboardScrollMax = 0.0;

    // Link import
    juce::String linkStatus;
    double linkProgress = -1.0;
    std::optional<LinkToolPrompt> linkToolPrompt;
    bool linkBusy = false;
    std::atomic<bool> linkCancel { false }; // [[ any_thread ]]: read by the running import
    int linkPromptSerial = 0;
    /** Where the link import looks for tools and which servers it contacts. */
    links::LinkSettings linkSettings;
    /** Shows a link in the user's browser; tests replace it. */
    std::function<bool (const juce::String&)> openLinkInBrowser = links::openInBrowser;
    /** Whether a system recording can start here; tests replace it. */
    std::function<bool()> recordingAvailable = SystemAudioRecorder::captureAvailable;

    // Owned parts, in order of construction
    std::unique_ptr<LibraryStore> store;
    AudioEngine engine;
    SystemAudioRecorder recorder;
    std::optional<juce::Uuid> trackBeforeRecording;
    std::vector<UndoStep> undoSteps; // oldest first
    TonePlayer tonePlayer;
    /** What jobs read instead of the model: the alive flag and the generation counters
        (peaks, pyramid, heat map, import). */
    const std::shared_ptr<JobToken> jobToken = std::make_shared<JobToken>();
    juce::ThreadPool pool { 2 };
    juce::ListenerList<Listener> listeners;

private:
    void timerCallback() override;
    /** Starts the timer at the rate the transport needs: the fast one from the moment the
        engine plays (call it after starting the engine), the resting one while it does not. */
    void setTickRate();
    /** Keeps the store's save problem in the status line while it lasts. */
    void reportSaveProblem();
    /** Clears the status line once its time is up; the tick calls it. */
    void expireRejectedMessage();
    /** The one way a speed reaches the engine: within the speed range, and kept as `speed`.
        False, and nothing changed, for a value that is not finite. (PlayerModel_Sound.cpp) */
    bool applySpeed (double newSpeed);
    /** Persistence of positions and settings is off while the notes viewer is open or restoring. */
    bool persistenceSuspended() const;
    /** A span set and shorter than the trimmed length by more than a millisecond. */
    bool isZoomedIn() const;
    /** Marks a link import as running and gives its fresh download folder; nothing (and the
        reason shown) while another runs or no private temporary folder can be had. */
    std::optional<juce::File> startLinkImport();
    /** The message-thread end of a yt-dlp run. */
    void finishToolFetch (const juce::String& url, const juce::File& folder, links::tool::Fetched fetched,
                          const std::optional<links::tool::Failure>& failure, bool afterUpdate);
    /** Runs one link-tool set-up step on the pool with its status, then clears the status and
        calls `done` with the step's result. The step gets a throttled progress callback that
        also carries the cancel flag. */
    void runLinkToolJob (const juce::String& status, double progress, bool notify,
                         std::function<juce::String (const std::function<bool (double)>&)> work,
                         std::function<void (juce::String)> done);
    /** The selected track inside the store's document, or null; valid until the next edit. */
    const Track* selectedTrackInDocument() const;
    const Track* trackInDocument (const juce::Uuid& id) const;
    /** Lets go of the selected track: the engine unloads it, playback stops, and its waveform,
        pyramid and loop go. (PlayerModel_Selection.cpp) */
    void releaseTrack();
    /** Replaces `peaks`; the only writer, so the silence-trim memo knows which peaks it saw. */
    void installPeaks (std::optional<WaveformPeaks> newPeaks);
    /** Reads the cached peaks, or queues the job that computes and caches them. */
    void loadWaveform (const Track& track);
    void loadPyramid (const Track& track);
    /** Posts an analysis result from a worker; on the message thread it is applied only while the
        model exists, the job's generation is current and its track is still selected.
        [[ any_thread ]] */
    static void deliverAnalysis (juce::WeakReference<PlayerModel> weak, std::atomic<int> JobToken::*counter,
        int generation, juce::Uuid trackId, std::function<void (PlayerModel&)> apply);
    /** Adds accepted files to those waiting in the naming sheet. (PlayerModel_Import.cpp) */
    void stageForNaming (const std::vector<StagedImport>& accepted);
    static SystemAudioRecorder makeRecorder (std::unique_ptr<SystemAudioRecorder::Source> source);

    /** The last silenceTrim result and what it was computed from. */
    struct SilenceTrimMemo
    {
        juce::uint64 peaksSerial = 0;
        size_t bins = 0;
        double duration = 0.0;
        std::pair<double, double> range;
    };
    mutable std::optional<SilenceTrimMemo> silenceTrimCache;
    /** When the status line clears, on the high-resolution millisecond counter. */
    double rejectedMessageExpiry = 0.0;
    /** The store's save problem as the last tick found it. */
    juce::String shownSaveProblem;
    /** Raised whenever `peaks` is replaced, so the memo never matches other peaks. */
    juce::uint64 peaksSerial = 0;

    // Tests install synthetic peaks through it.
    friend struct PlayerModelProbe;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PlayerModel)
    JUCE_DECLARE_NON_COPYABLE (PlayerModel)
};

/** Deletes the staged files that lie inside the temporary excerpts folder, and the folder when
    it is left empty; other files are never touched. (PlayerModel_Import.cpp) */
void deleteExcerptSources (const std::vector<StagedImport>& staged);

/** "Orvanthe Excerpts" in the private temporary folder: the sound of videos, saved passages and
    downloads wait there for the naming sheet. No file when the private folder was refused.
    (PlayerModel_Import.cpp) [[ any_thread ]] */
juce::File excerptsFolder();

} // namespace orvanthe
