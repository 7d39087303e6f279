#pragma once

#include "tests/support/FakeAudioDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace orvanthe::test
{

/** A device type with named output devices that open at 44.1 or 48 kHz and run no thread: the
    test drives the callbacks itself. Which devices exist, which one is the default and which opens
    fail are the test's to set. */
class FakeOutputDeviceType : public juce::AudioIODeviceType
{
public:
    class Device;

    FakeOutputDeviceType();

    void scanForDevices() override { }
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : defaultIndex; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override;

    static constexpr auto typeName = "Fake Outputs";

    juce::StringArray outputNames { "Speakers", "Headphones" };
    int defaultIndex = 0;
    bool failOpening = false;
    int failNextOpens = 0; // opens still to fail once each, beside `failOpening`
    int opens = 0; // devices opened, failed attempts included
};

// The tests' fake device under another name, offering two rates.
class FakeOutputDeviceType::Device : public FakeAudioDevice
{
public:
    Device (const juce::String& deviceName, FakeOutputDeviceType& ownerType);

    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::String open (
        const juce::BigInteger& inputs, const juce::BigInteger& outputs, double sampleRate, int bufferSize) override;
    double getCurrentSampleRate() override { return rate; }

private:
    FakeOutputDeviceType& owner;
    double rate = 44100.0;
};

} // namespace orvanthe::test
