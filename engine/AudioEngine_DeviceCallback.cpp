// The real-time half of AudioEngine: everything here runs on the device thread, never waits and
// never allocates (all buffers, interpolators and filter states are made by load).

#include "engine/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvanthe
{

void AudioEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const double rate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
    deviceRate.store (rate);
    devicePeriod.store (device != nullptr ? device->getCurrentBufferSizeSamples() : 0);
    const double latency = rate > 0.0 ? std::max (0, device->getOutputLatencyInSamples()) / rate : 0.0;

    // Called outside the real-time callback, so waiting for the lock is fine here.
    const juce::SpinLock::ScopedLockType sl (lock);
    // Held first: a device with a longer latency would otherwise take the position back.
    holdPosition();
    outputLatencySeconds = latency;
    resetDsp = true;
    // A starting device begins from silence: what was fading out there is gone with it.
    fadingOut = false;
    envelope = 0.0f;
}

void AudioEngine::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
    int numOutputChannels, int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    const int n = numSamples;

    if (n > 0)
        for (int j = 0; j < numOutputChannels; ++j)
            if (outputs[j] != nullptr)
                juce::FloatVectorOperations::clear (outputs[j], n);

    const juce::SpinLock::ScopedTryLockType tryLock (lock);

    // The other threads hold the lock for a microsecond at most (the position read 60 times a
    // second, a block published): a try that meets one of them tries again for a moment rather
    // than losing the whole period to silence. A holder that was preempted still costs the block.
    if (! tryLock.isLocked())
    {
        const auto giveUp
            = juce::Time::getHighResolutionTicks() + juce::Time::secondsToHighResolutionTicks (lockPatienceSeconds);

        if (whileLockBusy)
            whileLockBusy();

        while (! tryLock.retryLock() && juce::Time::getHighResolutionTicks() < giveUp)
        {
        }
    }

    if (! tryLock.isLocked() || ! (devicePlaying || fadingOut) || ring.empty())
        return;

    // Paused, the device plays on from where it stood while the sound fades out; Play resumes
    // from `readPos`, which the fade-out leaves alone.
    const bool tail = fadingOut;
    auto& cursor = tail ? tailPos : readPos;
    const auto queueEnd = tail ? tailEnd : writePos;

    const double knownDeviceRate = deviceRate.load();
    const double rate = knownDeviceRate > 0.0 ? knownDeviceRate : sourceRate;

    if (numChannels <= 0 || n <= 0)
        return;

    const double ratio = sourceRate / rate;
    const bool resampling = std::abs (ratio - 1.0) > 1e-9;

    if (resetDsp)
    {
        for (auto& interpolator : interpolators)
            interpolator->reset();

        for (auto& channelStates : biquadStates)
            channelStates.fill ({});

        filteredAhead = 0;
        resetDsp = false;
    }

    const int need = std::max (resampling ? (int) std::ceil (n * ratio) + 8 : n, filteredAhead);

    if (need > readBuffer.getNumSamples())
        return;

    const int take = (int) juce::jlimit<juce::int64> (0, need, queueEnd - cursor);
    // Frames [0, done) of mixBuffer were matrixed and filtered by the previous call.
    const int done = std::min (filteredAhead, take);
    const int ringStart = (int) ((cursor + done) % ringSize);
    const int fresh = take - done;
    const int beforeWrap = std::min (fresh, ringSize - ringStart);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* src = ring[(size_t) ch].data();
        float* dest = readBuffer.getWritePointer (ch);
        juce::FloatVectorOperations::copy (dest + done, src + ringStart, beforeWrap);
        juce::FloatVectorOperations::copy (dest + done + beforeWrap, src, fresh - beforeWrap);
        juce::FloatVectorOperations::clear (dest + take, need - take);
    }

    const int span = need - done;

    if (numChannels == 2)
    {
        const float l0 = (float) matrixLeft[0], l1 = (float) matrixLeft[1];
        const float r0 = (float) matrixRight[0], r1 = (float) matrixRight[1];
        const float* inL = readBuffer.getReadPointer (0, done);
        const float* inR = readBuffer.getReadPointer (1, done);
        float* outL = mixBuffer.getWritePointer (0, done);
        float* outR = mixBuffer.getWritePointer (1, done);

        if (l0 == 1.0f && l1 == 0.0f && r0 == 0.0f && r1 == 1.0f)
        {
            juce::FloatVectorOperations::copy (outL, inL, span);
            juce::FloatVectorOperations::copy (outR, inR, span);
        }
        else
        {
            for (int i = 0; i < span; ++i)
            {
                const float left = inL[i], right = inR[i];
                outL[i] = l0 * left + l1 * right;
                outR[i] = r0 * left + r1 * right;
            }
        }
    }
    else
    {
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::copy (
                mixBuffer.getWritePointer (ch, done), readBuffer.getReadPointer (ch, done), span);
    }

    // Only queued frames go through the EQ: the zeros of an underrun would otherwise advance
    // the filter state past frames that have not arrived yet.
    if (! eqFlat)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* x = mixBuffer.getWritePointer (ch, done);

            for (size_t s = 0; s < stages.size(); ++s)
            {
                const auto& stage = stages[s];

                if (stage.bypass)
                    continue;

                const float b0 = (float) stage.b0, b1 = (float) stage.b1, b2 = (float) stage.b2;
                const float a1 = (float) stage.a1, a2 = (float) stage.a2;
                auto& state = biquadStates[(size_t) ch][s];
                float z1 = state.z1, z2 = state.z2;

                for (int i = 0; i < fresh; ++i)
                {
                    const float in = x[i];
                    const float out = b0 * in + z1;
                    z1 = b1 * in - a1 * out + z2;
                    z2 = b2 * in - a2 * out;
                    x[i] = out;
                }

                state.z1 = z1;
                state.z2 = z2;
            }
        }
    }

    const float g = gain.load();
    int consumed = take;
    const float* lastResampled = nullptr;

    for (int j = 0; j < numOutputChannels; ++j)
    {
        float* out = outputs[j];

        if (out == nullptr)
            continue;

        const float* src = mixBuffer.getReadPointer (numChannels == 1 ? 0 : std::min (j, numChannels - 1));

        if (resampling)
        {
            // A device with more outputs than interpolators repeats the last resampled channel:
            // running one interpolator twice in a block would advance it twice.
            if ((size_t) j >= interpolators.size())
            {
                if (lastResampled != nullptr)
                    juce::FloatVectorOperations::add (out, lastResampled, n);

                continue;
            }

            const int used = interpolators[(size_t) j]->processAdding (ratio, src, out, n, g);
            lastResampled = out;

            if (j == 0)
                consumed = std::min (take, used);
        }
        else if (g != 1.0f)
        {
            juce::FloatVectorOperations::addWithMultiply (out, src, g, n);
        }
        else
        {
            juce::FloatVectorOperations::add (out, src, n);
        }
    }

    applyEnvelope (outputs, numOutputChannels, n, tail ? 0.0f : 1.0f, ratio);
    cursor += consumed;

    // The frames taken but not consumed come again next call: keep them, already filtered.
    filteredAhead = take - consumed;

    if (filteredAhead > 0)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* x = mixBuffer.getWritePointer (ch);
            std::memmove (x, x + consumed, (size_t) filteredAhead * sizeof (float));
        }

    // Faded out: Play starts afresh from `readPos`.
    if (tail && envelope <= 0.0f)
    {
        fadingOut = false;
        resetDsp = true;
    }
}

void AudioEngine::applyEnvelope (float* const* outputs, int numOutputs, int n, float target, double ratio)
{
    if (envelope == target && target == 1.0f)
        return;

    // Per device frame, so that the fade lasts as long at every device rate.
    const float step = fadeFrames > 0 ? (float) (ratio / fadeFrames) : 1.0f;

    for (int i = 0; i < n; ++i)
    {
        envelope = envelope < target ? std::min (target, envelope + step) : std::max (target, envelope - step);
        const float g = fadeGain (envelope);

        for (int j = 0; j < numOutputs; ++j)
            if (outputs[j] != nullptr)
                outputs[j][i] *= g;
    }
}

} // namespace orvanthe
