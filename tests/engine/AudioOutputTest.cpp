#include "engine/AudioOutput.h"

#include <gtest/gtest.h>

#include <memory>

namespace orvanthe
{
namespace
{

// A device type with named output devices that open nothing and run no thread; which devices
// exist, which one is the default and whether opening fails are the test's to set.
class FakeOutputDeviceType : public juce::AudioIODeviceType
{
public:
    class Device : public juce::AudioIODevice
    {
    public:
        Device (const juce::String& name, FakeOutputDeviceType& ownerType)
            : juce::AudioIODevice (name, ownerType.getTypeName())
            , owner (ownerType)
        {
        }

        juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
        juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
        int getDefaultBufferSize() override { return 512; }

        juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
        {
            ++owner.opens;

            if (owner.failOpening)
                return "The fake device refuses to open.";

            opened = true;
            activeOutputs = outputs;
            return {};
        }

        void close() override { opened = false; }
        bool isOpen() override { return opened; }
        void start (juce::AudioIODeviceCallback*) override { }
        void stop() override { }
        bool isPlaying() override { return opened; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return 512; }
        double getCurrentSampleRate() override { return 44100.0; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override { return 0; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

    private:
        FakeOutputDeviceType& owner;
        bool opened = false;
        juce::BigInteger activeOutputs;
    };

    FakeOutputDeviceType()
        : juce::AudioIODeviceType ("Fake Outputs")
    {
    }

    void scanForDevices() override { }
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : outputNames;
    }
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : defaultIndex; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && ! asInput ? outputNames.indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        if (! outputNames.contains (outputName))
            return nullptr;

        return std::make_unique<Device> (outputName, *this).release(); // the device manager owns it
    }

    juce::StringArray outputNames { "Speakers", "Headphones" };
    int defaultIndex = 0;
    bool failOpening = false;
    int opens = 0; // devices opened, failed attempts included
};

// Change messages travel through the message loop; this lets them arrive.
void deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

// Each test has an output of its own whose device manager knows only the fake type (a manager
// that already has a type creates none of the platform's), so no real device is ever opened.
class AudioOutputTest : public ::testing::Test
{
protected:
    AudioOutputTest()
    {
        auto added = std::make_unique<FakeOutputDeviceType>();
        type = added.get();
        output.deviceManager.addAudioDeviceType (std::move (added));
    }

    FakeOutputDeviceType::Device* openDevice()
    {
        return dynamic_cast<FakeOutputDeviceType::Device*> (output.deviceManager.getCurrentAudioDevice());
    }

    AudioOutput output;
    FakeOutputDeviceType* type = nullptr; // owned by the device manager
};

TEST_F (AudioOutputTest, StartsOnceWithTwoOutputsAndNoticesAVanishedDevice)
{
    ASSERT_TRUE (output.start());
    auto* device = openDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "Speakers");
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 0);

    EXPECT_TRUE (output.start());
    EXPECT_EQ (type->opens, 1);

    output.deviceManager.closeAudioDevice();
    EXPECT_FALSE (output.start());
    EXPECT_EQ (type->opens, 1);
}

TEST_F (AudioOutputTest, WithoutADeviceStartFailsQuietlyAndTheNextCallTriesAgain)
{
    type->outputNames.clear();
    EXPECT_FALSE (output.start());
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), nullptr);

    type->outputNames = { "Speakers" };
    type->failOpening = true;
    EXPECT_FALSE (output.start());
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), nullptr);

    type->failOpening = false;
    EXPECT_TRUE (output.start());
}

TEST_F (AudioOutputTest, ChangeMessagesBeforeStartAndAfterShutdownChangeNothing)
{
    type->defaultIndex = 1;
    output.changeListenerCallback (&output.deviceManager);
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (type->opens, 0);

    ASSERT_TRUE (output.start());
    output.shutdown();
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), nullptr);

    type->defaultIndex = 0;
    output.deviceManager.sendChangeMessage();
    deliverMessages();
    output.changeListenerCallback (&output.deviceManager);
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (type->opens, 1);
}

TEST_F (AudioOutputTest, FollowsTheDefaultDeviceButKeepsItWhenAlreadyOpen)
{
    ASSERT_TRUE (output.start());
    auto* device = output.deviceManager.getCurrentAudioDevice();

    output.deviceManager.sendChangeMessage();
    deliverMessages();
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), device);
    EXPECT_EQ (type->opens, 1);

    type->defaultIndex = 1;
    output.deviceManager.sendChangeMessage();
    deliverMessages();
    ASSERT_NE (openDevice(), nullptr);
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice()->getName(), "Headphones");
    EXPECT_EQ (type->opens, 2);
}

TEST_F (AudioOutputTest, AFailedReopenIsNotRetriedByItsOwnChangeMessage)
{
    ASSERT_TRUE (output.start());
    output.deviceManager.closeAudioDevice();
    type->failOpening = true;

    output.deviceManager.sendChangeMessage();
    deliverMessages();
    EXPECT_EQ (type->opens, 2);
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), nullptr);

    // The next change from outside tries again.
    type->failOpening = false;
    output.deviceManager.sendChangeMessage();
    deliverMessages();
    EXPECT_NE (output.deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (type->opens, 3);
}

} // namespace
} // namespace orvanthe
