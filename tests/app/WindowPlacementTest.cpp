/*
 * Pins down how a saved window state is read, fitted to the displays and written back.
 * parseWindowPlacement turns text into an optional placement: bounds, a full-screen flag and
 * perhaps a frame. fitToDisplays adjusts its bounds to a minimum size and a list of display areas,
 * and toStateString makes text of a placement again. The table tests trace each row's text, so a
 * failure names its row.
 */
#include "app/WindowPlacement.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>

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
    // The four numbers are x, y, width and height. A first word starting with fs in any case means
    // full screen, and letters after digits are dropped, so 900x reads as 900. A width or height
    // that is not above zero refuses the whole text. Cut to 32 bits, 4294968296 and -4294966296
    // would both become 1000, a believable width; held at the ends of an int, the first gives
    // INT_MAX and the second is refused.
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
        { "fs -47 -47 2147483647 2147483647", true, true, { -47, -47, INT_MAX, INT_MAX } },
        // Beyond an int: held at its end, never wrapped round.
        { "99999999999 -99999999999 4294968296 99999999999999999999999", true, false,
            { INT_MAX, INT_MIN, INT_MAX, INT_MAX } },
        { "10 20 -4294966296 760", false, false, {} },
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
    // The order is top, left, bottom, right, so 37 is the height above the content.
    EXPECT_EQ (*withFrame->frame, juce::BorderSize<int> (37, 1, 2, 3));

    // A state string from the window itself reads back whole.
    const auto written = parseWindowPlacement (juce::Rectangle<int> (5, 6, 900, 700).toString() + " frame 28 0 0 0");
    ASSERT_TRUE (written.has_value());
    EXPECT_EQ (written->bounds, juce::Rectangle<int> (5, 6, 900, 700));
    EXPECT_EQ (written->frame->getTop(), 28);

    // Too few numbers, too many, or a capital F lose the frame only; the bounds before it still
    // count.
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

TEST (WindowPlacement, FitsTheDisplaysTable)
{
    using R = juce::Rectangle<int>;
    // A laptop's screen less its panel, and a larger one to its right.
    const juce::Array<R> displays { R { 0, 0, 1280, 776 }, R { 1280, 0, 1920, 1080 } };
    const juce::Point<int> minimum { 850, 540 };
    struct Row
    {
        const char* text;
        R bounds;
    };
    // The bounds leave out the frame, which takes its share of the display: 1280 - 1 - 3 = 1276
    // wide and 776 - 37 - 2 = 737 high. At x -860 a 900 wide window still shows 40 pixels and
    // stays; at -880 it shows 20 and moves to 0. At y 760 only 16 rows are left, so it rises to
    // 776 - 600 = 176. At 20000 it overlaps nothing and goes to the last display's far corner,
    // 3200 - 900 = 2300 and 1080 - 600 = 480.
    const Row rows[] = {
        { "112 64 1180 760", { 112, 64, 1180, 760 } },
        { "fs 0 0 2147483647 2147483647", { 0, 0, 1280, 776 } },
        { "10 20 300 200", { 10, 20, 850, 540 } },
        // The title bar on the second display, or showing 40 pixels of the first.
        { "1300 100 3000 3000", { 1300, 100, 1920, 1080 } },
        { "1270 100 900 600", { 1270, 100, 900, 600 } },
        { "-860 100 900 600", { -860, 100, 900, 600 } },
        { "100 744 900 600", { 100, 744, 900, 600 } },
        { "100 40 2000 2000 frame 37 1 2 3", { 100, 40, 1276, 737 } },
        // A title bar out of reach: onto the display the window overlaps most, else the last.
        { "fs -47 -47 2147483647 2147483647", { 1280, 0, 1920, 1080 } },
        { "-880 100 900 600", { 0, 100, 900, 600 } },
        { "100 760 900 600", { 100, 176, 900, 600 } },
        { "100 10 900 600 frame 37 1 2 3", { 100, 37, 900, 600 } },
        { "20000 20000 900 600", { 2300, 480, 900, 600 } },
        // Sums that would wrap round in an int and land on a screen.
        { "2147483600 20 5000 5000", { 1280, 0, 1920, 1080 } },
        { "-2147483648 -2147483648 2147483647 2147483647", { 1280, 0, 1920, 1080 } },
        { "-2147483000 100 2147483647 600", { 0, 100, 1280, 600 } },
        { "100 2147483600 900 600 frame 200 0 0 0", { 1280, 480, 900, 600 } },
    };
    // The row at x -2147483000 ends at 647, on the first display, and so comes back there; the one
    // at -2147483648 ends at -1, overlaps neither display and falls to the last.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        const auto placement = parseWindowPlacement (row.text);
        ASSERT_TRUE (placement.has_value());
        const auto fitted = fitToDisplays (*placement, minimum, displays);
        ASSERT_TRUE (fitted.has_value());
        EXPECT_EQ (fitted->bounds, row.bounds);
        EXPECT_EQ (fitted->fullScreen, placement->fullScreen);
        EXPECT_EQ (fitted->frame, placement->frame);
    }

    // A frame no window manager draws is left out; the bounds stay.
    const auto wide
        = fitToDisplays (*parseWindowPlacement ("100 40 900 600 frame 2147483647 0 0 0"), minimum, displays);
    ASSERT_TRUE (wide.has_value());
    EXPECT_EQ (wide->bounds, R (100, 40, 900, 600));
    EXPECT_FALSE (wide->frame.has_value());
    // With no displays there is nothing to fit to, and no placement comes back.
    EXPECT_FALSE (fitToDisplays (*parseWindowPlacement ("0 0 900 600"), minimum, {}).has_value());
}

TEST (WindowPlacement, ReadsOnlyTheStartOfAHugeFile)
{
    test::TempFolder temp;
    const auto file = temp / "window-state.txt";
    // The placement, blanks to the limit, then a frame suffix that only a whole read would find.
    auto text = juce::String ("30 40 900 600").paddedRight (' ', maxWindowStateBytes) + " frame 1 2 3 4";
    ASSERT_TRUE (file.replaceWithText (text));
    // 200 MB, sparse: the rest reads as NULs without taking the disk.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 200 << 20), 0);

    // The frame suffix starts right at the limit, so a reader that stops there finds only the four
    // numbers and blanks.
    const auto read = readWindowStateText (file);
    // The text is plain ASCII up to there, so its length in characters equals the bytes read.
    EXPECT_EQ (read.length(), maxWindowStateBytes);
    const auto placement = parseWindowPlacement (read);
    ASSERT_TRUE (placement.has_value());
    EXPECT_EQ (placement->bounds, juce::Rectangle<int> (30, 40, 900, 600));
    EXPECT_FALSE (placement->frame.has_value());
    EXPECT_EQ (readWindowStateText (temp / "missing.txt"), "");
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
    // What is written is the tidy form: FSx becomes fs, the px and the plus sign go, and the
    // incomplete frame is dropped.
    EXPECT_EQ (toStateString (*parseWindowPlacement ("FSx 10 20 1180px +760 frame 1")), "fs 10 20 1180 760");
}

} // namespace
} // namespace orvanthe
