/*
 * Renders the time readout and the loop chip off screen and judges them by their pixels. The zero
 * times are compared with an image painted by hand, so fonts, colours and text boxes must agree
 * exactly, while the chip is checked only for whether certain areas hold paint. The fixture gives
 * each test a fresh harness and model; the chip tests set the loop ends directly on that model and
 * then take a snapshot.
 */
#include "tests/player/PlayerHarness.h"
#include "tests/support/GuiTesting.h"
#include "views/LoopTimecodeChip.h"
#include "views/TimeReadout.h"

#include "look/AppFonts.h"
#include "look/Theme.h"

#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

// Only the area of `x` is walked, so the images must share one size for true to mean equal.
bool sameImage (const juce::Image& x, const juce::Image& y)
{
    for (int py = 0; py < x.getHeight(); ++py)
        for (int px = 0; px < x.getWidth(); ++px)
            if (x.getPixelAt (px, py) != y.getPixelAt (px, py))
                return false;
    return true;
}

bool emptyArea (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

struct ReadoutFixture : public ::testing::Test
{
    const bool display = ensureDisplay(); // before anything opens one, so none is borrowed
    PlayerHarness harness;
    PlayerModel& model = harness.makeModel();
};

TEST_F (ReadoutFixture, WithoutATrackTheReadoutShowsZeroTimes)
{
    TimeReadout readout (model);
    readout.setSize (104, 13);

    juce::Image expected (juce::Image::ARGB, 104, 13, true);
    {
        // The inner scope ends the graphics context before the image is read.
        juce::Graphics g (expected);
        g.setColour (Theme::ink());
        g.setFont (AppFonts::font (10, AppFonts::Weight::Bold));
        g.drawText ("0:00.0", 0, 0, 52, 13, juce::Justification::centredRight, false);
        g.setColour (Theme::inkMuted());
        g.setFont (AppFonts::font (10, AppFonts::Weight::Regular));
        // The boxes fill the width: 52 px, a gap of 5, then 47 make 104.
        g.drawText ("/ 0:00", 57, 0, 47, 13, juce::Justification::centredLeft, false);
    }
    EXPECT_TRUE (sameImage (snapshot (readout), expected));
}

TEST_F (ReadoutFixture, TheChipShowsTheShownRangeOnlyWithBothEnds)
{
    EXPECT_TRUE (LoopTimecodeChip::rangeText (1.0, std::nullopt).isEmpty());
    // 65.25 s reads 1:05.2, so the half tenth is not rounded up.
    EXPECT_EQ (
        LoopTimecodeChip::rangeText (1.0, 65.25), juce::String (juce::CharPointer_UTF8 ("0:01.0 \xe2\x86\x92 1:05.2")));

    LoopTimecodeChip chip (model);
    chip.setSize (129, 19);
    EXPECT_TRUE (emptyArea (snapshot (chip), chip.getLocalBounds()));

    model.loopA = 1.0;
    const auto onlyStart = snapshot (chip);
    EXPECT_GT (onlyStart.getPixelAt (60, 0).getAlpha(), 0); // the frame
    EXPECT_TRUE (emptyArea (onlyStart, { 25, 3, 97, 13 })); // no text

    model.loopB = 2.0;
    EXPECT_FALSE (emptyArea (snapshot (chip), { 25, 3, 97, 13 }));
}

TEST_F (ReadoutFixture, AChipUnderFourteenPixelsStaysEmptyInside)
{
    LoopTimecodeChip chip (model);
    model.loopA = 1.0;
    model.loopB = 2.0;
    // At 13 px wide the checked area spans x 2 to 11, leaving 2 px on each side for the frame.
    chip.setSize (13, 19);
    EXPECT_TRUE (emptyArea (snapshot (chip), { 2, 7, 9, 5 })); // inside the frame, below its corners
}

} // namespace
} // namespace orvanthe::test
