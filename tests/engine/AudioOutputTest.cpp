/*
 * Checks when AudioOutput opens, follows, rests and reopens its device, with a fake device type in
 * place of real hardware. A test sets the fake's names, default index and failure switches, calls
 * the output, then reads back the current device and the fake's running count of open attempts.
 * That count reveals an extra or missing open even where the device left at the end looks right.
 * Change messages are asynchronous, so a test that posts one runs the message loop before it
 * looks. Resting takes the time as an argument, so a test can step through it without waiting.
 */
#include "engine/AudioOutput.h"
#include "tests/engine/FakeOutputDeviceType.h"
#include "tests/engine/RestNow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace orvanthe
{
namespace
{

using test::FakeOutputDeviceType;
using test::restNow;

// Change messages travel through the message loop; this lets them arrive.
void deliverMessages()
{
    // sendChangeMessage() only posts, so a check made without running the loop would see the state
    // from before the callback. The 50 ms also give an unwanted reopen time to show in the tests
    // that expect nothing to happen.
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
        // Taken before the move, which leaves `added` empty.
        type = added.get();
        output.deviceManager.addAudioDeviceType (std::move (added));
    }

    // Null when nothing is open, so tests assert on the result before they use it.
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

    // Closing behind the output's back stands for a device that vanished. start() must report
    // this, not answer from the memory of its earlier success, and must not open another device
    // itself.
    output.deviceManager.closeAudioDevice();
    EXPECT_FALSE (output.start());
    EXPECT_EQ (type->opens, 1);
}

// Covers two ways to fail: no device listed, and a listed one that refuses. Neither may count as
// started, or the last call would not open the device that has become available.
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
    // Called directly, so the callback is exercised whether or not the output is registered as a
    // listener yet.
    output.changeListenerCallback (&output.deviceManager);
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (type->opens, 0);

    ASSERT_TRUE (output.start());
    output.shutdown();
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), nullptr);

    // The default moves back, which a started output would follow. Both routes are tried, the
    // posted message and the direct call, and the count stays at the one open from start().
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

    // A change with the default still the same must keep the very same device object, as reopening
    // would interrupt the sound.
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

// An attempt to open can itself cause a change message. If that led to another attempt, a failing
// device would be tried in a loop. The count therefore goes from 1 to exactly 2 for the outside
// change, and to 3 for the next one.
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

struct FakeUser : public AudioOutput::User
{
    bool needsDevice() const override { return needed; }
    bool needed = false;
};

TEST_F (AudioOutputTest, RestsOnlyAfterTheRestTimeUnusedAndWakesTheDeviceAsItWas)
{
    FakeUser user;
    output.addUser (user);
    ASSERT_TRUE (output.start());
    auto setup = output.deviceManager.getAudioDeviceSetup();
    setup.sampleRate = 48000.0; // not what a first start picks
    // This may open the device again, which is why the wake below is measured against a count
    // taken while resting.
    ASSERT_TRUE (output.deviceManager.setAudioDeviceSetup (setup, true).isEmpty());
    constexpr double rest = AudioOutput::restSeconds;

    // Needed throughout, however long: open.
    user.needed = true;
    output.restIfUnused (0.0);
    output.restIfUnused (10.0 * rest);
    EXPECT_NE (openDevice(), nullptr);

    // A need in between starts the count again, and so does a start.
    user.needed = false;
    // With a rest time of 60, the count starts at 100 and is cleared by the need at 159.5, so the
    // call at 160 does not rest. start() clears it again: the call at 220 only begins a new count,
    // and 279.5 is half a second short of its end.
    output.restIfUnused (100.0);
    output.restIfUnused (100.0 + rest - 1.0);
    user.needed = true;
    output.restIfUnused (100.0 + rest - 0.5);
    user.needed = false;
    output.restIfUnused (100.0 + rest);
    EXPECT_TRUE (output.start());
    output.restIfUnused (100.0 + 2.0 * rest);
    output.restIfUnused (100.0 + 3.0 * rest - 0.5);
    EXPECT_NE (openDevice(), nullptr);
    EXPECT_FALSE (output.isResting());

    // Exactly the rest time after the count began is enough.
    output.restIfUnused (100.0 + 3.0 * rest);
    EXPECT_TRUE (output.isResting());
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), nullptr);
    const auto opens = type->opens;

    EXPECT_TRUE (output.start());
    EXPECT_FALSE (output.isResting());
    ASSERT_NE (openDevice(), nullptr);
    EXPECT_EQ (openDevice()->getName(), "Speakers");
    EXPECT_EQ (openDevice()->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (type->opens, opens + 1);
    // The user is a local and dies before the fixture's output, so it is taken off first.
    output.removeUser (user);
}

TEST_F (AudioOutputTest, ADeviceOpenedAgainByAChangeRestsOnlyAfterTheWholeRestTime)
{
    ASSERT_TRUE (output.start());
    constexpr double rest = AudioOutput::restSeconds;
    output.restIfUnused (0.0);
    // The count is one second short of resting when the default changes. If the reopen did not
    // clear it, the next call, at `rest`, would close the new device.
    output.restIfUnused (rest - 1.0);

    type->defaultIndex = 1;
    output.deviceManager.sendChangeMessage();
    deliverMessages();
    ASSERT_NE (openDevice(), nullptr);
    ASSERT_EQ (openDevice()->getName(), "Headphones");

    output.restIfUnused (rest);
    EXPECT_FALSE (output.isResting()) << "a stream opened just now is not closed";
    output.restIfUnused (2.0 * rest);
    EXPECT_TRUE (output.isResting());
}

TEST_F (AudioOutputTest, RestingItFollowsNoChangeAndTheNextStartOpensTheNewDefaultAtOnce)
{
    ASSERT_TRUE (output.start());
    restNow (output);
    ASSERT_TRUE (output.isResting());
    // Lets messages from the opening and closing arrive first, so that they cannot blur the count
    // taken next.
    deliverMessages();
    const auto opens = type->opens;

    type->defaultIndex = 1;
    output.deviceManager.sendChangeMessage();
    deliverMessages();
    EXPECT_EQ (output.deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (type->opens, opens);

    EXPECT_TRUE (output.start());
    ASSERT_NE (openDevice(), nullptr);
    EXPECT_EQ (openDevice()->getName(), "Headphones");
    // The start may have posted a change of its own, which must not open the device a second time.
    deliverMessages();
    EXPECT_EQ (type->opens, opens + 1);
}

// Waking has two steps, and the table gives the opens each outcome costs. With one failure the
// remembered setup is refused and the full open succeeds, so 2 opens. With all failing there are
// also 2, and the output stays resting instead of losing that state.
TEST_F (AudioOutputTest, AWakeTriesTheDeviceThatRestedThenAFullOpenThenRestsOn)
{
    struct Case
    {
        const char* what;
        int failures; // opens that fail; -1: all
        bool opened;
        int opens;
    };

    for (const auto& c : { Case { "the device as it was", 0, true, 1 },
             Case { "a full open after that failed", 1, true, 2 }, Case { "nothing", -1, false, 2 } })
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (output.start());
        restNow (output);
        ASSERT_TRUE (output.isResting());
        const auto opens = type->opens;
        // A negative count sets the lasting switch, while a positive one uses the countdown that
        // the fake lowers at each attempt.
        type->failOpening = c.failures < 0;
        type->failNextOpens = std::max (0, c.failures);

        EXPECT_EQ (output.start(), c.opened);
        EXPECT_EQ (output.isResting(), ! c.opened);
        EXPECT_EQ (type->opens, opens + c.opens);

        // The next start tries again.
        type->failOpening = false;
        EXPECT_TRUE (output.start());
        EXPECT_FALSE (output.isResting());
        EXPECT_NE (openDevice(), nullptr);
    }
}

} // namespace
} // namespace orvanthe
