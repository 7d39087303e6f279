#include "player/PlayerModel.h"

#include "engine/RecordingNormaliser.h"
#include "model/FreshFile.h"

#include <cstdio>

namespace orvanthe
{

SystemAudioRecorder PlayerModel::makeRecorder (std::unique_ptr<SystemAudioRecorder::Source> source)
{
    if (source != nullptr)
        return SystemAudioRecorder (std::move (source));
    return SystemAudioRecorder();
}

juce::String PlayerModel::startSystemRecording()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (recorder.isRecording())
        return {};

    pauseForTyping();
    engine.pause();
    tonePlayer.stop();

    if (const auto failure = recorder.start(); failure.isNotEmpty())
    {
        showRejected (failure);
        return failure;
    }

    trackBeforeRecording = selectedTrackID;
    if (selectedTrackID)
    {
        persistPosition();
        selectedTrackID.reset();
    }

    // The player empties, and the engine lets go of the track: nothing of ours may be heard
    // in what the recorder captures.
    releaseTrack();
    sidebarSelection.clear();
    noteSelection.clear();
    activeNoteId.reset();
    setPlayhead (0.0);
    sendChangeMessage();
    return {};
}

void PlayerModel::stopSystemRecordingAndImport()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (recorder.isRecording() && ! recorder.hasAudio())
    {
        cancelSystemRecording();
        return;
    }

    trackBeforeRecording.reset();
    auto file = recorder.stop();
    // Read now: a recording started while this one is normalised clears it.
    const auto damage = recorder.damageMessage();
    sendChangeMessage();
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    // The time-stamped name is claimed first, so an earlier recording of the same minute
    // keeps its file; the recording then takes the claimed name's place.
    const auto name = "Recording " + juce::Time::getCurrentTime().formatted ("%d %b %H.%M");
    const auto destination = createFreshFile (file.getParentDirectory(), name, ".wav");
    if (destination != juce::File())
    {
        if (std::rename (file.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) == 0)
            file = destination;
        else
            destination.deleteFile();
    }

    importing = true;
    sendChangeMessage();
    pool.addJob (
        [token = jobToken, weak = juce::WeakReference<PlayerModel> (this), file, damage]
        {
            if (token->alive)
                RecordingNormaliser::normalise (file, [&token] { return token->alive.load(); });
            juce::MessageManager::callAsync (
                [weak, file, damage]
                {
                    auto* model = weak.get();
                    if (model == nullptr)
                        return;
                    // Told as the recording is offered, so the news stands beside its naming sheet.
                    if (damage.isNotEmpty())
                        model->showRejected (damage);
                    model->importFiles ({ file }, "Name Recording");
                });
        });
}

void PlayerModel::cancelSystemRecording()
{
    JUCE_ASSERT_MESSAGE_THREAD
    recorder.cancel();
    if (trackBeforeRecording && trackInDocument (*trackBeforeRecording) != nullptr)
        select (*trackBeforeRecording, false);
    trackBeforeRecording.reset();
    sendChangeMessage();
}

} // namespace orvanthe
