#include "engine/AudioOutput.h"

#include <utility>

namespace orvanthe
{

AudioOutput::~AudioOutput()
{
    shutdown();
}

AudioOutput& AudioOutput::shared()
{
    static AudioOutput instance;
    return instance;
}

bool AudioOutput::ensureStarted()
{
    return shared().start();
}

bool AudioOutput::start()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (started)
        return deviceManager.getCurrentAudioDevice() != nullptr;

    if (deviceManager.initialiseWithDefaultDevices (0, 2).isNotEmpty())
    {
        started = false;
        return false;
    }

    started = deviceManager.getCurrentAudioDevice() != nullptr;

    if (started && ! listening)
    {
        listening = true;
        deviceManager.addChangeListener (this);
    }

    return started;
}

void AudioOutput::shutdown()
{
    if (listening)
    {
        listening = false;
        deviceManager.removeChangeListener (this);
    }

    deviceManager.closeAudioDevice();
    started = false;
}

void AudioOutput::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (std::exchange (skipOwnChange, false) || ! started)
        return;

    auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr)
        return;

    const auto names = type->getDeviceNames (false);
    const auto index = type->getDefaultDeviceIndex (false);

    if (! juce::isPositiveAndBelow (index, names.size()))
        return;

    auto setup = deviceManager.getAudioDeviceSetup();

    if (setup.outputDeviceName == names[index] && deviceManager.getCurrentAudioDevice() != nullptr)
        return;

    setup.outputDeviceName = names[index];
    setup.sampleRate = 0;
    setup.bufferSize = 0;
    const auto notifies = setup != deviceManager.getAudioDeviceSetup();
    skipOwnChange = deviceManager.setAudioDeviceSetup (setup, true).isNotEmpty() && notifies;
}

} // namespace orvanthe
