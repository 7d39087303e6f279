/*
 * Raises a real SIGTERM in the test process and checks that the callback runs once, on the message
 * thread, and that the default action is back once the TerminationSignal is destroyed.
 */
#include "app/TerminationSignal.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <csignal>

namespace orvanthe
{
namespace
{

TEST (TerminationSignal, SigtermBecomesACallOnTheMessageThread)
{
    int calls = 0;
    bool onMessageThread = false;
    {
        TerminationSignal signal (
            [&]
            {
                ++calls;
                onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            });
        ASSERT_EQ (::raise (SIGTERM), 0);
        // Pumps the loop for at most about ten seconds (1000 × 10 ms), stopping after the first
        // call.
        for (int i = 0; i < 1000 && calls == 0; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (onMessageThread);

    // With a null new action, sigaction only reads the current one.
    struct sigaction current
    {
    };
    ::sigaction (SIGTERM, nullptr, &current);
    EXPECT_EQ (current.sa_handler, SIG_DFL);
}

} // namespace
} // namespace orvanthe
