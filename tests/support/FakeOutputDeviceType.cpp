/*
 * Offers a device manager named outputs that make no sound by themselves. The type holds the
 * settings a test changes, and each Device refers back to it, so open can refuse on request and
 * count the attempt there. Once the manager has called start, render passes a block through the
 * stored callback on the calling thread.
 */
#include "FakeOutputDeviceType.h"

#include <memory>
#include <utility>

namespace orvanthe::test
{

FakeOutputDeviceType::Device::Device (const juce::String& name, FakeOutputDeviceType& ownerType)
    : juce::AudioIODevice (name, ownerType.getTypeName()), owner (ownerType)
{
}

juce::String FakeOutputDeviceType::Device::open (const juce::BigInteger&, const juce::BigInteger& outputs,
                                                 double rate, int)
{
    // Counted before the refusal below, so failed attempts show up too.
    ++owner.opens;

    if (owner.failOpening)
        return "The fake device refuses to open.";

    opened = true;
    // A rate of 0 or less means no preference and becomes 44100; 48000, for example, is kept.
    sampleRate = rate > 0 ? rate : 44100.0;
    activeOutputs = outputs;
    return {};
}

void FakeOutputDeviceType::Device::start (juce::AudioIODeviceCallback* callback)
{
    running = callback;

    if (callback != nullptr)
        callback->audioDeviceAboutToStart (this);
}

void FakeOutputDeviceType::Device::stop()
{
    if (auto* callback = std::exchange (running, nullptr))
        callback->audioDeviceStopped();
}

juce::AudioBuffer<float> FakeOutputDeviceType::Device::render (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    // Cleared first, so the result is silence when no callback is running.
    buffer.clear();

    if (running != nullptr)
        running->audioDeviceIOCallbackWithContext (nullptr, 0, buffer.getArrayOfWritePointers(), 2, numSamples, {});

    return buffer;
}

FakeOutputDeviceType::FakeOutputDeviceType() : juce::AudioIODeviceType ("Fake Outputs") {}

juce::StringArray FakeOutputDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? juce::StringArray() : outputNames;
}

int FakeOutputDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    // Looked up by name, so a device whose name a test has since removed from outputNames gives
    // -1.
    return device != nullptr && ! asInput ? outputNames.indexOf (device->getName()) : -1;
}

juce::AudioIODevice* FakeOutputDeviceType::createDevice (const juce::String& outputName, const juce::String&)
{
    if (! outputNames.contains (outputName))
        return nullptr;

    return std::make_unique<Device> (outputName, *this).release(); // the device manager owns it
}

FakeOutputDeviceType& installFakeOutput (juce::AudioDeviceManager& manager)
{
    auto type = std::make_unique<FakeOutputDeviceType>();
    // Taken before the move; the object itself stays where it is, so the reference holds while the
    // manager keeps the type.
    auto& added = *type;
    manager.addAudioDeviceType (std::move (type));
    return added;
}

FakeOutputDeviceType::Device* openFakeDevice (juce::AudioDeviceManager& manager)
{
    return dynamic_cast<FakeOutputDeviceType::Device*> (manager.getCurrentAudioDevice());
}

} // namespace orvanthe::test
