/*
 * Drives an audio engine from the test thread in place of a real device, and holds helpers that
 * measure the sound and wait for messages. After start, each rendered block first fills the
 * engine's queue and then makes the device callback, so the samples do not depend on thread
 * timing.
 */
#include "EngineDriver.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace orvanthe::test
{

EngineDriver::EngineDriver (AudioEngine& e, double deviceRate, int size, int outputCount)
    : device (deviceRate, size), engine (e), blockSize (size), outputs (outputCount)
{
}

void EngineDriver::start()
{
    engine.play();
    engine.audioDeviceAboutToStart (&device);
    AudioEngineProbe::topUp (engine);
}

Channels EngineDriver::block (float garbage)
{
    // The mutex is recursive, so a thread that already holds it can still call this.
    const std::lock_guard<std::recursive_mutex> producerHeldOff (AudioEngineProbe::producerMutex (engine));
    return racingBlock (garbage);
}

Channels EngineDriver::racingBlock (float garbage)
{
    Channels out ((size_t) outputs, std::vector<float> ((size_t) blockSize, garbage));
    std::vector<float*> pointers;

    // The pointers stay valid because no channel is resized before the callback returns.
    for (auto& channel : out)
        pointers.push_back (channel.data());

    engine.audioDeviceIOCallbackWithContext (nullptr, 0, pointers.data(), outputs, blockSize, {});
    return out;
}

Channels EngineDriver::render (int frames)
{
    Channels result ((size_t) outputs);

    for (int done = 0; done < frames; done += blockSize)
    {
        // A paused engine is not topped up, but its callback still runs.
        if (engine.isPlaying())
            AudioEngineProbe::topUp (engine);

        const auto out = block();

        for (size_t ch = 0; ch < result.size(); ++ch)
            result[ch].insert (result[ch].end(), out[ch].begin(), out[ch].end());
    }

    return result;
}

double zeroCrossingFrequency (const float* samples, int count, double sampleRate)
{
    std::vector<double> periods;
    double previous = -1.0;

    for (int i = 1; i < count; ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            // With samples -0.25 and 0.75 the crossing lies -0.25 / -1.0 = 0.25 of a sample after
            // the first.
            const double t = (i - 1) + samples[i - 1] / (double) (samples[i - 1] - samples[i]);

            if (previous >= 0.0)
                periods.push_back (t - previous);

            previous = t;
        }
    }

    if (periods.empty())
        return 0.0;

    std::nth_element (periods.begin(), periods.begin() + (long) periods.size() / 2, periods.end());
    return sampleRate / periods[periods.size() / 2];
}

int lastAudibleSample (const std::vector<float>& samples, float threshold)
{
    for (int i = (int) samples.size(); --i >= 0;)
        if (std::abs (samples[(size_t) i]) > threshold)
            return i;

    return -1;
}

bool dispatchUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    // Asked once more, so a condition met during the last 5 ms slice still counts.
    return done();
}

} // namespace orvanthe::test
