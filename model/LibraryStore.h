#pragma once

#include "model/FileInspector.h"
#include "model/LibraryDocument.h"
#include "model/StagedImport.h"

#include <functional>
#include <juce_events/juce_events.h>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanthe
{

/** Owns the library: its folder on disk and the document read from it.

    Edits go through the update operations, which schedule a delayed save and tell the
    listeners synchronously. A save waits for a quiet moment after the last edit, but never
    longer than a deadline after the first unsaved one, so a steady stream of edits is still
    written. A save that finds the document on disk as it is in memory writes nothing. A save
    that fails is tried again a few seconds later, and so on until one succeeds, so edits reach
    the disk once it has room again. When the document fails to load, the store works on in
    memory for the rest of the run but never writes.

    Threads: the constructor may run on any thread (the start-up reads the library beside other
    work) and starts no timer; once the store is handed over, everything runs on the message
    thread, except the staging helpers (expand, stageImports, isSupportedFile), which workers may
    call: they use only the root folder and the inspector, neither of which changes after
    construction. */
class LibraryStore : private juce::Timer
{
public:
    struct Options
    {
        std::optional<juce::File> root; // instead of defaultRootDirectory(); no legacy move then
        double saveDelay = 1.0; // seconds of quiet after an edit; 0 or less saves at once
        double saveDeadline = 2.0; // seconds after the first unsaved edit at the latest
        double retryDelay = 3.0; // seconds from a failed save to the next try
        FileInspector inspector = defaultInspector();
        std::function<double()> clock; // monotonic seconds; by default the steady clock
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void libraryChanged() = 0;
        /** A save failed, and now a later one has put every edit on disk (or found them there). */
        virtual void savedAgain() { }
    };

    /** What a track deletion took out, kept by its undo step. */
    struct RemovedTracks
    {
        std::vector<std::pair<int, Track>> removed; // index before the deletion, ascending
        std::vector<ItemGroup> groups;
        std::optional<juce::Uuid> selectedTrackID;
    };

    /** The result of staging: the accepted files and the names of the rejected ones. */
    struct Staging
    {
        std::vector<StagedImport> accepted;
        std::vector<juce::String> rejected;
    };

    enum class SortKey : std::int32_t
    {
        Title = 0,
        Soloist = 1,
        Instrument = 2,
        Duration = 3
    };

    LibraryStore();
    explicit LibraryStore (Options options);
    ~LibraryStore() override;

    LibraryStore (const LibraryStore&) = delete;
    LibraryStore& operator= (const LibraryStore&) = delete;

    // Folders ---------------------------------------------------------------------------

    /** $XDG_DATA_HOME/Orvanthe, by default ~/.local/share/Orvanthe. */
    static juce::File defaultRootDirectory();
    /** $ORVANTHE_LIBRARY_ROOT when set and not empty (relative to the working directory
        unless absolute), else defaultRootDirectory(). */
    static juce::File resolveRootDirectory();
    /** Moves the sibling folder "Tellisar" to `root` when nothing exists at `root`. */
    static void migrateLegacyFolder (const juce::File& root);
    /** The options a normal run uses: the resolved folder as `root` only when it differs
        from the default folder (compared exactly: file names are case-sensitive here). */
    static Options optionsForThisRun();

    const juce::File& root() const { return rootFolder; }
    LibraryDocument& document() { return doc; }
    const LibraryDocument& document() const { return doc; }

    // File locations --------------------------------------------------------------------

    /** Media/fileName; the Media folder itself for an empty name; no file at all for a name
        that is not a bare file name (see isBareFileName), so it is never opened or removed. */
    juce::File mediaFile (const Track& track) const;
    /** Media/videoFileName; no file when there is no video or the name is not bare. */
    juce::File videoFile (const Track& track) const;
    juce::File waveformCacheFile (const Track& track) const;
    /** The media file exists and is not a folder. */
    bool fileExists (const Track& track) const;
    /** The tracks for which fileExists is false, from one listing of Media/ rather than a
        look-up per track. */
    std::set<juce::Uuid> tracksWithoutMedia() const;
    /** A name read from the document may only name a file directly inside Media/:
        not empty, not "." or "..", no separator. */
    static bool isBareFileName (const juce::String& name);
    /** `name` directly inside `folder`, joined so that no character of it is read as a path
        ("~", "..", a separator); no file when the name is not bare. [[ any_thread ]] */
    static juce::File bareChild (const juce::File& folder, const juce::String& name);

    // Edits -----------------------------------------------------------------------------

    /** Edits the first track with that id in place, then schedules a save and notifies.
        An unknown id does nothing at all. */
    void update (const juce::Uuid& id, const std::function<void (Track&)>& edit);
    void updateDocument (const std::function<void (LibraryDocument&)>& edit);
    /** Edits the first track with that id in memory only: nothing is scheduled and nobody told.
        For a value that changes all the time and shows nowhere (the playing position): the
        next save writes it along. */
    void updateUnsaved (const juce::Uuid& id, const std::function<void (Track&)>& edit);
    /** Schedules a save when an updateUnsaved edit may not be on disk yet; else nothing. For a
        caller that finds the value it would store kept already (a pause where the playing
        position was last kept). */
    void scheduleSaveIfHeldBack();

    /** Saves after the delay, counted from the last call, or at the deadline counted from the
        first call since the last save, whichever comes first; for edits made on document()
        directly. When the deadline has already passed, saves now. */
    void scheduleSave();

    /** Cancels a pending delayed save and writes the document now, unless it is read-only or
        "library.json" holds this very document already (as read, or as last written): a save
        with nothing new neither writes nor fails. The document is first replaced only once the
        run's backup of it is written. When the write fails, the edits stay unsaved and the store
        tries again every retryDelay (sooner only when asked with saveNow) until a save succeeds.
        Never throws. */
    void saveNow();

    bool isReadOnly() const { return readOnly; }

    /** The last save failed and none has succeeded since: edits are only in memory, and the
        store is trying again. Never so in a read-only run, which does not try. */
    bool saveFailed() const { return nextTry.has_value(); }

    /** A sentence for the user while edits are not on disk: why the last save failed, or, once
        a read-only run has edits, that they will not be saved. From the start, when the library
        folder cannot be written, "changes will not be saved: " and why. Empty once a save
        writes. */
    const juce::String& saveProblem() const { return problem; }

    // Notifications ---------------------------------------------------------------------

    void addListener (Listener* listener);
    /** Allowed during a notification: a listener not yet reached is then not called. */
    void removeListener (Listener* listener);
    void notifyChanged();

    // Track groups, note groups and sorting ---------------------------------------------

    const ItemGroup* groupContaining (const juce::Uuid& trackId) const;
    /** The group's tracks in library order, each once; unknown ids skipped. */
    std::vector<Track> tracksIn (const ItemGroup& group) const;
    void ungroup (const juce::Uuid& groupId);
    void updateGroup (const juce::Uuid& groupId, const std::function<void (ItemGroup&)>& edit);
    /** Neither saves nor notifies: callers follow with dropEmptyGroups, then save and notify. */
    void stripFromGroups (const std::set<juce::Uuid>& trackIds);
    void dropEmptyGroups();

    /** The group's notes, sorted stably by start. */
    std::vector<Note> notesIn (const ItemGroup& noteGroup, const Track& track) const;
    /** Note groups by the start of their earliest note; groups without notes last. */
    std::vector<ItemGroup> orderedNoteGroups (const Track& track) const;
    void addNotes (const std::set<juce::Uuid>& noteIds, const juce::Uuid& trackId, const juce::Uuid& groupId);
    void removeNotesFromGroups (const std::set<juce::Uuid>& noteIds, const juce::Uuid& trackId);
    void createNoteGroup (const juce::String& name, const std::set<juce::Uuid>& noteIds, const juce::Uuid& trackId);
    void ungroupNotes (const juce::Uuid& groupId, const juce::Uuid& trackId);
    void updateNoteGroup (
        const juce::Uuid& groupId, const juce::Uuid& trackId, const std::function<void (ItemGroup&)>& edit);
    void removeNote (const juce::Uuid& noteId, const juce::Uuid& trackId);
    static void pruneNoteGroups (Track& track, const std::set<juce::Uuid>& noteIds);
    void sortTracks (SortKey key, bool ascending);

    // Import staging --------------------------------------------------------------------

    static const std::set<juce::String>& supportedExtensions();
    static bool isSupportedFile (const juce::File& file);
    /** Folders become the supported files below them, sorted by full path. [[ any_thread ]] */
    static std::vector<juce::File> expand (const std::vector<juce::File>& files);
    /** Inspects the files in order; once `shouldStop` holds it stops before the next file and
        returns what it has, so a job can end promptly when its owner goes. [[ any_thread ]] */
    Staging stageImports (const std::vector<juce::File>& files, const std::function<bool()>& shouldStop = {}) const;
    static juce::String capitalisedInstrument (const juce::String& text);
    /** A name in Media that does not exist yet: take.mp3, take-2.mp3, take-3.mp3 ... */
    juce::File availableDestination (const juce::String& fileName) const;

private:
    /** A hash and the length of a document's text: "library.json" is not kept in memory (ten
        thousand tracks are 80 MB), only this of it. */
    struct Digest
    {
        std::size_t hash = 0;
        std::size_t length = 0;
        bool operator== (const Digest& other) const { return hash == other.hash && length == other.length; }
    };
    static Digest digestOf (std::string_view text);

    void timerCallback() override;
    void load();
    /** Writes `text` as the document, backup first; sets `problem` to the reason it failed. */
    void writeDocument (const std::string& text);
    /** The edits are on disk: clears a failure and tells the listeners when there was one. */
    void settle();
    /** "changes will not be saved: " and why, when the library folder cannot be written; else "". */
    juce::String unwritableFolder() const;
    /** Keeps `document` as "library.json.bak"; "" when kept or there is no document, else the
        reason. */
    juce::String writeBackup (const juce::File& document) const;
    juce::File mediaFolder() const;
    Track* trackWithId (const juce::Uuid& id);

    template <typename Call> void walkListeners (Call&& call);

    LibraryDocument doc;
    juce::File rootFolder;
    double saveDelay = 1.0;
    double saveDeadline = 2.0;
    double retryDelay = 3.0;
    std::function<double()> clock;
    std::optional<double> firstUnsavedEdit; // by the clock
    std::optional<double> nextTry; // by the clock, while the last save failed
    // What "library.json" holds, as read or last written; in a read-only run, the empty document.
    std::optional<Digest> onDisk;
    bool heldBack = false; // updateUnsaved edited since the last save
    FileInspector inspector;
    bool readOnly = false;
    bool backupDone = false; // written, or there was no document to back up
    juce::String problem;

    // Listener walks in progress, innermost last, so removal can adjust their positions.
    struct Walk
    {
        std::size_t next = 0; // the listener to call next
        std::size_t end = 0;
    };
    std::vector<Listener*> listeners;
    std::vector<Walk*> activeWalks;
};

} // namespace orvanthe
