#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace orvanthe::test
{

/** An output device that opens at a fixed rate and never runs a thread: a test drives the
    registered callbacks itself, with buffers of its own. */
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    explicit FakeAudioDevice (double sampleRate, int blockSize = 512);

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override;
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return running != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return outputLatency; }
    int getInputLatencyInSamples() override { return 0; }

    /** What the device reports its buffer to hold ahead of what is heard, in frames. */
    int outputLatency = 0;

private:
    double rate;
    int block;
    bool opened = false;
    juce::AudioIODeviceCallback* running = nullptr;
};

/** Makes AudioOutput::shared() open a FakeAudioDevice at `sampleRate` instead of a real device
    and delivers the change messages that opening sends. Call before anything else in the process
    starts the shared output; returns whether the shared output now runs on the fake device. */
bool useFakeSharedOutput (double sampleRate);

} // namespace orvanthe::test
