/*
 * Applies settings that belong to the player as a whole and keeps them in the LibraryDocument
 * instead of in a track. A setter changes the model's field first, then the engine or tone player
 * where one is concerned, then the document. The open cheat sheet and the video failure are held
 * in the model alone and are not written.
 */
#include "player/PlayerModel.h"

#include "player/SoundLimits.h"

namespace orvanthe
{
namespace
{

/** Sets a flag mirrored in the document; an unchanged value sends nothing and writes nothing. */
void setFlag (PlayerModel& model, bool& member, bool LibraryDocument::*field, bool on)
{
    if (member == on)
        return;

    // Set before the document, so a listener woken by the store's update already reads the new
    // value.
    member = on;
    model.store->updateDocument ([field, on] (LibraryDocument& doc) { doc.*field = on; });
    model.sendChangeMessage();
}

} // namespace

void PlayerModel::setVolume (double newVolume)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto limited = SoundLimits::volume (newVolume);
    // No value comes back for a volume that cannot be used; model, engine and document then keep
    // the old one.
    if (! limited)
        return;

    // The store's notification brings the change message.
    volume = *limited;
    engine.setVolume (volume);
    store->updateDocument ([v = volume] (LibraryDocument& doc) { doc.volume = v; });
}

void PlayerModel::setDarkMode (bool dark)
{
    JUCE_ASSERT_MESSAGE_THREAD
    darkMode = dark;
    store->updateDocument ([dark] (LibraryDocument& doc) { doc.darkMode = dark; });
    sendChangeMessage();
}

void PlayerModel::setNotesPanelVisible (bool visible)
{
    JUCE_ASSERT_MESSAGE_THREAD
    setFlag (*this, notesPanelVisible, &LibraryDocument::notesPanelVisible, visible);
}

void PlayerModel::setVideoVisible (bool visible)
{
    JUCE_ASSERT_MESSAGE_THREAD
    setFlag (*this, videoVisible, &LibraryDocument::videoVisible, visible);
}

void PlayerModel::setStopPausesInPlace (bool inPlace)
{
    JUCE_ASSERT_MESSAGE_THREAD
    setFlag (*this, stopPausesInPlace, &LibraryDocument::stopPausesInPlace, inPlace);
}

void PlayerModel::setCheatSheetOpen (bool open)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (open == cheatSheetOpen)
        return;
    cheatSheetOpen = open;
    sendChangeMessage();
}

void PlayerModel::setEQPanelVisible (bool visible)
{
    JUCE_ASSERT_MESSAGE_THREAD
    eqPanelVisible = visible;
    store->updateDocument ([visible] (LibraryDocument& doc) { doc.eqPanelVisible = visible; });
    sendChangeMessage();
}

void PlayerModel::setKeyboardVisible (bool visible)
{
    JUCE_ASSERT_MESSAGE_THREAD
    keyboardVisible = visible;

    // Registering ahead of the first key lets it sound at once.
    if (visible)
        tonePlayer.prepare();
    else
        tonePlayer.stop();

    store->updateDocument ([visible] (LibraryDocument& doc) { doc.keyboardVisible = visible; });
    scheduleHeatmap();
    sendChangeMessage();
}

void PlayerModel::setHeatmapEnabled (bool enabled)
{
    JUCE_ASSERT_MESSAGE_THREAD
    heatmapEnabled = enabled;
    store->updateDocument ([enabled] (LibraryDocument& doc) { doc.heatmapEnabled = enabled; });

    if (enabled)
    {
        scheduleHeatmap();
    }
    else
    {
        // Both are dropped at once, so none is left over while the setting is off; switching it on
        // again schedules a new one.
        rawHeatmap.reset();
        heatmap.reset();
    }

    sendChangeMessage();
}

// A frame with the same x, y and w returns early, so repeated reports of one position do not write
// the document each time.
void PlayerModel::setVideoFrame (const VideoFrame& frame)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (frame.x == videoFrame.x && frame.y == videoFrame.y && frame.w == videoFrame.w)
        return;

    videoFrame = frame;
    store->updateDocument ([frame] (LibraryDocument& doc) { doc.videoFrame = frame; });
}

// The exchange sets the flag and yields its old value, so only the first failure is announced;
// select clears the flag for the next track.
void PlayerModel::markVideoFailed()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! std::exchange (videoFailed, true))
        sendChangeMessage();
}

} // namespace orvanthe
