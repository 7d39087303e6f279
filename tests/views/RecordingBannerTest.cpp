/*
 * Checks the recording banner's button layout, its painted hint and the static functions behind
 * its title and pulse. The layout and hint tests need the fixture's display, harness and model,
 * built in that order before the banner. The text and pulse tests call static functions with plain
 * numbers and so do without a fixture.
 */
#include "views/RecordingBanner.h"
#include "tests/player/PlayerHarness.h"
#include "tests/support/GuiTesting.h"

#include "look/Theme.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

struct BannerFixture : public ::testing::Test
{
    const bool display = ensureDisplay(); // before anything opens one, so none is borrowed
    PlayerHarness harness;
    PlayerModel& model = harness.makeModel();
    RecordingBanner banner { model };
};

TEST_F (BannerFixture, TheButtonsSitCentredAsAPairAtTheirPreferredWidths)
{
    banner.setSize (320, 86);
    const auto& stop = banner.stopButton;
    const auto& cancel = banner.cancelButton;
    EXPECT_TRUE (stop.toggled);
    EXPECT_FALSE (cancel.toggled);
    EXPECT_EQ (stop.getWidth(), stop.preferredWidth());
    EXPECT_EQ (cancel.getWidth(), cancel.preferredWidth());
    EXPECT_EQ (cancel.getX(), stop.getRight() + 8);
    // The space left of the pair must equal the space right of it, both measured inside 16 px
    // margins; 1 px is allowed for an odd remainder.
    EXPECT_LE (std::abs ((stop.getX() - 16) - (320 - 16 - cancel.getRight())), 1);
    EXPECT_EQ (stop.getY(), 52);
    EXPECT_EQ (cancel.getBottom(), 86 - 12);
}

TEST_F (BannerFixture, BeforeAnyAudioItWaitsAndShowsTheHint)
{
    // The 12 s passed in must not show while no audio has arrived.
    EXPECT_EQ (RecordingBanner::titleText (false, 12.0),
        juce::String (juce::CharPointer_UTF8 ("Waiting for audio\xe2\x80\xa6")));
    banner.setSize (320, 86);
    const auto image = snapshot (banner);
    // One pixel in the hint's strip that differs from the surface colour is enough.
    bool hintInked = false;
    for (int x = 16; x < 200 && ! hintInked; ++x)
        for (int y = 31; y < 43; ++y)
            if (image.getPixelAt (x, y).getARGB() != Theme::surface().getARGB())
                hintInked = true;
    EXPECT_TRUE (hintInked);
}

TEST (RecordingBannerText, ElapsedTimeHasWholeMinutesAndTwoDigitSeconds)
{
    // Seconds are cut, not rounded: 65.9 gives 1:05.
    const std::pair<double, const char*> cases[]
        = { { 65.9, "1:05" }, { 600.0, "10:00" }, { 0.0, "0:00" }, { 5.0, "0:05" } };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (RecordingBanner::titleText (true, seconds), juce::String ("Recording system audio  ") + text);
}

TEST (RecordingBannerText, ThePulseNeverDropsBelowSixTenths)
{
    // Steps of 7 ms sample the pulse from 0 to 1995 ms.
    for (juce::uint32 ms = 0; ms < 2000; ms += 7)
    {
        EXPECT_GE (RecordingBanner::pulseAlpha (ms), 0.6f - 1e-6f);
        EXPECT_LE (RecordingBanner::pulseAlpha (ms), 1.0f + 1e-6f);
    }
}

} // namespace
} // namespace orvanthe::test
