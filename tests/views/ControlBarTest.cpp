/*
 * Checks the control bar, its zoom slider and its readout bubble against a live player model, down
 * to exact pixel bounds and painted ink. The layout tests size the bar and read the bounds of its
 * parts. Most state tests change the model, call refresh() and then read text, opacity or
 * tooltips, while others fire a slider's onChange by hand and look for the result in the model.
 * The theme's dark flag is shared by the whole process, so the test that switches it puts it back.
 */
#include "views/ControlBar.h"

#include "TrackFixture.h"
#include "look/Theme.h"
#include "tests/support/GuiTesting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvanthe
{
namespace
{

using BarFixture = test::TrackFixture;

TEST (ControlBarTest, PreferredHeightFollowsTheRowsForTheWidth)
{
    // The widths come in pairs around each break: 539 still needs three rows and 540 fits two,
    // 1043 still needs two and 1044 fits one. A break that moves by one pixel fails here.
    BarFixture fixture;
    ControlBar full (fixture.model(), false);
    ControlBar compact (fixture.model(), true);
    const struct
    {
        int width, fullHeight;
    } cases[] = { { 300, 145 }, { 539, 145 }, { 540, 99 }, { 1043, 99 }, { 1044, 46 }, { 1600, 46 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (full.preferredHeight (c.width), c.fullHeight) << c.width;
        // The compact bar keeps the one-row height at each of these widths, even at 300, where the
        // full bar is 145 high.
        EXPECT_EQ (compact.preferredHeight (c.width), 46) << c.width;
    }
}

TEST (ControlBarTest, LaysOutOneTwoAndThreeRows)
{
    BarFixture fixture;
    ControlBar bar (fixture.model(), false);

    // 1200 is past the 1044 break, so everything sits in one row: zoom and volume stacked at the
    // left, the play group from x 174, the toggles against the right edge.
    bar.setSize (1200, 46);
    EXPECT_EQ (bar.zoomSlider.getBounds(), juce::Rectangle<int> (0, 2, 158, 16));
    EXPECT_EQ (bar.volumeSlider.getBounds(), juce::Rectangle<int> (15, 27, 128, 16));
    EXPECT_EQ (bar.playButton.getBounds(), juce::Rectangle<int> (174, 4, 38, 38));
    EXPECT_EQ (bar.seekForwardButton.getBounds(), juce::Rectangle<int> (310, 8, 30, 30));
    EXPECT_EQ (bar.videoToggle.getBounds(), juce::Rectangle<int> (1200 - 30, 8, 30, 30));
    // 1200 - 168 - 16 - 104 puts the group at x 912.
    EXPECT_EQ (bar.blendGroup.getBounds(), juce::Rectangle<int> (1200 - 168 - 16 - 104, 30, 100, 16));

    bar.setSize (800, 99);
    // The play group is 166 wide, as in the single row, where it runs from 174 to 310 + 30. It is
    // centred in what the left block (158), the right block (168) and two gaps of 16 leave free:
    // 276 px at this width, so gx is 174 + 138 = 312.
    const int gx = 174 + (800 - 158 - 16 - 168 - 16 - 166) / 2;
    EXPECT_EQ (bar.playButton.getBounds(), juce::Rectangle<int> (gx, 1, 38, 38));
    EXPECT_EQ (bar.seekBackButton.getBounds(), juce::Rectangle<int> (gx + 100, 5, 30, 30));
    EXPECT_EQ (bar.eqToggle.getBounds(), juce::Rectangle<int> (800 - 168, 5, 30, 30));
    // With two rows the speed readout starts the second one, at the left edge.
    EXPECT_EQ (bar.speedReadout.getBounds(), juce::Rectangle<int> (0, 55, 38, 22));

    // Below 540 the play group moves to the left edge and tightens, with the seek button 96 px
    // after the play button instead of 100. The zoom slider drops to the third row.
    bar.setSize (500, 145);
    EXPECT_EQ (bar.playButton.getBounds(), juce::Rectangle<int> (0, 0, 38, 38));
    EXPECT_EQ (bar.seekBackButton.getBounds(), juce::Rectangle<int> (96, 4, 30, 30));
    EXPECT_EQ (bar.speedReadout.getBounds(), juce::Rectangle<int> (0, 48, 38, 22));
    EXPECT_EQ (bar.zoomSlider.getBounds(), juce::Rectangle<int> (0, 101, 158, 16));
    EXPECT_EQ (bar.loopPill.getX(), 500 - 104);
}

TEST (ControlBarTest, SeekButtonsAreMirrorImagesAndTheirSignsReadable)
{
    BarFixture fixture;
    ControlBar bar (fixture.model(), false);
    bar.setSize (1200, 46);
    for (const auto dark : { false, true })
    {
        // Set before the snapshots are taken, because the colours are looked up while painting.
        Theme::darkMode = dark;
        // Ink is a pixel at least half opaque that contrasts with the theme: bright in dark mode,
        // dark in light mode. Faint anti-aliased edges fall between the limits and do not count.
        const auto ink = [dark] (juce::Colour pixel)
        { return pixel.getAlpha() >= 128 && (dark ? pixel.getBrightness() > 0.6f : pixel.getBrightness() < 0.4f); };
        const auto inkHeight = [&] (const juce::Image& image, juce::Rectangle<int> area)
        {
            // Grows a box around the ink pixels found in the area. Without any ink the box stays
            // empty and the height is 0, which fails the checks below.
            juce::Rectangle<int> box;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (ink (image.getPixelAt (x, y)))
                        box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
            return box.getHeight();
        };
        const auto back = test::snapshot (bar.seekBackButton), forward = test::snapshot (bar.seekForwardButton);
        // The loops below run over 30 columns and mirror with 29 - x, so a snapshot at another
        // scale would compare the wrong pixels.
        ASSERT_EQ (back.getWidth(), 30);

        // The arrow heads sit on opposite sides, so the two differ plainly; mirrored they match
        // except for the digit in the middle, which is not mirrored.
        int differing = 0, unmirrored = 0, ring = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
            {
                const bool a = ink (back.getPixelAt (x, y)), mirrored = ink (forward.getPixelAt (29 - x, y));
                // Counted before the middle is skipped, so this covers the whole picture, digit
                // included.
                unmirrored += a != ink (forward.getPixelAt (x, y));
                // Leaves out columns 11 to 19 and rows 10 to 20, where the digit stands.
                if (std::abs (x - 15) <= 4 && std::abs (y - 15) <= 5)
                    continue;
                differing += a != mirrored;
                ring += a;
            }
        EXPECT_GT (unmirrored, 10) << (dark ? "dark" : "light");
        EXPECT_LE (differing, 2) << (dark ? "dark" : "light");
        // Nearly empty pictures would also match when mirrored, so the back button must show a
        // fair amount of ink outside the digit.
        EXPECT_GT (ring, 60);

        // The digit and the signs beside the semitone slider are as tall as the text around them.
        EXPECT_GE (inkHeight (back, { 12, 11, 7, 9 }), 6) << (dark ? "dark" : "light");
        // Only the first 10 columns are measured, so that the height is that of the sign at the
        // start of the label.
        EXPECT_GE (inkHeight (test::snapshot (bar.flatLabel), { 0, 0, 10, 16 }), 11);
        EXPECT_GE (inkHeight (test::snapshot (bar.sharpLabel), { 0, 0, 10, 16 }), 11);
    }
    // The flag outlives this test, and later tests in the same process expect the light theme.
    Theme::darkMode = false;
}

TEST (ControlBarTest, CompactBarCentresItsContentAndStartsAtZeroWhenNarrow)
{
    BarFixture fixture;
    ControlBar bar (fixture.model(), true);
    EXPECT_FALSE (bar.zoomSlider.isVisible());
    EXPECT_FALSE (bar.blendGroup.isVisible());
    EXPECT_TRUE (bar.monoPill.isVisible());
    EXPECT_EQ (bar.monoPill.getTooltip(), "Both channels in both ears, for every note played here");

    bar.setSize (2000, 46);
    // The pill's width is read from the layout, so the expected start follows it. Were it 68 wide,
    // the content would be 652 + 68 = 720 and start at (2000 - 720) / 2 = 640.
    const int m = bar.monoPill.getRight() - bar.monoPill.getX();
    const int start = (2000 - (652 + m)) / 2;
    EXPECT_EQ (bar.speakerGlyph.getX(), start);
    EXPECT_EQ (bar.playButton.getX(), start + 182);
    EXPECT_EQ (bar.speedReadout.getBounds(), juce::Rectangle<int> (start + 380, 2, 38, 22));
    EXPECT_EQ (bar.monoPill.getX(), start + 652);

    // The content is wider than 400, so centring would give a negative start; it is held at 0
    // instead.
    bar.setSize (400, 46);
    EXPECT_EQ (bar.speakerGlyph.getX(), 0);
    // The speed part begins at 380 as before, which gives 380 + (20 - 240) / 2 = 270, to the left
    // of its usual place.
    EXPECT_EQ (bar.speedReadout.getX(), 270); // 240 wide, centred on the 20 px left
    // The pill's place at 652 lies past the right edge, so it is left with no width.
    EXPECT_EQ (bar.monoPill.getWidth(), 0);
}

TEST (ControlBarTest, SpeedReadoutRoundsHalvesAwayAndLightsOnlyItsPreset)
{
    BarFixture fixture;
    ControlBar bar (fixture.model(), false);
    // 0.625 is exact in binary, so 62.5 is a true half and has to become 63; rounding halves to
    // even would give 62. It also lies on no preset, so none may light.
    const struct
    {
        double speed;
        const char* text;
        int lit; // index of the lit preset, -1 for none
    } cases[] = { { 0.625, "63%", -1 }, { 0.65, "65%", 1 }, { 1.0, "100%", 4 }, { 0.5, "50%", 0 } };
    for (const auto& c : cases)
    {
        fixture.model().setSpeed (c.speed);
        bar.refresh();
        EXPECT_EQ (bar.speedReadout.text, c.text);
        // All five presets are looked at each time, which also catches one left lit by the case
        // before. With lit at -1 the comparison is false for each of them.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (bar.presetButtons[(size_t) i]->toggled, i == c.lit) << c.text << " preset " << i;
    }
    // The literal is split after \x93 because a hex escape takes in every hex digit that follows,
    // and the 2 of 200 would become part of it. The UTF-8 wrapper is needed since a plain char
    // pointer is taken as ASCII.
    EXPECT_EQ (bar.speedSlider.getTooltip(),
        juce::String (juce::CharPointer_UTF8 ("Speed: 25\xe2\x80\x93"
                                              "200%")));
}

TEST (ControlBarTest, PitchSlidersRoundHalvesAwayFromZero)
{
    BarFixture fixture;
    ControlBar bar (fixture.model(), false);
    // The negative half tells the rounding rules apart: floor (x + 0.5) would turn -2.5 into -2.
    // The last case leaves the model at 0 semitones, which the readout check below relies on.
    const struct
    {
        double value;
        int semitones;
    } cases[] = { { 2.5, 3 }, { -2.5, -3 }, { 2.4, 2 }, { -0.4, 0 } };
    for (const auto& c : cases)
    {
        bar.semitoneSlider.onChange (c.value);
        EXPECT_EQ (fixture.model().semitones, c.semitones) << c.value;
    }
    bar.centsSlider.onChange (-24.5);
    EXPECT_EQ (fixture.model().cents, -25);

    bar.refresh();
    EXPECT_EQ (bar.semitoneReadout.text, "+0 st");
    EXPECT_EQ (bar.centsReadout.text, juce::String (juce::CharPointer_UTF8 ("-25\xc2\xa2")));
    // Semitones are at 0 here and only the cents are off, yet both reset buttons are lit: the
    // pitch reset answers to the fine tuning too. Opacity is compared with a tolerance because
    // JUCE stores it in 8 bits.
    EXPECT_NEAR (bar.pitchReset.getAlpha(), 1.0f, 0.01f);
    EXPECT_NEAR (bar.fineTuneReset.getAlpha(), 1.0f, 0.01f);

    fixture.model().setCents (0);
    bar.refresh();
    EXPECT_NEAR (bar.pitchReset.getAlpha(), 0.25f, 0.01f);
    EXPECT_NEAR (bar.fineTuneReset.getAlpha(), 0.25f, 0.01f);
}

TEST (ControlBarTest, MonoFileGreysTheBlendAndMutesMono)
{
    for (const int channels : { 1, 2 })
    {
        BarFixture fixture (channels);
        ASSERT_EQ (fixture.model().engine.channelCount(), channels);
        ControlBar bar (fixture.model(), false);
        const bool stereo = channels == 2;
        EXPECT_EQ (bar.monoPill.dimmed, ! stereo);
        EXPECT_NEAR (bar.blendGroup.getAlpha(), stereo ? 1.0f : 0.35f, 0.01f);
        // Both flags matter: with only the group's own clicks off, the slider inside it would
        // still take them.
        bool selfClicks = false, childClicks = false;
        bar.blendGroup.getInterceptsMouseClicks (selfClicks, childClicks);
        EXPECT_EQ (selfClicks, stereo);
        EXPECT_EQ (childClicks, stereo);

        // The parts have no bounds to hit until the bar has a size.
        bar.setSize (1200, 46);
        // A click the group does not take falls through to the bar.
        const auto inGroup = bar.blendGroup.getLocalBounds().getCentre();
        EXPECT_EQ (bar.blendGroup.getComponentAt (inGroup) == &bar.blendSlider, stereo) << channels;
    }
}

TEST (ControlBarTest, ResetToDefaultIsDisabledAtTheDefaultsAndKeepsTheLoopEnds)
{
    BarFixture fixture;
    auto& model = fixture.model();
    ControlBar bar (model, false);
    EXPECT_FALSE (bar.canResetToDefault());

    // Both loop ends are in place before the loop is switched on. An active loop alone is enough
    // to make the reset available, and the reset switches it off without clearing the ends.
    model.loopA = 1.0;
    model.loopB = 2.0;
    model.toggleLoop();
    ASSERT_TRUE (model.loopEnabled);
    EXPECT_TRUE (bar.canResetToDefault());
    bar.resetToDefault();
    EXPECT_FALSE (model.loopEnabled);
    EXPECT_EQ (model.loopA, 1.0);
    EXPECT_EQ (model.loopB, 2.0);

    // Several settings are moved at once, so the reset has to bring back each one that
    // canResetToDefault() looks at before it answers false again. No refresh() is needed in
    // between.
    model.setSpeed (0.75);
    model.setSemitones (2);
    model.setMonoSum (true);
    model.setChannelBlend (-0.5);
    EXPECT_TRUE (bar.canResetToDefault());
    bar.resetToDefault();
    EXPECT_FALSE (bar.canResetToDefault());
}

TEST (ControlBarTest, VideoToggleShowsWhetherTheTrackHasAPlayableVideo)
{
    BarFixture fixture;
    auto& model = fixture.model();
    ControlBar bar (model, false);
    EXPECT_NEAR (bar.videoToggle.getAlpha(), 0.35f, 0.01f);
    EXPECT_EQ (bar.videoToggle.getTooltip(), "Video: drop a video file in and its picture plays here");

    // One character of content is enough, as nothing is decoded here: the file only has to exist
    // under the name the track is given next.
    ASSERT_TRUE (
        fixture.harness.library().root().getChildFile ("Media").getChildFile ("clip.mp4").replaceWithText ("x"));
    fixture.harness.editTrack (fixture.trackId, [] (Track& t) { t.videoFileName = "clip.mp4"; });
    model.videoVisible = true;
    bar.refresh();
    EXPECT_NEAR (bar.videoToggle.getAlpha(), 1.0f, 0.01f);
    EXPECT_EQ (bar.videoToggle.getTooltip(), "Hide the video (V)");
    EXPECT_TRUE (bar.videoToggle.activeFill.has_value());

    // A failed video wins over videoVisible, which is still true: the button dims, loses its fill
    // and explains itself.
    model.videoFailed = true;
    bar.refresh();
    EXPECT_NEAR (bar.videoToggle.getAlpha(), 0.35f, 0.01f);
    EXPECT_EQ (bar.videoToggle.getTooltip(), "This video can't be shown on this computer");
    EXPECT_FALSE (bar.videoToggle.activeFill.has_value());
}

TEST (ZoomSliderTest, TheSliderZoomsTheModelAndFollowsIt)
{
    BarFixture fixture;
    auto& model = fixture.model();
    ZoomSlider zoom (model);
    // No refresh() and no message dispatch follows, so the slider's own value must keep up with
    // the model directly, both here and after zoomToFit().
    zoom.slider.onChange (0.4);
    EXPECT_NEAR (model.zoomFraction(), 0.4, 1e-9);
    EXPECT_NEAR (zoom.slider.value, 0.4, 1e-9);

    model.zoomToFit();
    EXPECT_EQ (zoom.slider.value, 0.0);
}

TEST (ReadoutBubbleTest, DoubleClickRunsTheCallbackOnlyWhenSet)
{
    ReadoutBubble bubble;
    bubble.setSize (54, 22);
    const auto e = test::mouseEvent (bubble, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, 2);
    // With no callback set the double click must pass without effect; only the second one may
    // count.
    bubble.mouseDoubleClick (e);
    int calls = 0;
    bubble.onDoubleClick = [&calls] { ++calls; };
    bubble.mouseDoubleClick (e);
    EXPECT_EQ (calls, 1);
}

} // namespace
} // namespace orvanthe
