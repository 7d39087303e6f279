#include "engine/AudioOutput.h"

#include "tests/support/FakeOutputDeviceType.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

using test::FakeOutputDeviceType;

// Change messages travel through the message loop; this lets them arrive.
void deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

class AudioOutputTest : public ::testing::Test
{
protected:
    AudioOutput output;
    FakeOutputDeviceType& type = test::installFakeOutput (output.deviceManager);
};

TEST_F (AudioOutputTest, StartsOnceWithTwoOutputsAndNoticesAVanishedDevice)
{
    ASSERT_TRUE (output.start());
    auto* device = test::openFakeDevice (output.deviceManager);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "Speakers");
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 0);

    EXPECT_TRUE (output.start());
    EXPECT_EQ (type.opens, 1);

    output.deviceManager.closeAudioDevice();
    EXPECT_FALSE (output.start());
    EXPECT_EQ (type.opens, 1);
}

TEST_F (AudioOutputTest, WithoutADeviceStartFailsQuietlyAndTheNextCallTriesAgain)
{
    type.outputNames.clear();
    EXPECT_FALSE (output.start());
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), nullptr);

    type.outputNames = { "Speakers" };
    type.failOpening = true;
    EXPECT_FALSE (output.start());
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), nullptr);

    type.failOpening = false;
    EXPECT_TRUE (output.start());
}

TEST_F (AudioOutputTest, ChangeMessagesBeforeStartAndAfterShutdownChangeNothing)
{
    type.defaultIndex = 1;
    output.changeListenerCallback (&output.deviceManager);
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (type.opens, 0);

    ASSERT_TRUE (output.start());
    output.shutdown();
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), nullptr);

    type.defaultIndex = 0;
    output.deviceManager.sendChangeMessage();
    deliverMessages();
    output.changeListenerCallback (&output.deviceManager);
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (type.opens, 1);
}

TEST_F (AudioOutputTest, FollowsTheDefaultDeviceButKeepsItWhenAlreadyOpen)
{
    ASSERT_TRUE (output.start());
    auto* device = output.deviceManager.getCurrentAudioDevice();

    output.deviceManager.sendChangeMessage();
    deliverMessages();
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), device);
    EXPECT_EQ (type.opens, 1);

    type.defaultIndex = 1;
    output.deviceManager.sendChangeMessage();
    deliverMessages();
    ASSERT_NE (test::openFakeDevice (output.deviceManager), nullptr);
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice()->getName(), "Headphones");
    EXPECT_EQ (type.opens, 2);
}

TEST_F (AudioOutputTest, AFailedReopenIsNotRetriedByItsOwnChangeMessage)
{
    ASSERT_TRUE (output.start());
    output.deviceManager.closeAudioDevice();
    type.failOpening = true;

    output.deviceManager.sendChangeMessage();
    deliverMessages();
    EXPECT_EQ (type.opens, 2);
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), nullptr);

    // The next change from outside tries again.
    type.failOpening = false;
    output.deviceManager.sendChangeMessage();
    deliverMessages();
    EXPECT_NE (output.deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (type.opens, 3);
}

} // namespace
} // namespace orvanthe
