/*
 * Gives a device manager named outputs that exist only as strings, and devices that report each
 * attempt to open back to the type that made them. Names, default and failures are read at the
 * time of the call, so a test can change them between calls. A device keeps a reference to its
 * type, which must therefore outlive it.
 */
#include "FakeOutputDeviceType.h"

#include <algorithm>
#include <memory>

namespace orvanthe::test
{

FakeOutputDeviceType::FakeOutputDeviceType()
    : juce::AudioIODeviceType (typeName)
{
}

juce::StringArray FakeOutputDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? juce::StringArray() : outputNames;
}

int FakeOutputDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    return device != nullptr && ! asInput ? outputNames.indexOf (device->getName()) : -1;
}

juce::AudioIODevice* FakeOutputDeviceType::createDevice (const juce::String& outputName, const juce::String&)
{
    if (! outputNames.contains (outputName))
        return nullptr;

    return std::make_unique<Device> (outputName, *this).release(); // the device manager owns it
}

FakeOutputDeviceType::Device::Device (const juce::String& deviceName, FakeOutputDeviceType& ownerType)
    : FakeAudioDevice (44100.0)
    , owner (ownerType)
{
    name = deviceName;
    typeName = ownerType.getTypeName();
}

juce::String FakeOutputDeviceType::Device::open (
    const juce::BigInteger& inputs, const juce::BigInteger& outputs, double sampleRate, int bufferSize)
{
    ++owner.opens;
    const bool refused = owner.failOpening || owner.failNextOpens > 0;
    // Lowered on success and failure alike but never below 0: a value of 1 refuses this open and
    // lets the next through, unless `failOpening` is set.
    owner.failNextOpens = std::max (0, owner.failNextOpens - 1);

    if (refused)
        return "The fake device refuses to open.";

    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    return FakeAudioDevice::open (inputs, outputs, sampleRate, bufferSize);
}

} // namespace orvanthe::test
