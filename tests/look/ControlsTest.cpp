/*
 * Drives the program's own controls without a window: mouse handlers are called directly with
 * made-up events, and the painting is read back from snapshots. The first tests cover buttons,
 * their clicks, sizes and state colours; later ones cover signs drawn by ink height, the line
 * slider, labels, the progress rail and the height of body text. Expected colours come from Theme,
 * so they follow the theme in force, and the fixture returns it to light after each test.
 */
#include "look/Controls.h"
#include "look/Theme.h"
#include "tests/support/GuiTesting.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

using test::mouseEvent;
using test::snapshot;

const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };

struct ControlsTest : ::testing::Test
{
    void TearDown() override { Theme::darkMode = false; }
};

TEST_F (ControlsTest, ButtonsClickOnlyOnAPrimaryReleaseInside)
{
    SmallButton button ("Go");
    button.setSize (40, 20);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    // The button is 40 wide, so x = 60 lies beyond its right edge.
    const juce::Point<float> in { 10, 10 }, out { 60, 10 };

    // Empty modifiers: the pointer arrives with no mouse button held.
    button.mouseEnter (mouseEvent (button, in, {}));
    button.mouseDown (mouseEvent (button, in));
    EXPECT_TRUE (button.pressed);
    EXPECT_EQ (clicks, 0); // never on the press
    button.mouseUp (mouseEvent (button, in));
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (button.pressed);

    // Released outside.
    button.mouseDown (mouseEvent (button, in));
    button.mouseUp (mouseEvent (button, out));
    EXPECT_EQ (clicks, 1);

    // Out and back in while held: the exit cancelled the press.
    button.mouseDown (mouseEvent (button, in));
    button.mouseExit (mouseEvent (button, out));
    EXPECT_FALSE (button.pressed);
    EXPECT_FALSE (button.hover);
    button.mouseEnter (mouseEvent (button, in));
    button.mouseUp (mouseEvent (button, in));
    EXPECT_EQ (clicks, 1);

    // A right-click neither presses nor clicks; a Ctrl-click is a command-click and clicks.
    button.mouseDown (mouseEvent (button, in, right));
    EXPECT_FALSE (button.pressed);
    button.mouseUp (mouseEvent (button, in, right));
    EXPECT_EQ (clicks, 1);
    // On macOS JUCE counts a Ctrl-click as a popup-menu click, so a handler that asked
    // isPopupMenu() would turn this one away there.
    button.mouseDown (mouseEvent (button, in, left.withFlags (juce::ModifierKeys::ctrlModifier)));
    button.mouseUp (mouseEvent (button, in, left.withFlags (juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ (clicks, 2);
}

TEST_F (ControlsTest, FilledButtonsShowTheirStateAndDimmedPillsStillClick)
{
    for (const auto dark : { false, true })
    {
        Theme::darkMode = dark;
        PillButton pill ("Loop");
        pill.setSize (60, 20);
        // A pixel near the left edge at half height, clear of the centred text, so it shows the
        // fill alone.
        const auto centreFill = [&] { return snapshot (pill).getPixelAt (4, 10); };

        EXPECT_EQ (centreFill(), Theme::surface());
        // The states are added one after another and never reset, so each check also proves which
        // one takes precedence.
        pill.hover = true;
        EXPECT_EQ (centreFill(), Theme::hover());
        pill.toggled = true;
        EXPECT_EQ (centreFill(), Theme::selected()); // toggled wins over hover
        pill.pressed = true;
        EXPECT_EQ (centreFill(), Theme::pressed()); // pressed wins over all
    }

    PillButton pill ("Mono");
    pill.setSize (60, 20);
    // Dimming changes only the look; the press and release below must still count as a click.
    pill.dimmed = true;
    int clicks = 0;
    pill.onClick = [&] { ++clicks; };
    pill.mouseDown (mouseEvent (pill, { 30, 10 }));
    pill.mouseUp (mouseEvent (pill, { 30, 10 }));
    EXPECT_EQ (clicks, 1);
}

TEST_F (ControlsTest, SmallButtonPrefersItsFixedWidthElseItsText)
{
    SmallButton button ("Speed");
    const auto textWidth = AppFonts::font (10.0f, AppFonts::Weight::Medium).getStringWidthFloat ("Speed");
    // The text width is rounded up before 16 is added: 27.3 would give 28 + 16 = 44.
    EXPECT_EQ (button.preferredWidth(), (int) std::ceil (textWidth) + 16);
    button.fixedWidth = 26;
    EXPECT_EQ (button.preferredWidth(), 26);
}

TEST_F (ControlsTest, IconButtonReplacesTheAlphaOfItsColour)
{
    IconButton button (Icon::Stop, 24.0f);
    button.setSize (24, 24);
    // The colour's own alpha, 0x40, holds only at rest. Hover and press put 0xd9 and 0x99 in its
    // place; multiplying instead would give about 0x36 under hover, fainter than at rest.
    button.colour = juce::Colour (0x40ff0000);
    EXPECT_EQ (snapshot (button).getPixelAt (12, 12).getAlpha(), 0x40);
    button.hover = true;
    EXPECT_EQ (snapshot (button).getPixelAt (12, 12).getAlpha(), 0xd9);
    button.pressed = true;
    EXPECT_EQ (snapshot (button).getPixelAt (12, 12).getAlpha(), 0x99);
}

TEST_F (ControlsTest, TransportCircleTakesItsActiveFillAndSize)
{
    TransportCircle circle (Icon::Play, 40, 16.0f);
    EXPECT_EQ (circle.getBounds(), juce::Rectangle<int> (0, 0, 40, 40));
    circle.activeFill = juce::Colour (0xff00aa00);
    // This point is inside the circle on its centre line but left of the icon, so it shows the
    // fill.
    EXPECT_EQ (snapshot (circle).getPixelAt (8, 20), juce::Colour (0xff00aa00));
    // The press wins even though an active fill is still set.
    circle.pressed = true;
    EXPECT_EQ (snapshot (circle).getPixelAt (8, 20), Theme::pressed());
    // (1, 1) is about 27 px from the centre at (20, 20), well beyond the radius of 20.
    EXPECT_EQ (snapshot (circle).getPixelAt (1, 1).getAlpha(), 0); // outside the circle
}

/** The box of the pixels drawn at least half covered. */
juce::Rectangle<int> inkBox (const juce::Image& image)
{
    // Stays empty when no pixel reaches half coverage, so a sign that was not drawn shows up as a
    // height of 0.
    juce::Rectangle<int> box;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() >= 128)
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
    return box;
}

TEST_F (ControlsTest, SignsAreDrawnAsTallAsAskedAndCentredByTheirInk)
{
    // Set as text at their neighbours' sizes these came out 3 to 7 px tall.
    struct Row
    {
        const char* sign;
        // The height the drawn pixels should reach, not a font size.
        float inkHeight;
        AppFonts::Weight weight;
    };
    const Row rows[]
        = { { "\xe2\x98\xbc", 11.0f, AppFonts::Weight::Medium }, { "\xe2\x98\xbd", 11.0f, AppFonts::Weight::Medium },
              { "\xe2\x99\xad", 12.0f, AppFonts::Weight::Bold }, { "\xe2\x99\xaf", 12.0f, AppFonts::Weight::Bold },
              { "\xc3\x97", 6.0f, AppFonts::Weight::Bold }, { "\xc3\x97", 20.0f, AppFonts::Weight::Regular } };
    for (const auto& row : rows)
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::black);
            // The area starts at (4, 6) and is 32 by 28, so its centre is (4 + 16, 6 + 14) = (20,
            // 20), where the ink must be centred too.
            drawSign (g, juce::CharPointer_UTF8 (row.sign), { 4.0f, 6.0f, 32.0f, 28.0f }, row.inkHeight, row.weight);
        }
        const auto box = inkBox (image);
        // The box is made of whole pixels and leaves out those less than half covered, so it may
        // differ a little from the height asked for.
        EXPECT_NEAR ((float) box.getHeight(), row.inkHeight, 1.5f) << row.sign;
        EXPECT_NEAR (box.toFloat().getCentreX(), 20.0f, 1.0f) << row.sign;
        EXPECT_NEAR (box.toFloat().getCentreY(), 20.0f, 1.0f) << row.sign;
    }
}

TEST_F (ControlsTest, ButtonsAndLabelsDrawTheirTextAsASignWhenGivenItsHeight)
{
    SmallButton button (juce::CharPointer_UTF8 ("\xe2\x98\xbc"));
    button.setSize (26, 22);
    InkLabel label;
    label.text = juce::CharPointer_UTF8 ("\xe2\x99\xaf");
    label.size = 13.0f;
    label.weight = AppFonts::Weight::Bold;
    label.setSize (10, 16);
    const auto signHeight = [] (juce::Component& c)
    {
        // The ink of the sign alone: the button's outline is lighter.
        const auto image = snapshot (c);
        juce::Image ink (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                // Dark pixels are taken as ink, which works only in the light theme; the test
                // relies on the fixture having left it set.
                if (pixel.getAlpha() >= 128 && pixel.getBrightness() < 0.5f)
                    ink.setPixelAt (x, y, juce::Colours::black);
            }
        return inkBox (ink).getHeight();
    };
    // Without a sign height the text is drawn at its normal size and comes out small. Checking
    // this first shows that the growth below is due to signHeight.
    EXPECT_LE (signHeight (button), 7);
    EXPECT_LE (signHeight (label), 8);
    button.signHeight = 11.0f;
    label.signHeight = 12.0f;
    EXPECT_GE (signHeight (button), 10);
    EXPECT_GE (signHeight (label), 11);
}

TEST_F (ControlsTest, LineSliderMapsThePointer)
{
    struct Row
    {
        const char* name;
        double minimum, maximum;
        int width;
        float x;
        bool changes;
        double expected;
    };
    // The track is inset by 5.5 on each side, so a width of 111 leaves 100. A pointer at 55.5 is
    // (55.5 - 5.5) / 100 = half way, giving 50. With the bounds 10 and 0, x = 30.5 is a quarter of
    // the way and gives 10 - 2.5 = 7.5. At a width of 11 no track is left, and the value does not
    // move.
    const Row rows[] = {
        { "middle", 0, 100, 111, 55.5f, true, 50 },
        { "left of the track", 0, 100, 111, -20, false, 0 },
        { "right of the track", 0, 100, 111, 500, true, 100 },
        { "min above max", 10, 0, 111, 5.5f + 25, true, 7.5 },
        { "narrower than 12", 0, 100, 11, 8, false, 0 },
    };
    for (const auto& row : rows)
    {
        LineSlider slider (row.minimum, row.maximum);
        slider.setSize (row.width, 20);
        std::vector<double> changes;
        std::vector<bool> drags;
        slider.onChange = [&] (double v) { changes.push_back (v); };
        slider.onDragState = [&] (bool on) { drags.push_back (on); };

        slider.mouseDown (mouseEvent (slider, { row.x, 10 }));
        slider.mouseUp (mouseEvent (slider, { row.x, 10 }));
        EXPECT_DOUBLE_EQ (slider.value, row.expected) << row.name;
        // onChange reports changes, not presses: a press left of the track is clamped to 0, which
        // the slider already holds, so nothing is reported.
        EXPECT_EQ (changes.size(), row.changes ? 1u : 0u) << row.name;
        // Each press and release reports the start and end of a drag, even when the value stays
        // the same.
        EXPECT_EQ (drags, (std::vector<bool> { true, false })) << row.name;
    }

    LineSlider slider (0, 100);
    slider.setSize (111, 20);
    // Both callbacks raise the same counter, so a total of 0 proves that a right-button drag
    // triggers neither.
    int calls = 0;
    slider.onChange = [&] (double) { ++calls; };
    slider.onDragState = [&] (bool) { ++calls; };
    slider.mouseDown (mouseEvent (slider, { 80, 10 }, right));
    slider.mouseDrag (mouseEvent (slider, { 90, 10 }, right));
    slider.mouseUp (mouseEvent (slider, { 90, 10 }, right));
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (slider.value, 0);

    // setValue clamps silently, into either order of the bounds.
    slider.setValue (250);
    EXPECT_EQ (slider.value, 100);
    LineSlider reversed (10, 0);
    reversed.onChange = [&] (double) { ++calls; };
    reversed.setValue (-3);
    EXPECT_EQ (reversed.value, 0);
    EXPECT_EQ (calls, 0);
}

TEST_F (ControlsTest, LineSliderDrawsTheThumbAtTheValue)
{
    LineSlider slider (0, 1);
    slider.setSize (111, 20);
    slider.setValue (0.5);
    const auto image = snapshot (slider);
    // The thumb's centre is at 5.5 + 50 = 55.5: its dot in ink, the surface around it.
    EXPECT_EQ (image.getPixelAt (55, 10), Theme::ink());
    // About 3 px left of the centre, past the dot but still on the thumb.
    EXPECT_EQ (image.getPixelAt (52, 10), Theme::surface());
    EXPECT_EQ (image.getPixelAt (30, 10), Theme::strongFill()); // filled part
    // Above the line nothing is painted, so whatever lies behind the slider shows through.
    EXPECT_EQ (image.getPixelAt (30, 4).getAlpha(), 0);
}

TEST_F (ControlsTest, InkLabelTakesNoClicksAndDrawsMuted)
{
    InkLabel label;
    label.setBounds (0, 0, 100, 40);
    // Both flags start as true, so a false can only have been written by the label.
    bool clicks = true, childClicks = true;
    label.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    label.setText ("Solo");
    EXPECT_EQ (label.text, "Solo");
    label.muted = true;
    label.size = 30.0f;
    // Large capital I's have stems wide enough to cover whole pixels. Thin strokes would be
    // blended at their edges and might never show the exact muted colour the loop looks for.
    label.text = "IIIIIIIIIIIIIIIIIIIIIIIIIIIIII";
    const auto image = snapshot (label);
    bool muted = false;
    for (int x = 0; x < 100 && ! muted; ++x)
        for (int y = 0; y < 40 && ! muted; ++y)
            muted = image.getPixelAt (x, y) == Theme::inkMuted();
    EXPECT_TRUE (muted);
}

TEST_F (ControlsTest, ProgressRailFillsAtLeastItsHeightAndSweepsTheSheen)
{
    // The time is passed in, so the position of the sheen is fixed and does not depend on when the
    // test runs.
    const auto paint = [] (double progress, double nowMs)
    {
        juce::Image image (juce::Image::ARGB, 120, 6, true);
        juce::Graphics g (image);
        drawProgressRail (g, { 0, 0, 120, 6 }, progress, 0.0f, nowMs);
        return image;
    };

    // At 0 % a cap as wide as the rail is high; the sheen starts left of the rail.
    const auto empty = paint (0.0, 0.0);
    // The cap is 6 px wide, so x = 3 lies inside it and x = 7 just past it, where only the
    // translucent rail shows.
    EXPECT_EQ (empty.getPixelAt (3, 3), Theme::strongFill());
    EXPECT_EQ (empty.getPixelAt (7, 3).getAlpha(), 0x99);

    // At 100 % with the band half way (36 wide, left edge at -36 + 156 × 0.5 = 42): the band's
    // middle is brightest, its edges plain.
    const auto full = paint (1.0, 700.0);
    // x = 20 is left of the band, which covers 42 to 78; x = 60 is its middle.
    EXPECT_EQ (full.getPixelAt (20, 3), Theme::strongFill());
    EXPECT_NE (full.getPixelAt (60, 3), Theme::strongFill());
    EXPECT_GT (full.getPixelAt (60, 3).getBrightness(), Theme::strongFill().getBrightness());
    // The same phase a period later.
    EXPECT_EQ (paint (1.0, 700.0 + 1400.0 * 3).getPixelAt (60, 3), full.getPixelAt (60, 3));
}

TEST_F (ControlsTest, BodyTextHeightCountsOuterLineBreaksAsLines)
{
    // Measures the text with a plain JUCE layout in the same font and wrapping, as the reference
    // for bodyTextHeight.
    const auto line = [] (const juce::String& t, float w)
    {
        juce::AttributedString s;
        s.append (t, AppFonts::font (11.0f, AppFonts::Weight::Regular));
        s.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout layout;
        layout.createLayout (s, w);
        return layout.getHeight();
    };
    const auto x = line ("X", 200.0f);
    ASSERT_GT (x, 0.0f);

    EXPECT_FLOAT_EQ (bodyTextHeight ("Delete it?", 200.0f), line ("Delete it?", 200.0f));
    // Two breaks before the text and one after it add three lines, each as high as the line
    // holding "X".
    EXPECT_FLOAT_EQ (bodyTextHeight ("\n\nDelete it?\n", 200.0f), line ("Delete it?", 200.0f) + 3 * x);
    // Empty text and text of spaces alone take no height at all.
    EXPECT_FLOAT_EQ (bodyTextHeight ("", 200.0f), 0.0f);
    EXPECT_FLOAT_EQ (bodyTextHeight ("  ", 200.0f), 0.0f);
    // Narrow widths wrap onto more lines; a width under 1 is taken as 1.
    EXPECT_GT (bodyTextHeight ("one two three four", 30.0f), bodyTextHeight ("one two three four", 400.0f));
    EXPECT_FLOAT_EQ (bodyTextHeight ("one two", -5.0f), bodyTextHeight ("one two", 1.0f));
}

} // namespace
} // namespace orvanthe
