/*
 * Renders a range of the selected track into a WAV file and offers it for naming as a new track.
 * The message thread checks the range and claims a file name, a pool job renders the file and
 * stages its import, and a callback on the message thread hands the result to stageForNaming or
 * reports the error. The claimed file is deleted on the paths that end without a staged track.
 */
#include "player/PlayerModel.h"

#include "engine/OfflineRenderer.h"
#include "model/FreshFile.h"

#include <cmath>

namespace orvanthe
{

void PlayerModel::saveRangeAsNewTrack (double start, double end)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* found = selectedTrackInDocument();
    // A reversed range fails the length test too: 12.0 to 10.0 gives -2.0. The finite checks are
    // needed beside it, as a comparison with NaN is false and would let the range through.
    if (found == nullptr || ! std::isfinite (start) || ! std::isfinite (end) || end - start < 0.05
        || ! store->fileExists (*found))
        return;

    // Copied, because the pointer leads into the document, which may change before the job ends.
    const Track track = *found;
    const auto source = store->mediaFile (track);
    // A range from 65.2 to 80.9 reads 1:05–1:20; the file name gets dots in place of the colons.
    const auto label = timeString (start) + juce::String::fromUTF8 ("\xe2\x80\x93") + timeString (end);

    // The name is claimed here, on the message thread, so saves running together never share
    // a file and nothing already in the folder is replaced.
    const auto folder = excerptsFolder();
    folder.createDirectory();
    const auto destination = createFreshFile (
        folder, juce::File::createLegalFileName (track.title + " " + label.replaceCharacter (':', '.')), ".wav");
    if (destination == juce::File())
    {
        showRejected ("Couldn't write the new track.");
        return;
    }

    importing = true;
    sendChangeMessage();
    // A later import that raises the counter makes this one outdated, and the callback then drops
    // its result.
    const int generation = ++jobToken->importGeneration;

    // The store outlives every job: the model waits for its pool before the store goes.
    pool.addJob ([token = jobToken, weak = juce::WeakReference<PlayerModel> (this), generation, source, destination,
                  start, end, track, label, &library = std::as_const (*store)] {
        if (! token->alive)
        {
            destination.deleteFile();
            return;
        }
        const auto error = OfflineRenderer::renderRange (source, destination, start, end,
                                                         [&token] { return token->alive.load(); });
        auto staging = error.isEmpty() ? library.stageImports ({ destination }) : LibraryStore::Staging {};

        juce::MessageManager::callAsync ([weak, generation, error, staging = std::move (staging), track, label,
                                          destination]() mutable {
            auto* model = weak.get();
            // Only this save's own file goes: its name was claimed for it alone.
            if (model == nullptr || model->jobToken->importGeneration != generation)
            {
                destination.deleteFile();
                return;
            }

            model->importing = false;
            if (error.isEmpty() && ! staging.accepted.empty())
            {
                // The title is built afresh, so it keeps the colons the file name lost; soloist
                // and instrument are carried over from the source track.
                auto& first = staging.accepted.front();
                first.title = track.title + " (" + label + ")";
                first.soloist = track.soloist;
                first.instrument = track.instrument;
                model->importSheetTitle = {};
                model->pauseForTyping();
                model->stageForNaming (staging.accepted);
            }
            else
            {
                destination.deleteFile();
                model->showRejected (error.isNotEmpty() ? error : "Couldn't make a track from the selection.");
            }
            model->sendChangeMessage();
        });
    });
}

} // namespace orvanthe
