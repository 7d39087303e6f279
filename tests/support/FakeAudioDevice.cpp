#include "FakeAudioDevice.h"

#include "engine/AudioOutput.h"

#include <utility>

namespace orvanthe::test
{

FakeAudioDevice::FakeAudioDevice (double sampleRate, int blockSize)
    : juce::AudioIODevice ("Fake Output", "Fake"), rate (sampleRate), block (blockSize)
{
}

juce::String FakeAudioDevice::open (const juce::BigInteger&, const juce::BigInteger&, double, int)
{
    // The requested channels, rate and block size are ignored: the device stays at the values it
    // was built with.
    opened = true;
    return {};
}

void FakeAudioDevice::start (juce::AudioIODeviceCallback* callback)
{
    running = callback;

    if (callback != nullptr)
        callback->audioDeviceAboutToStart (this);
}

void FakeAudioDevice::stop()
{
    // The callback is taken out before it is told, so a repeated stop notifies nobody and
    // isPlaying is already false inside audioDeviceStopped.
    if (auto* callback = std::exchange (running, nullptr))
        callback->audioDeviceStopped();
}

namespace
{
class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeDeviceType (double sampleRate) : juce::AudioIODeviceType ("Fake"), rate (sampleRate) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray ("Fake Output");
    }
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && ! asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        if (outputName != "Fake Output" && outputName.isNotEmpty())
            return nullptr;

        return std::make_unique<FakeAudioDevice> (rate).release(); // the device manager owns it
    }

private:
    double rate;
};
} // namespace

bool useFakeSharedOutput (double sampleRate)
{
    auto& manager = AudioOutput::shared().deviceManager;
    // Lives as long as the process: a second call adds no second type, and the type keeps the
    // first call's rate.
    static bool added = false;

    // With a type already known, the device manager creates none of the platform's own.
    if (! std::exchange (added, true))
        manager.addAudioDeviceType (std::make_unique<FakeDeviceType> (sampleRate));

    if (! AudioOutput::ensureStarted())
        return false;

    // Change messages arrive asynchronously, so this must run on the message thread, which
    // dispatches them for 20 ms.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    auto* device = manager.getCurrentAudioDevice();
    return device != nullptr && device->getTypeName() == "Fake";
}

} // namespace orvanthe::test
