/*
 * Applies the speed, pitch, mono, channel blend and EQ commands. A requested value that has a
 * range is limited by SoundLimits, kept in a model field, handed to the engine and then persisted,
 * followed by a change message. EQ takes another path: its settings live in the stored track, so
 * the EQ commands need a selected track and write to the store before the engine.
 */
#include "player/PlayerModel.h"

#include "player/SoundLimits.h"

namespace orvanthe
{
namespace
{

/** The tail of the pitch commands: the engine, the shifted heat map, the track. */
void applyPitch (PlayerModel& model)
{
    // Reads both fields, so callers set them first. 2 semitones and -30 cents reach the engine as
    // 170 cents.
    model.engine.setPitchCents (SoundLimits::pitchCents (model.semitones, model.cents));
    model.refreshHeatmapPitch();
    model.persistTrackState();
    model.sendChangeMessage();
}

/** The tail of the EQ commands; the store's notification brings the change message. */
void applyEQ (PlayerModel& model, const EQSettings& settings)
{
    // Dereferences selectedTrackID without a test; callers return early when no track is selected.
    model.store->update (*model.selectedTrackID, [&settings] (Track& t) { t.eq = settings; });
    model.engine.setEQ (settings);
    model.scheduleHeatmap();
}

} // namespace

// Returns false for NaN or infinity and then leaves field and engine as they were. It neither
// persists nor notifies, so setNotesViewerOpen can switch speeds without writing them to the
// track.
bool PlayerModel::applySpeed (double newSpeed)
{
    const auto limited = SoundLimits::speed (newSpeed);
    if (! limited)
        return false;

    speed = *limited;
    engine.setSpeed (speed);
    return true;
}

void PlayerModel::setSpeed (double newSpeed)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! applySpeed (newSpeed))
        return;

    persistTrackState();
    sendChangeMessage();
}

void PlayerModel::bumpSpeed (int steps)
{
    if (const auto bumped = SoundLimits::bumpedSpeed (speed, steps))
        setSpeed (*bumped);
}

void PlayerModel::resetSpeed()
{
    setSpeed (1.0);
}

void PlayerModel::setSemitones (int newSemitones)
{
    JUCE_ASSERT_MESSAGE_THREAD
    semitones = SoundLimits::semitones (newSemitones);
    applyPitch (*this);
}

void PlayerModel::setCents (int newCents)
{
    JUCE_ASSERT_MESSAGE_THREAD
    cents = SoundLimits::cents (newCents);
    applyPitch (*this);
}

void PlayerModel::resetPitch()
{
    JUCE_ASSERT_MESSAGE_THREAD
    semitones = 0;
    cents = 0;
    applyPitch (*this);
}

void PlayerModel::setMonoSum (bool shouldSum)
{
    JUCE_ASSERT_MESSAGE_THREAD
    monoSum = shouldSum;
    engine.setMonoSum (monoSum);
    persistTrackState();
    sendChangeMessage();
}

void PlayerModel::setChannelBlend (double blend)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto limited = SoundLimits::channelBlend (blend);
    if (! limited)
        return;

    channelBlend = *limited;
    engine.setChannelBlend (channelBlend);
    persistTrackState();
    sendChangeMessage();
}

EQSettings PlayerModel::eq() const
{
    if (const auto* track = selectedTrackInDocument())
        return track->eq;
    return EQSettings::neutral();
}

void PlayerModel::updateEQBand (const EQBand& band)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! selectedTrackID)
        return;

    // Starts from the stored settings, so the other bands keep their values.
    applyEQ (*this, SoundLimits::withBand (eq(), band));
}

void PlayerModel::setHoveredEQBand (std::optional<int> band)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (std::exchange (hoveredEQBand, band) != band)
        sendChangeMessage();
}

void PlayerModel::resetEQ()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! selectedTrackID)
        return;

    applyEQ (*this, EQSettings::neutral());
}

} // namespace orvanthe
