#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

TEST (WindowPlacement, ParsesTheFileTable)
{
    using R = juce::Rectangle<int>;
    struct Row
    {
        const char* text;
        bool restores;
        bool fullScreen;
        R bounds;
    };
    const Row rows[] = {
        { "", false, false, {} },
        { "   \n\t ", false, false, {} },
        { "112 64 1180 760", true, false, { 112, 64, 1180, 760 } },
        { "fs 10 20 1180 760", true, true, { 10, 20, 1180, 760 } },
        { "FS 10 20 1180 760", true, true, { 10, 20, 1180, 760 } },
        { "Fs 10 20 1180 760", true, true, { 10, 20, 1180, 760 } },
        { "fsx 10 20 1180 760", true, true, { 10, 20, 1180, 760 } },
        { "FS", false, false, {} },
        { "fs 10 20 1180", false, false, {} },
        { "10 20 1180", false, false, {} },
        { "10 20 0 760", false, false, {} },
        { "10 20 1180 -5", false, false, {} },
        { "10 20 abc 760", false, false, {} },
        { "10 20 1180 760 99", true, false, { 10, 20, 1180, 760 } },
        { "\n 10\t\t20 \r\n1180   \t760\n\n", true, false, { 10, 20, 1180, 760 } },
        { "-30 -40 900x 600", true, false, { -30, -40, 900, 600 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        const auto placement = parseWindowPlacement (row.text);
        ASSERT_EQ (placement.has_value(), row.restores);
        if (! placement)
            continue;
        EXPECT_EQ (placement->fullScreen, row.fullScreen);
        EXPECT_EQ (placement->bounds, row.bounds);
        EXPECT_FALSE (placement->frame.has_value());
    }
}

TEST (WindowPlacement, KeepsJucesFrameSuffixOnlyWhenComplete)
{
    const auto withFrame = parseWindowPlacement ("fs 10 20 1180 760 frame 37 1 2 3");
    ASSERT_TRUE (withFrame.has_value());
    EXPECT_TRUE (withFrame->fullScreen);
    ASSERT_TRUE (withFrame->frame.has_value());
    EXPECT_EQ (*withFrame->frame, juce::BorderSize<int> (37, 1, 2, 3));

    // A state string from the window itself reads back whole.
    const auto written = parseWindowPlacement (juce::Rectangle<int> (5, 6, 900, 700).toString() + " frame 28 0 0 0");
    ASSERT_TRUE (written.has_value());
    EXPECT_EQ (written->bounds, juce::Rectangle<int> (5, 6, 900, 700));
    EXPECT_EQ (written->frame->getTop(), 28);

    for (const char* text :
        { "10 20 1180 760 frame 37 1 2", "10 20 1180 760 frame 37 1 2 3 4", "10 20 1180 760 Frame 1 2 3 4" })
    {
        SCOPED_TRACE (text);
        const auto placement = parseWindowPlacement (text);
        ASSERT_TRUE (placement.has_value());
        EXPECT_EQ (placement->bounds, juce::Rectangle<int> (10, 20, 1180, 760));
        EXPECT_FALSE (placement->frame.has_value());
    }
}

TEST (WindowPlacement, StateStringsRoundTrip)
{
    for (const char* text : { "112 64 1180 760", "fs 10 20 1180 760", "-30 40 900 600 frame 37 1 2 3" })
    {
        SCOPED_TRACE (text);
        const auto placement = parseWindowPlacement (text);
        ASSERT_TRUE (placement.has_value());
        EXPECT_EQ (toStateString (*placement), text);
    }
    EXPECT_EQ (toStateString (*parseWindowPlacement ("FSx 10 20 1180px +760 frame 1")), "fs 10 20 1180 760");
}

} // namespace
} // namespace orvanthe
