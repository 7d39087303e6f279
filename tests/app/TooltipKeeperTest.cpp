/*
 * Runs the tooltip keeper against a real window on the X display. The fixture shows the window and
 * has the keeper watch it; each test then moves the real pointer and runs the message loop until
 * the keeper's tooltip window appears or goes, within the wait's bound.
 */
#include "app/TooltipKeeper.h"
#include "tests/app/XServerTest.h"
#include "tests/support/EngineDriver.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

struct TooltipKeeperTest : test::XServerTest
{
    void SetUp() override
    {
        test::XServerTest::SetUp();
        // The pointer is parked outside, and synced below, before watching starts, so that the
        // keeper does not take a leftover position for an arrival.
        juce::Desktop::setMousePosition (outside);
        window.setBounds (100, 100, 400, 300);
        window.addToDesktop (0);
        window.setVisible (true);
        syncWithServer();
        keeper.watch (window);
    }

    void movePointerTo (juce::Point<int> where)
    {
        juce::Desktop::setMousePosition (where);
        syncWithServer();
    }

    // The window spans x 100 to 500 and y 100 to 400, so this point misses it and the next is its
    // centre.
    const juce::Point<int> outside { 900, 700 };
    const juce::Point<int> inside { 300, 250 };
    juce::Component window;
    int prepared = 0;
    // Declared last, so destroyed first, while the window and the counter its callback raises
    // still exist.
    TooltipKeeper keeper { [this] (juce::TooltipWindow&) { ++prepared; }, 300 };
};

TEST_F (TooltipKeeperTest, TheTooltipWindowLivesWhileThePointerMovesOverAWatchedWindow)
{
    EXPECT_EQ (keeper.tooltipWindow(), nullptr) << "made before the pointer came";

    movePointerTo (inside);
    ASSERT_TRUE (test::dispatchUntil ([&] { return keeper.tooltipWindow() != nullptr; })) << "the pointer's arrival";
    EXPECT_EQ (prepared, 1);

    // At rest, it goes, and the pointer moving elsewhere does not bring it back.
    ASSERT_TRUE (test::dispatchUntil ([&] { return keeper.tooltipWindow() == nullptr; })) << "after the rest";
    movePointerTo (outside);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (keeper.tooltipWindow(), nullptr) << "the pointer outside the watched window";

    movePointerTo (inside + juce::Point<int> (20, 10));
    ASSERT_TRUE (test::dispatchUntil ([&] { return keeper.tooltipWindow() != nullptr; })) << "the pointer's return";
    EXPECT_EQ (prepared, 2);
}

TEST_F (TooltipKeeperTest, AWindowGoneBeforeTheKeeperIsLeftAlone)
{
    {
        juce::Component other;
        other.setBounds (600, 100, 200, 200);
        other.addToDesktop (0);
        other.setVisible (true);
        keeper.watch (other);
        // Watching twice must do no harm; the end of the block then destroys `other` while the
        // keeper lives on.
        keeper.watch (other);
    }
    movePointerTo (inside);
    EXPECT_TRUE (test::dispatchUntil ([&] { return keeper.tooltipWindow() != nullptr; }));
}

} // namespace
} // namespace orvanthe
