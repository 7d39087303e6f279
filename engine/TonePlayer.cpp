/*
 * Synthesises a sine tone on the shared output device, with pitch and loudness set from the
 * message thread. Note calls change only the frequency and a target level under the lock; the
 * device callback moves the actual level toward that target sample by sample, so notes start and
 * end smoothly. The callback must be registered for sound to come out, which starting a note takes
 * care of.
 */
#include "engine/TonePlayer.h"

#include <cmath>

namespace orvanthe
{

TonePlayer::TonePlayer()
{
    AudioOutput::shared().addUser (*this);
}

TonePlayer::~TonePlayer()
{
    AudioOutput::shared().removeUser (*this);

    // Once this returns, the device thread no longer calls into the object, so its members can go.
    if (registered)
        AudioOutput::shared().deviceManager.removeAudioCallback (this);
}

void TonePlayer::registerWithOutput()
{
    // Also when registered: a resting output opens again here.
    if (! AudioOutput::ensureStarted() || registered)
        return;

    AudioOutput::shared().deviceManager.addAudioCallback (this);
    registered = true;
}

void TonePlayer::prepare()
{
    JUCE_ASSERT_MESSAGE_THREAD
    registerWithOutput();
}

void TonePlayer::stop()
{
    JUCE_ASSERT_MESSAGE_THREAD

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        targetLevel = 0;
    }

    if (registered)
    {
        AudioOutput::shared().deviceManager.removeAudioCallback (this);
        registered = false;
    }
}

void TonePlayer::noteOn (int midiNote)
{
    JUCE_ASSERT_MESSAGE_THREAD
    registerWithOutput();

    // Locked only after registering: adding the callback may call audioDeviceAboutToStart on this
    // thread, which takes the same lock, and a spin lock cannot be entered twice.
    const juce::SpinLock::ScopedLockType sl (lock);
    // Equal temperament: note 69 gives 440 Hz and note 81, twelve semitones up, gives 880 Hz.
    frequency = 440.0 * std::exp2 ((midiNote - 69) / 12.0);
    targetLevel = noteLevel;
}

void TonePlayer::noteOff()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::SpinLock::ScopedLockType sl (lock);
    targetLevel = 0;
}

void TonePlayer::setLevel (double newLevel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::SpinLock::ScopedLockType sl (lock);
    noteLevel = juce::jlimit (0.08, 1.0, newLevel);

    // A zero target means that no note is held, so changing the level then must not start one.
    if (targetLevel > 0)
        targetLevel = noteLevel;
}

double TonePlayer::noteOnLevel() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return noteLevel;
}

bool TonePlayer::needsDevice() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return targetLevel > 0;
}

void TonePlayer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    const double deviceRate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
    sampleRate = deviceRate > 0 ? deviceRate : 44100.0;
}

void TonePlayer::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
    int numOutputChannels, int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // Cleared first, because the samples below are added and the early return must leave silence.
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

    const juce::SpinLock::ScopedTryLockType tryLock (lock);

    // The fade only approaches zero, so a level below one millionth counts as finished.
    if (! tryLock.isLocked() || (level < 1.0e-6 && targetLevel <= 0))
        return;

    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    const double k = std::exp (-1.0 / (0.015 * sampleRate)); // a 15 ms one-pole smoothing
    const double step = frequency * twoPi / sampleRate;
    double p = phase, l = level;

    for (int i = 0; i < numSamples; ++i)
    {
        const double s = std::sin (p);
        l += (targetLevel - l) * (1.0 - k);
        // The factor 0.3 caps the output: at level 0.6 the wave peaks at 0.18.
        const auto v = (float) (s * l * 0.3);

        for (int c = 0; c < numOutputChannels; ++c)
            if (outputs[c] != nullptr)
                outputs[c][i] += v;

        p += step;

        if (p > twoPi)
            p -= twoPi;
    }

    phase = p;
    level = l;
}

} // namespace orvanthe
