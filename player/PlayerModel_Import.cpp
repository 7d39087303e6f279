#include "player/PlayerModel.h"

#include "engine/VideoAudio.h"
#include "model/PrivateTempFolder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>

namespace orvanthe
{
namespace
{

/** The first four names, then how many more there are. */
juce::String firstNames (const std::vector<juce::String>& names)
{
    juce::StringArray shown;
    for (size_t i = 0; i < names.size() && i < 4; ++i)
        shown.add (names[i]);
    auto text = shown.joinIntoString (", ");
    if (names.size() > 4)
        text << " +" << (int) (names.size() - 4) << " more";
    return text;
}

/** The real path of an existing folder, without symlinks, "." or ".."; empty when it has none. */
juce::String realFolderPath (const juce::File& folder)
{
    char resolved[PATH_MAX];
    if (folder.getFullPathName().isEmpty() || ::realpath (folder.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8 (resolved);
}

/** True when `file` itself lies in `folder` or any folder below it, judged by the real path of
    its parent, so neither ".." nor a symlinked folder can lead outside. */
bool liesInside (const juce::File& file, const juce::String& realFolder)
{
    const auto name = file.getFileName();
    if (realFolder.isEmpty() || name.isEmpty() || name == "." || name == "..")
        return false;
    const auto parent = realFolderPath (file.getParentDirectory());
    return parent == realFolder || parent.startsWith (realFolder + "/");
}

// One hand-over, command line or drop brings at most this many entries; the rest are skipped.
constexpr size_t maxImportEntries = 10000;

/** The entries without repeats (the first of each full path kept), cut after `limit`; the names
    of those cut off are added to `skipped`. */
std::vector<juce::File> distinctEntries (
    const std::vector<juce::File>& files, size_t limit, std::vector<juce::String>& skipped)
{
    std::vector<juce::File> kept;
    std::set<juce::String> seen;
    for (const auto& file : files)
    {
        if (! seen.insert (file.getFullPathName()).second)
            continue;
        if (kept.size() < limit)
            kept.push_back (file);
        else
            skipped.push_back (file.getFileName());
    }
    return kept;
}

struct ImportResult
{
    std::vector<StagedImport> accepted;
    std::vector<juce::String> rejected;
};

/** The import job's work, on a pool thread: folders expanded, videos' sound extracted into the
    excerpts folder, files inspected and staged. Reads only files and the store's staging; stops
    before the next file once `shouldStop` holds. */
ImportResult stageFiles (const LibraryStore& library, const std::vector<juce::File>& files,
    const juce::File& companionVideo, const juce::File& excerpts, const std::function<bool()>& shouldStop)
{
    std::vector<juce::String> skipped;
    const auto expanded = LibraryStore::expand (distinctEntries (files, maxImportEntries, skipped));
    const bool withCompanion = companionVideo.existsAsFile() && expanded.size() == 1;
    const auto realExcerpts = realFolderPath (excerpts);

    std::vector<juce::File> queued;
    std::map<juce::String, juce::File> videoOf; // by the exact full path of the staged sound
    std::vector<juce::String> failed;

    for (const auto& file : expanded)
    {
        if (shouldStop())
            break;
        if (withCompanion)
        {
            auto sound = file;
            if (! LibraryStore::isSupportedFile (file))
            {
                const bool inside = liesInside (file, realExcerpts);
                const auto target = inside ? file.getParentDirectory() : excerpts;
                juce::File converted;
                if (target == juce::File() || extractVideoAudio (file, target, converted).isNotEmpty())
                {
                    failed.push_back (file.getFileName());
                    continue;
                }
                if (inside)
                    file.deleteFile();
                sound = converted;
            }
            queued.push_back (sound);
            videoOf[sound.getFullPathName()] = companionVideo;
        }
        else if (isVideoFile (file))
        {
            juce::File sound;
            if (excerpts == juce::File() || extractVideoAudio (file, excerpts, sound).isNotEmpty())
            {
                failed.push_back (file.getFileName());
                continue;
            }
            queued.push_back (sound);
            videoOf[sound.getFullPathName()] = file;
        }
        else
        {
            queued.push_back (file);
        }
    }

    auto staging = library.stageImports (queued, shouldStop);
    for (auto& staged : staging.accepted)
        if (const auto found = videoOf.find (staged.source.getFullPathName()); found != videoOf.end())
            staged.video = found->second;

    ImportResult result { std::move (staging.accepted), std::move (staging.rejected) };
    result.rejected.insert (result.rejected.end(), failed.begin(), failed.end());
    result.rejected.insert (result.rejected.end(), skipped.begin(), skipped.end());
    return result;
}

/** The files, and the companion video, that no accepted import holds on to, each once. */
std::vector<StagedImport> unclaimed (
    const std::vector<juce::File>& files, const juce::File& companionVideo, const std::vector<StagedImport>& accepted)
{
    // By path, so a list of many thousands is not compared with every accepted file in turn.
    std::set<juce::String> seen;
    for (const auto& staged : accepted)
        for (const auto& file : { staged.source, staged.video })
            seen.insert (file.getFullPathName());
    std::vector<StagedImport> left;
    for (const auto& file : files)
        if (seen.insert (file.getFullPathName()).second)
            left.emplace_back().source = file;
    if (companionVideo != juce::File() && seen.insert (companionVideo.getFullPathName()).second)
        left.emplace_back().source = companionVideo;
    return left;
}

} // namespace

juce::File excerptsFolder()
{
    const auto base = privateTempFolder();
    return base == juce::File() ? juce::File() : base.getChildFile ("Orvanthe Excerpts");
}

void deleteExcerptSources (const std::vector<StagedImport>& staged)
{
    const auto folder = excerptsFolder();
    const auto realFolder = realFolderPath (folder);
    if (realFolder.isEmpty())
        return;

    for (const auto& item : staged)
        for (const auto& file : { item.source, item.video })
        {
            if (file.getFullPathName().isEmpty() || ! liesInside (file, realFolder))
                continue;
            file.deleteFile();
            const auto parent = file.getParentDirectory();
            if (realFolderPath (parent) != realFolder && liesInside (parent, realFolder)
                && parent.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
                parent.deleteFile();
        }
}

void PlayerModel::importFiles (
    const std::vector<juce::File>& files, const juce::String& sheetTitle, const juce::File& companionVideo)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (files.empty())
        return;

    importing = true;
    sendChangeMessage();
    const int generation = ++jobToken->importGeneration;

    // The store outlives every job: the model waits for its pool before the store goes.
    pool.addJob (
        [token = jobToken, weak = juce::WeakReference<PlayerModel> (this), generation, files, sheetTitle,
            companionVideo, &library = std::as_const (*store)]
        {
            if (! token->alive)
                return;
            // A model going away stops the job at its next file instead of waiting for them all.
            auto result
                = stageFiles (library, files, companionVideo, excerptsFolder(), [&token] { return ! token->alive; });
            // A refused file of our own (a download that is no sound) is of no further use; a job
            // stopped early has not looked at every file, so it deletes none.
            if (token->alive)
                deleteExcerptSources (unclaimed (files, companionVideo, result.accepted));
            juce::MessageManager::callAsync (
                [weak, generation, sheetTitle, result = std::move (result)]
                {
                    auto* model = weak.get();
                    if (model == nullptr)
                        return;
                    if (model->jobToken->importGeneration != generation)
                    {
                        // A newer import or saved passage took its place; say what was not added.
                        std::vector<juce::String> names;
                        for (const auto& staged : result.accepted)
                            names.push_back (staged.source.getFileName());
                        if (! names.empty())
                            model->showRejected (
                                "A newer import took the place of this one; not added: " + firstNames (names));
                        return;
                    }

                    model->importing = false;
                    model->importSheetTitle = sheetTitle;
                    if (! result.rejected.empty())
                        model->showRejected ("skipped " + juce::String ((int) result.rejected.size()) + ": "
                            + firstNames (result.rejected));
                    if (! result.accepted.empty())
                    {
                        model->pauseForTyping();
                        model->stageForNaming (result.accepted);
                    }
                    model->sendChangeMessage();
                });
        });
}

void PlayerModel::stageForNaming (const std::vector<StagedImport>& accepted)
{
    // Appended: a recording or passage already waiting in the sheet stays there.
    if (! stagedImports)
        stagedImports.emplace();
    stagedImports->insert (stagedImports->end(), accepted.begin(), accepted.end());
}

void PlayerModel::commitStagedImports (std::vector<StagedImport> items)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto staged = stagedImports.value_or (std::vector<StagedImport> {});
    stagedImports.reset();
    sendChangeMessage();

    if (items.empty())
    {
        deleteExcerptSources (staged);
        return;
    }

    std::vector<Track> added;
    std::vector<StagedImport> copied, failed;
    for (const auto& item : items)
    {
        const auto destination = store->availableDestination (item.source.getFileName());
        if (destination == juce::File() || ! item.source.existsAsFile() || ! item.source.copyFileTo (destination))
        {
            failed.push_back (item);
            continue;
        }

        Track track (destination.getFileName(),
            item.title.isNotEmpty() ? item.title : item.source.getFileNameWithoutExtension(), item.soloist,
            LibraryStore::capitalisedInstrument (item.instrument), std::nullopt, item.duration);
        auto cleanUp = item;
        if (item.video.existsAsFile())
        {
            const auto videoDestination = store->availableDestination (item.video.getFileName());
            if (videoDestination != juce::File() && item.video.copyFileTo (videoDestination))
                track.videoFileName = videoDestination.getFileName();
            else
                cleanUp.video = juce::File(); // kept: it did not reach the library
        }
        added.push_back (std::move (track));
        copied.push_back (std::move (cleanUp));
    }

    auto& tracks = store->document().tracks;
    tracks.insert (tracks.end(), added.begin(), added.end());
    store->saveNow();
    store->notifyChanged();
    deleteExcerptSources (copied);

    if (! failed.empty())
    {
        std::vector<juce::String> names;
        for (const auto& item : failed)
            names.push_back (item.source.getFileName());
        // The files stay where they are and wait in the sheet for another try.
        stagedImports = failed;
        showRejected ("Couldn't copy into the library: " + firstNames (names));
    }

    refreshMissingTracks();
    if (! added.empty() && ! selectedTrackID)
        select (added.front().id, false);
    sendChangeMessage();
}

void PlayerModel::cancelStagedImports()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (stagedImports)
        deleteExcerptSources (*std::exchange (stagedImports, std::nullopt));
    sendChangeMessage();
}

} // namespace orvanthe
