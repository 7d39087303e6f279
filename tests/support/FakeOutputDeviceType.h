#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace orvanthe::test
{

/** A device type whose output devices open nothing and run no thread: a test renders blocks
    through the device manager itself (FakeOutputDeviceType::Device::render). Which devices exist,
    which one is the default and whether opening fails are the test's to set. */
class FakeOutputDeviceType : public juce::AudioIODeviceType
{
public:
    class Device : public juce::AudioIODevice
    {
    public:
        Device (const juce::String& name, FakeOutputDeviceType& owner);

        /** Runs the device manager's callback for one block, as the device thread would. */
        juce::AudioBuffer<float> render (int numSamples);

        juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
        juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
        int getDefaultBufferSize() override { return 512; }
        juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int) override;
        void close() override { opened = false; }
        bool isOpen() override { return opened; }
        void start (juce::AudioIODeviceCallback* callback) override;
        void stop() override;
        bool isPlaying() override { return running != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return 512; }
        double getCurrentSampleRate() override { return sampleRate; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override { return 0; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

    private:
        FakeOutputDeviceType& owner;
        bool opened = false;
        double sampleRate = 44100.0;
        juce::BigInteger activeOutputs;
        juce::AudioIODeviceCallback* running = nullptr;
    };

    FakeOutputDeviceType();

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : defaultIndex; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override;

    juce::StringArray outputNames { "Speakers", "Headphones" };
    int defaultIndex = 0;
    bool failOpening = false;
    int opens = 0; // devices opened, failed attempts included
};

/** Adds a FakeOutputDeviceType to a device manager that has not yet created the platform's types
    (it then creates none) and returns it; the manager owns it. */
FakeOutputDeviceType& installFakeOutput (juce::AudioDeviceManager& manager);

/** The open device of `manager` as the fake it is, or null. */
FakeOutputDeviceType::Device* openFakeDevice (juce::AudioDeviceManager& manager);

} // namespace orvanthe::test
