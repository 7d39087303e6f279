/*
 * Opens one output device, closes it after a spell without need and opens it again on demand. A
 * first start opens the device and sets the timer going; each tick asks the users whether they
 * need it, and a long enough run of "no" closes it and stops the timer. The next start then goes
 * through wake. Starts, needs and device changes all clear the same unusedSince, so each restarts
 * the count. While the device rests, started stays true, and resting tells this from never having
 * opened.
 */
#include "engine/AudioOutput.h"

#include <algorithm>
#include <utility>

namespace orvanthe
{

namespace
{
// The rest comes within a quarter of a second of its time.
constexpr int restCheckMilliseconds = 250;
} // namespace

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
    unusedSince.reset();

    if (started)
    {
        if (resting)
            wake();

        return deviceManager.getCurrentAudioDevice() != nullptr;
    }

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

    if (started)
        startTimer (restCheckMilliseconds);

    return started;
}

void AudioOutput::shutdown()
{
    if (listening)
    {
        listening = false;
        deviceManager.removeChangeListener (this);
    }

    stopTimer();
    deviceManager.closeAudioDevice();
    started = false;
    resting = false;
}

void AudioOutput::addUser (User& user)
{
    users.push_back (&user);
}

void AudioOutput::removeUser (User& user)
{
    // Drops every entry for this user, so one call undoes repeated adds, and an unknown user
    // changes nothing.
    users.erase (std::remove (users.begin(), users.end(), &user), users.end());
}

void AudioOutput::timerCallback()
{
    restIfUnused (juce::Time::getMillisecondCounterHiRes() / 1000.0);
}

void AudioOutput::restIfUnused (double nowSeconds)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (resting || deviceManager.getCurrentAudioDevice() == nullptr
        || std::any_of (users.begin(), users.end(), [] (const User* user) { return user->needsDevice(); }))
    {
        unusedSince.reset();
        return;
    }

    if (! unusedSince)
        unusedSince = nowSeconds;

    // The count runs from the first check that found no need: noticed at 10.0 s, a check at 11.75
    // s returns here and one at 12.0 s closes the device.
    if (nowSeconds - *unusedSince < restSeconds)
        return;

    stopTimer();
    deviceManager.closeAudioDevice();
    resting = true;
    unusedSince.reset();
}

void AudioOutput::wake()
{
    // A missing default name compares unequal, so it skips the quick restart. The device is still
    // closed then, and the full opening below takes over, as it does after a failed restart.
    if (defaultOutputName() == deviceManager.getAudioDeviceSetup().outputDeviceName)
        deviceManager.restartLastAudioDevice();

    if (deviceManager.getCurrentAudioDevice() == nullptr)
        deviceManager.initialiseWithDefaultDevices (0, 2);

    resting = deviceManager.getCurrentAudioDevice() == nullptr;

    if (! resting)
        startTimer (restCheckMilliseconds);
}

std::optional<juce::String> AudioOutput::defaultOutputName() const
{
    auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr)
        return std::nullopt;

    const auto names = type->getDeviceNames (false);
    const auto index = type->getDefaultDeviceIndex (false);

    // The index can be negative when there is no default, and the list can be empty.
    if (! juce::isPositiveAndBelow (index, names.size()))
        return std::nullopt;

    return names[index];
}

void AudioOutput::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Whatever changed, the count starts afresh: a stream opened just now is never closed.
    unusedSince.reset();

    // A resting device is opened by the next start, which follows the default device then.
    if (std::exchange (skipOwnChange, false) || ! started || resting)
        return;

    const auto name = defaultOutputName();

    if (! name)
        return;

    auto setup = deviceManager.getAudioDeviceSetup();

    if (setup.outputDeviceName == *name && deviceManager.getCurrentAudioDevice() != nullptr)
        return;

    setup.outputDeviceName = *name;
    // Zero lets the device choose its own rate and buffer size, as the old device's values may not
    // suit it.
    setup.sampleRate = 0;
    setup.bufferSize = 0;
    // Applying an equal setup sends no change message. Setting the flag then would swallow the
    // next real change.
    const auto notifies = setup != deviceManager.getAudioDeviceSetup();
    skipOwnChange = deviceManager.setAudioDeviceSetup (setup, true).isNotEmpty() && notifies;
}

} // namespace orvanthe
