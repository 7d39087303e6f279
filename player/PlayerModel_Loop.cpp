/*
 * Keeps the A–B loop: its two ends, whether it is on, and where playback returns to after a pause.
 * Ends come from the playhead, from nudges or from a drag, which lives in separate preview values
 * until commitLoop takes them over. Committed changes go through pushLoopToEngine, which hands the
 * loop to the engine, takes the playhead back from it, saves and notifies. Because that call can
 * move the playhead, anything that depends on the old position must be read before it.
 */
#include "player/PlayerModel.h"

#include "player/LoopRules.h"

#include <cmath>

namespace orvanthe
{

namespace
{

/** After one end was set at the playhead: an end on the wrong side of it is dropped, a loop
    long enough is switched on, and an enabled loop becomes where pausing returns to. */
void placeLoopEnd (PlayerModel& model, std::optional<double>& otherEnd)
{
    auto& a = model.loopA;
    auto& b = model.loopB;
    if (a && b)
    {
        // With B at 20, setting A at 30 drops B and switches the loop off; equal ends count as
        // crossed too. `otherEnd` refers to the model's own field, so the reset takes effect
        // there.
        if (*a >= *b)
        {
            otherEnd.reset();
            model.loopEnabled = false;
        }
        else
        {
            if (LoopRules::isLoopable (a, b))
                model.loopEnabled = true;

            if (model.loopEnabled && model.engine.isLoaded())
                model.playStart = LoopRules::returnPoint (*a, model.duration());
        }
    }

    model.pushLoopToEngine();
}

} // namespace

// The playhead is read after setLoop, so it shows where the engine stands under the new loop, and
// before saving, so the stored state matches.
void PlayerModel::pushLoopToEngine()
{
    JUCE_ASSERT_MESSAGE_THREAD
    scheduleHeatmap();
    engine.setLoop (loopA, loopB, loopEnabled);

    // An empty engine has no position: the playhead keeps the track's.
    if (engine.isLoaded())
        setPlayhead (engine.position());

    persistTrackState();
    sendChangeMessage();
}

void PlayerModel::setLoopStartAtPlayhead()
{
    JUCE_ASSERT_MESSAGE_THREAD
    loopA = playhead;
    placeLoopEnd (*this, loopB);
}

void PlayerModel::setLoopEndAtPlayhead()
{
    JUCE_ASSERT_MESSAGE_THREAD
    loopB = playhead;
    placeLoopEnd (*this, loopA);
}

void PlayerModel::toggleLoop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! LoopRules::isLoopable (loopA, loopB))
        return;

    loopEnabled = ! loopEnabled;
    pushLoopToEngine();
}

void PlayerModel::nudgeNearestLoopEdge (double seconds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! loopA || ! loopB)
        return;

    // No result means the nudge cannot be applied, and the loop stays untouched.
    const auto nudge = LoopRules::nudged (*loopA, *loopB, playhead, seconds, duration());
    if (! nudge)
        return;

    // The return point follows the start only if it stood exactly on it, so this comparison has to
    // come before loopA is overwritten.
    if (nudge->movedStart && playStart == loopA && loopEnabled && engine.isLoaded())
        playStart = LoopRules::returnPoint (nudge->a, duration());

    loopA = nudge->a;
    loopB = nudge->b;
    pushLoopToEngine();
}

void PlayerModel::playLoopFromStart()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! loopA)
        return;

    seekTo (*loopA);
    // The toggle would pause a track that is already playing.
    if (! playing)
        togglePlayPause();
}

void PlayerModel::jumpToLoopStart()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (loopA && engine.isLoaded())
        seekTo (*loopA);
}

void PlayerModel::previewLoop (double a, double b)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! std::isfinite (a) || ! std::isfinite (b))
        return;

    // Only the first call of a drag sends a change message; later ones just refresh the view.
    if (! loopDragActive)
    {
        loopDragActive = true;
        sendChangeMessage();
    }

    // Dragging from 12 back to 8 still gives A = 8 and B = 12.
    previewLoopA = std::min (a, b);
    previewLoopB = std::max (a, b);
    viewportChanged();
}

void PlayerModel::commitLoop (bool newSelection)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto oldA = loopA;
    // Taken before the ends change and before the push can move the playhead.
    const bool wasInside = loopA && loopB && *loopA <= playhead && playhead < *loopB;

    if (previewLoopA && previewLoopB)
    {
        loopA = previewLoopA;
        loopB = previewLoopB;
    }

    previewLoopA.reset();
    previewLoopB.reset();
    loopDragActive = false;

    if (newSelection)
    {
        // A new selection lets go of the active note, while dragging an existing edge keeps it.
        activeNoteId.reset();

        if (LoopRules::isLoopable (loopA, loopB))
            loopEnabled = true;

        if (loopA && loopB && loopEnabled && engine.isLoaded())
            playStart = LoopRules::returnPoint (*loopA, duration());

        pushLoopToEngine();

        if (loopEnabled && loopA && engine.isLoaded())
            seekTo (*loopA);
    }
    else
    {
        pushLoopToEngine();

        if (loopEnabled && loopA && loopB)
        {
            if (oldA == loopA)
            {
                // Only the end moved. With a loop of 10 to 20 and the playhead at 15, pulling B to
                // 14 leaves the playhead outside, so it goes back to 10. A playhead that was
                // already outside stays put.
                if (wasInside && (playhead < *loopA || playhead >= *loopB))
                    seekTo (*loopA);
            }
            else if (engine.isLoaded())
            {
                playStart = LoopRules::returnPoint (*loopA, duration());
                seekTo (*loopA);
            }
        }
    }

    viewportChanged();
}

void PlayerModel::clearLoop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    previewLoopA.reset();
    previewLoopB.reset();
    loopDragActive = false;
    activeNoteId.reset();
    loopA.reset();
    loopB.reset();
    loopEnabled = false;
    pushLoopToEngine();
}

} // namespace orvanthe
