#include "model/LibraryStore.h"

#include "model/DurableFile.h"
#include "model/Identifiers.h"
#include "model/LibraryJson.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace orvanthe
{
namespace
{

constexpr const char* documentName = "library.json";

juce::String environment (const char* name)
{
    const char* value = std::getenv (name);
    return value == nullptr ? juce::String() : juce::String::fromUTF8 (value);
}

/** Local time as 2026-03-07T21-05-09.250+01-00: ISO 8601 with milliseconds and offset,
    every ":" replaced so the stamp can stand in a file name. */
juce::String unreadableStamp()
{
    return juce::Time::getCurrentTime().toISO8601 (true).replaceCharacter (':', '-');
}

double steadySeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** A timer interval for `seconds`, at least 1 ms. */
int milliseconds (double seconds)
{
    return std::max (1, (int) std::ceil (seconds * 1000.0));
}

} // namespace

LibraryStore::LibraryStore()
    : LibraryStore (Options {})
{
}

LibraryStore::LibraryStore (Options options)
    : saveDelay (options.saveDelay)
    , saveDeadline (options.saveDeadline)
    , retryDelay (options.retryDelay)
    , clock (options.clock ? std::move (options.clock) : steadySeconds)
    , inspector (std::move (options.inspector))
{
    rootFolder = options.root.value_or (defaultRootDirectory());
    if (! options.root.has_value())
        migrateLegacyFolder (rootFolder);

    mediaFolder().createDirectory();
    rootFolder.getChildFile ("Waveforms").createDirectory();
    // What a run killed during a save left behind.
    removeStaleTemporaryFiles (rootFolder);
    removeStaleTemporaryFiles (rootFolder.getChildFile ("Waveforms"));
    load();

    // A read-only run loses only what it edits: it is measured against the empty document.
    if (readOnly)
        onDisk = digestOf (json::writeDocument (doc));
    else
        problem = unwritableFolder();
}

LibraryStore::~LibraryStore()
{
    stopTimer();
}

juce::File LibraryStore::defaultRootDirectory()
{
    // XDG: a relative XDG_DATA_HOME is invalid and must be ignored.
    auto dataHome = environment ("XDG_DATA_HOME");
    const auto base = dataHome.startsWithChar ('/')
        ? juce::File (dataHome)
        : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return base.getChildFile ("Orvanthe");
}

juce::File LibraryStore::resolveRootDirectory()
{
    const auto value = environment ("ORVANTHE_LIBRARY_ROOT");
    if (value.isEmpty())
        return defaultRootDirectory();
    if (value.startsWithChar ('/'))
        return juce::File (value);
    // "./" keeps a leading "~" from being taken as the home folder.
    return juce::File::getCurrentWorkingDirectory().getChildFile ("./" + value);
}

void LibraryStore::migrateLegacyFolder (const juce::File& root)
{
    if (root.exists())
        return;
    const auto legacy = root.getSiblingFile ("Tellisar");
    if (legacy.isDirectory())
        legacy.moveFileTo (root);
}

LibraryStore::Options LibraryStore::optionsForThisRun()
{
    Options options;
    const auto resolved = resolveRootDirectory();
    if (resolved.getFullPathName() != defaultRootDirectory().getFullPathName())
        options.root = resolved;
    return options;
}

// File locations ----------------------------------------------------------------------------

juce::File LibraryStore::mediaFolder() const
{
    return rootFolder.getChildFile ("Media");
}

bool LibraryStore::isBareFileName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsChar ('/');
}

juce::File LibraryStore::bareChild (const juce::File& folder, const juce::String& name)
{
    if (! isBareFileName (name))
        return {};
    // Joined by hand: getChildFile would take a leading "~" as the home folder.
    const juce::File child (folder.getFullPathName() + "/" + name);
    return child.getParentDirectory() == folder ? child : juce::File();
}

juce::File LibraryStore::mediaFile (const Track& track) const
{
    if (track.fileName.isEmpty())
        return mediaFolder();
    return bareChild (mediaFolder(), track.fileName);
}

juce::File LibraryStore::videoFile (const Track& track) const
{
    return bareChild (mediaFolder(), track.videoFileName);
}

juce::File LibraryStore::waveformCacheFile (const Track& track) const
{
    return rootFolder.getChildFile ("Waveforms").getChildFile (idToString (track.id) + ".peaks");
}

bool LibraryStore::fileExists (const Track& track) const
{
    return isBareFileName (track.fileName) && mediaFile (track).existsAsFile();
}

std::set<juce::Uuid> LibraryStore::tracksWithoutMedia() const
{
    // The names in Media/ that are not folders, links followed as existsAsFile follows them.
    std::unordered_set<std::string> present;
    if (auto* folder = opendir (mediaFolder().getFullPathName().toRawUTF8()))
    {
        while (const auto* entry = readdir (folder))
        {
            bool counts = entry->d_type != DT_DIR;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            {
                struct stat info
                {
                };
                counts = fstatat (dirfd (folder), entry->d_name, &info, 0) == 0 && ! S_ISDIR (info.st_mode);
            }
            if (counts)
                present.insert (entry->d_name);
        }
        closedir (folder);
    }

    std::set<juce::Uuid> missing;
    for (const auto& track : doc.tracks)
        if (! isBareFileName (track.fileName) || present.count (track.fileName.toStdString()) == 0)
            missing.insert (track.id);
    return missing;
}

// Edits -------------------------------------------------------------------------------------

Track* LibraryStore::trackWithId (const juce::Uuid& id)
{
    for (auto& track : doc.tracks)
        if (track.id == id)
            return &track;
    return nullptr;
}

void LibraryStore::update (const juce::Uuid& id, const std::function<void (Track&)>& edit)
{
    if (auto* track = trackWithId (id))
    {
        edit (*track);
        scheduleSave();
        notifyChanged();
    }
}

void LibraryStore::updateUnsaved (const juce::Uuid& id, const std::function<void (Track&)>& edit)
{
    if (auto* track = trackWithId (id))
    {
        edit (*track);
        heldBack = true;
    }
}

void LibraryStore::scheduleSaveIfHeldBack()
{
    if (heldBack)
        scheduleSave();
}

void LibraryStore::updateDocument (const std::function<void (LibraryDocument&)>& edit)
{
    edit (doc);
    scheduleSave();
    notifyChanged();
}

void LibraryStore::scheduleSave()
{
    const double now = clock();
    if (! firstUnsavedEdit)
        firstUnsavedEdit = now;

    // Each edit moves the save to a quiet moment after it, so a burst saves once; the deadline
    // keeps edits that never pause for long (a loop adjusted while it plays) from putting the
    // save off for good.
    double wait = std::min (saveDelay, *firstUnsavedEdit + saveDeadline - now);
    // After a failed save the disk is tried no sooner than its retry, however fast edits come.
    if (nextTry)
        wait = std::max (wait, *nextTry - now);
    if (wait <= 0.0)
        saveNow();
    else
        startTimer (milliseconds (wait));
}

void LibraryStore::timerCallback()
{
    saveNow();
}

void LibraryStore::saveNow()
{
    stopTimer();

    std::optional<Digest> digest;
    try
    {
        const auto text = json::writeDocument (doc);
        digest = digestOf (text);

        if (readOnly)
        {
            // Never written: what this run edited is lost, and nothing else.
            problem = digest == onDisk
                ? juce::String()
                : juce::String ("The library file could not be read, so changes made now will not be saved.");
            firstUnsavedEdit.reset();
            heldBack = false;
            return;
        }

        // The file holds this very document: there is nothing to write, so nothing can fail.
        if (digest == onDisk && rootFolder.getChildFile (documentName).existsAsFile())
        {
            if (nextTry)
                problem = unwritableFolder();
            settle();
            return;
        }

        writeDocument (text);
    }
    catch (const std::exception& e)
    {
        problem = "The library could not be saved: " + juce::String (e.what()) + ".";
    }

    if (problem.isEmpty())
    {
        onDisk = digest;
        settle();
        return;
    }

    // A folder that takes no file at all is said so in plain words, whichever write found it.
    if (const auto unwritable = unwritableFolder(); unwritable.isNotEmpty())
        problem = unwritable;

    // The edits are still only in memory: try again by itself, so that they reach the disk soon
    // after room is made, with no edit, pause or quit needed to set it off.
    nextTry = clock() + retryDelay;
    startTimer (milliseconds (retryDelay));
}

void LibraryStore::settle()
{
    firstUnsavedEdit.reset();
    heldBack = false;
    if (! nextTry)
        return;
    nextTry.reset();
    walkListeners ([] (Listener& l) { l.savedAgain(); });
}

LibraryStore::Digest LibraryStore::digestOf (std::string_view text)
{
    return { std::hash<std::string_view> {}(text), text.size() };
}

juce::String LibraryStore::unwritableFolder() const
{
    const auto path = rootFolder.getFullPathName();
    if (::faccessat (AT_FDCWD, path.toRawUTF8(), W_OK | X_OK, AT_EACCESS) == 0)
        return {};
    const int error = errno;
    const auto reason = error == EROFS || error == EACCES || error == EPERM
        ? "the library folder " + path + " is read-only"
        : "the library folder " + path + " cannot be written to: " + juce::String (std::strerror (error));
    return "changes will not be saved: " + reason + ".";
}

void LibraryStore::writeDocument (const std::string& text)
{
    const auto target = rootFolder.getChildFile (documentName);

    // The backup keeps the document as this run found it, so it must be on disk before the
    // document is first replaced: until it is, nothing is replaced and every save tries again.
    if (! backupDone)
    {
        if (const auto error = writeBackup (target); error.isNotEmpty())
        {
            problem = "The library could not be saved, because its backup copy could not be written: " + error + ".";
            return;
        }
        backupDone = true;
    }

    const auto error = replaceFileDurably (target, text.data(), text.size());
    problem = error.isEmpty() ? juce::String() : "The library could not be saved: " + error + ".";
}

juce::String LibraryStore::writeBackup (const juce::File& document) const
{
    if (! document.existsAsFile())
        return {};

    // A link where the disk allows one: it needs no room, so a nearly full disk that can still
    // take the document never fails the save for the backup's sake. Every save replaces the
    // document by a rename, so the link goes on holding the document as it was found.
    return keepDurably (document, rootFolder.getChildFile ("library.json.bak"));
}

void LibraryStore::load()
{
    const auto file = rootFolder.getChildFile (documentName);
    if (! file.existsAsFile())
        return;

    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        readOnly = true;
        return;
    }

    try
    {
        // Read whole, so that a save can tell the document on disk from an edited one.
        juce::MemoryBlock text;
        in.readIntoMemoryBlock (text);
        if (in.getStatus().failed())
            throw std::runtime_error ("the library file could not be read through");
        onDisk = digestOf ({ static_cast<const char*> (text.getData()), text.getSize() });
        juce::MemoryInputStream parsed (text, false);
        doc = json::readDocument (parsed);
    }
    catch (const std::exception&)
    {
        readOnly = true;
        // A file that could not be read through is not known to be damaged: nothing to keep.
        if (! in.getStatus().failed())
            file.copyFileTo (rootFolder.getChildFile ("library.unreadable-" + unreadableStamp() + ".json"));
    }
}

// Notifications -----------------------------------------------------------------------------

void LibraryStore::addListener (Listener* listener)
{
    if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void LibraryStore::removeListener (Listener* listener)
{
    const auto it = std::find (listeners.begin(), listeners.end(), listener);
    if (it == listeners.end())
        return;

    const auto removed = (std::size_t) (it - listeners.begin());
    listeners.erase (it);

    // Keep every walk in progress on the listener it would have called next.
    for (auto* walk : activeWalks)
    {
        if (removed < walk->end)
            --walk->end;
        if (removed < walk->next)
            --walk->next;
    }
}

template <typename Call> void LibraryStore::walkListeners (Call&& call)
{
    if (listeners.empty())
        return;

    Walk walk { 0, listeners.size() };
    activeWalks.push_back (&walk);
    const juce::ScopeGuard done { [this] { activeWalks.pop_back(); } };

    while (walk.next < walk.end)
        call (*listeners[walk.next++]);
}

void LibraryStore::notifyChanged()
{
    walkListeners ([] (Listener& l) { l.libraryChanged(); });
}

} // namespace orvanthe
