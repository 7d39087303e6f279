/*
 * Tests the piano strip, its heat colours and the note chips beside it, by mouse events, rendered
 * audio and painted pixels. A press on a key or chip starts the model's tone player, and the tests
 * pull blocks from its audio callback to learn whether it sounds. Strip positions are in scrolled
 * coordinates: a view of 1274 px or more shows all the keys, a narrower one starts with middle C
 * in its centre. The heatmap is put straight into the model, and the chips follow it at refresh().
 */
#include "views/PianoKeyboard.h"

#include "look/Theme.h"

#include "TextInk.h"
#include "TrackFixture.h"
#include "tests/support/GuiTesting.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

/** A drag event whose press was at `down`. */
juce::MouseEvent dragEvent (juce::Component& c, juce::Point<float> down, juce::Point<float> now)
{
    // The press position is what drag distances are measured from, and the final true marks the
    // mouse as having moved since the press.
    const auto time = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), now, juce::ModifierKeys::leftButtonModifier,
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY, &c, &c, time, down, time, 1, true };
}

/** The loudest sample of the tone player's next `frames` frames of output. */
float renderPeak (TonePlayer& tone, int frames)
{
    // Calls the audio callback directly, with no input and two output channels. Each call moves
    // the tone on by that many frames.
    juce::AudioBuffer<float> buffer (2, frames);
    buffer.clear();
    tone.audioDeviceIOCallbackWithContext (nullptr, 0, buffer.getArrayOfWritePointers(), 2, frames, {});
    return buffer.getMagnitude (0, frames);
}

/** Whether the tone is heard after it had time to settle. */
bool sounding (TonePlayer& tone)
{
    // The first block is thrown away so that a fade in or out can finish. Measuring at once could
    // take a dying tone for a sounding one.
    renderPeak (tone, 8820);
    return renderPeak (tone, 512) > 0.01f;
}

TEST (KeyStripTest, EightyFourKeysWithBlackKeysOnTop)
{
    // The list holds the 49 white keys first and the black ones after them. Index 48 is therefore
    // the last white key, B7, ending at 49 * 26 = 1274, index 42 is six octaves of seven white
    // keys above C1, and the last entry is the top black key, 106.
    const auto keys = KeyStrip::keys();
    ASSERT_EQ (keys.size(), 84u);
    EXPECT_EQ (keys.front().midi, 24);
    EXPECT_EQ (keys[48].bounds.getRight(), 1274.0f);
    EXPECT_EQ (keys[48].midi, 107);
    EXPECT_EQ (keys[0].label, "C1");
    EXPECT_EQ (keys[42].label, "C7");
    EXPECT_EQ (keys.back().midi, 106);

    test::PlayerHarness harness;
    KeyStrip strip (harness.makeModel());
    // Wider than the keys, so nothing is scrolled and x can be read as a position on the keyboard.
    strip.setSize (1400, 74);
    EXPECT_EQ (harness.model().keyboardScrollMax, 0.0);
    // At x 22 the height decides: y 20 hits the black key 25, y 50 the white key 24 below it. An
    // edge belongs to the key on its right, so 78 is already 29, and 1274 is past the last key.
    const struct
    {
        float x, y;
        int midi;
    } cases[] = { { 22.0f, 20.0f, 25 }, { 22.0f, 50.0f, 24 }, { 30.0f, 20.0f, 25 }, { 30.0f, 50.0f, 26 },
        { 60.0f, 45.9f, 27 }, { 70.0f, 20.0f, 28 }, { 78.0f, 20.0f, 29 }, { 1273.9f, 73.9f, 107 } };
    for (const auto& c : cases)
        EXPECT_EQ (strip.keyAt ({ c.x, c.y }), c.midi) << c.x << "," << c.y;
    EXPECT_EQ (strip.keyAt ({ 1274.0f, 10.0f }), std::nullopt);
}

TEST (KeyStripTest, ScrollLimitAndMiddleCCentredAt600)
{
    test::PlayerHarness harness;
    auto& model = harness.makeModel();
    KeyStrip strip (model);
    strip.setSize (600, 74);
    // The limit is 1274 - 600 = 674. Middle C spans 546 to 572 with its centre at 559, and 559 -
    // 300 = 259 brings it to the middle of the view.
    EXPECT_EQ (model.keyboardScrollMax, 674.0);
    EXPECT_EQ (model.keyboardScroll, 259.0);
    EXPECT_EQ (model.keyboardViewWidth, 600.0);
    // The keys now fit, so the old scroll position has to go back to 0 along with the limit.
    strip.setSize (1300, 74);
    EXPECT_EQ (model.keyboardScrollMax, 0.0);
    EXPECT_EQ (model.keyboardScroll, 0.0);
}

TEST (KeyStripTest, SideDragOfSevenPixelsScrollsAndSilences)
{
    test::PlayerHarness harness;
    auto& model = harness.makeModel();
    KeyStrip strip (model);
    strip.setSize (600, 74);
    // With the scroll at 259 this is x 559 on the keyboard, middle C, and y 60 is below the black
    // keys.
    const juce::Point<float> down (300.0f, 60.0f);

    strip.mouseDown (test::mouseEvent (strip, down));
    ASSERT_TRUE (strip.heldNote.has_value());
    EXPECT_TRUE (sounding (model.tonePlayer));
    strip.mouseDrag (dragEvent (strip, down, down + juce::Point<float> (6.0f, 0.0f)));
    EXPECT_TRUE (strip.heldNote.has_value());
    EXPECT_EQ (model.keyboardScroll, 259.0);

    // The seventh pixel turns the press into a scroll and ends the note, but does not move the
    // keys yet. Scrolling counts from there, so 27 px to the right gives 27 - 7 = 20 and 259 - 20
    // = 239.
    strip.mouseDrag (dragEvent (strip, down, down + juce::Point<float> (7.0f, 0.0f)));
    EXPECT_FALSE (strip.heldNote.has_value());
    EXPECT_TRUE (strip.dragScrolling);
    EXPECT_EQ (model.keyboardScroll, 259.0);
    EXPECT_FALSE (sounding (model.tonePlayer));
    strip.mouseDrag (dragEvent (strip, down, down + juce::Point<float> (27.0f, 0.0f)));
    EXPECT_EQ (model.keyboardScroll, 239.0);
    strip.mouseUp (dragEvent (strip, down, down + juce::Point<float> (27.0f, 0.0f)));
    EXPECT_FALSE (strip.dragScrolling);
}

TEST (KeyStripTest, VerticalDragSetsTheLevelWithinLimits)
{
    test::PlayerHarness harness;
    auto& model = harness.makeModel();
    KeyStrip strip (model);
    strip.setSize (600, 74);
    const juce::Point<float> down (300.0f, 60.0f);
    // 220 px cover the full range: 22 px up adds 0.1 to 0.6. 110 px up would reach 1.1 and is held
    // at 1.0, and 400 px down would go below zero and is held at 0.08.
    const struct
    {
        float dy;
        double level;
    } cases[] = { { -110.0f, 1.0 }, { -22.0f, 0.7 }, { 400.0f, 0.08 } };
    for (const auto& c : cases)
    {
        // The level outlasts a drag, so each case has to start again from 0.6.
        model.tonePlayer.setLevel (0.6);
        strip.mouseDown (test::mouseEvent (strip, down));
        strip.mouseDrag (dragEvent (strip, down, down + juce::Point<float> (0.0f, c.dy)));
        EXPECT_NEAR (model.tonePlayer.noteOnLevel(), c.level, 1e-9) << c.dy;
        strip.mouseUp (dragEvent (strip, down, down + juce::Point<float> (0.0f, c.dy)));
    }
}

TEST (KeyStripTest, NoToneWhileRecording)
{
    test::isolateUserFolders();
    test::PlayerHarness harness;
    auto& model = harness.makeModel();
    // An empty string means that the recording started; anything else is an error text.
    ASSERT_EQ (model.startSystemRecording(), "");
    ASSERT_TRUE (model.recorder.isRecording());
    KeyStrip strip (model);
    strip.setSize (600, 74);
    strip.mouseDown (test::mouseEvent (strip, { 300.0f, 60.0f }));
    // The key still counts as held; only its sound is suppressed during a recording.
    EXPECT_TRUE (strip.heldNote.has_value());
    EXPECT_FALSE (sounding (model.tonePlayer));
    strip.mouseUp (test::mouseEvent (strip, { 300.0f, 60.0f }));
    model.cancelSystemRecording();
}

TEST (HeatNoteChipTest, NoteNames)
{
    // The octave is midi / 12 - 1, so 0 to 11 all carry -1. Literals are split before the digit,
    // which would otherwise become part of the hex escape.
    const struct
    {
        int midi;
        const char* name;
    } cases[] = { { 60, "C4" },
        { 61,
            "C\xe2\x99\xaf"
            "4" },
        { 70,
            "B\xe2\x99\xad"
            "4" },
        { 69, "A4" },
        { 39,
            "E\xe2\x99\xad"
            "2" },
        { 0, "C-1" }, { 11, "B-1" }, { 107, "B7" } };
    for (const auto& c : cases)
        EXPECT_EQ (HeatNoteChip::noteName (c.midi), juce::String (juce::CharPointer_UTF8 (c.name))) << c.midi;
}

TEST (PianoKeyboardTest, ChipsAreKeptWhileTheHottestNotesStayAndAHeldOneFallsSilentWhenReplaced)
{
    test::PlayerHarness harness;
    auto& model = harness.makeModel();
    PianoKeyboard keyboard (model);
    keyboard.setSize (900, 74);

    model.heatmapEnabled = true;
    keyboard.refresh();
    EXPECT_TRUE (keyboard.chips.empty());
    EXPECT_EQ (keyboard.statusText, "Select a passage");

    PitchHeatmap heat;
    // Only the three heaviest notes get a chip, in falling order: 60, 64, 57. Note 67 is dropped.
    heat.weights = { { 57, 0.4 }, { 60, 1.0 }, { 64, 0.7 }, { 67, 0.2 } };
    model.heatmap = heat;
    keyboard.refresh();
    ASSERT_EQ (keyboard.chips.size(), 3u);
    EXPECT_EQ (keyboard.chips[0]->midi, 60);
    EXPECT_EQ (keyboard.chips[2]->midi, 57);
    EXPECT_TRUE (keyboard.statusText.isEmpty());
    EXPECT_EQ (keyboard.chips[1]->getX(), keyboard.chips[0]->getRight() + 5);

    // This raw pointer is good only while refresh() keeps the chip, so it is not used after the
    // order changes below.
    auto* held = keyboard.chips[0].get();
    held->mouseDown (test::mouseEvent (*held, { 3.0f, 3.0f }));
    EXPECT_TRUE (sounding (model.tonePlayer));
    // The mark shows that the same component is still there after refresh(). A rebuilt chip would
    // lack it, and the held note would have been cut off.
    test::mark (*held);
    keyboard.refresh();
    EXPECT_TRUE (test::isMarked (*keyboard.chips[0]));
    EXPECT_TRUE (sounding (model.tonePlayer));

    // 1.2 lifts 64 above the 1.0 of 60. The same three notes remain, but their order changes,
    // which is enough to replace the chips and end the held tone.
    heat.weights[64] = 1.2;
    model.heatmap = heat;
    keyboard.refresh();
    EXPECT_EQ (keyboard.chips[0]->midi, 64);
    EXPECT_FALSE (sounding (model.tonePlayer));

    model.heatmapEnabled = false;
    keyboard.refresh();
    EXPECT_TRUE (keyboard.chips.empty());
    EXPECT_TRUE (keyboard.statusText.isEmpty());
}

} // namespace
} // namespace orvanthe

namespace orvanthe
{
namespace
{

bool near (juce::Colour a, juce::Colour b)
{
    // Allows three steps per channel for rounding in blended colours. Alpha is not compared.
    return std::abs (a.getRed() - b.getRed()) <= 3 && std::abs (a.getGreen() - b.getGreen()) <= 3
        && std::abs (a.getBlue() - b.getBlue()) <= 3;
}

TEST (KeyStripTest, OctaveLabelsHaveACapHeightOfSevenPixelsAndStandOutFromTheirKey)
{
    test::PlayerHarness harness;
    auto& model = harness.makeModel();
    KeyStrip strip (model);
    strip.setSize (1400, 74);
    model.heatmapEnabled = true;

    // Middle C is white key 21: x 546 to 572, its label's ink in rows 61 to 68, under the heat disc.
    const struct
    {
        const char* name;
        bool held;
        double heat;
    } cases[] = { { "plain", false, 0.0 }, { "held", true, 0.0 }, { "warm", false, 0.5 }, { "hot", false, 1.0 },
        { "held and hot", true, 1.0 } };
    for (const bool dark : { false, true })
    {
        Theme::darkMode = dark;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + (dark ? " dark" : " light"));
            PitchHeatmap map;
            map.weights = { { 60, c.heat } };
            model.heatmap = map;
            // Set directly rather than by a press, so the key is painted as held without starting
            // a tone.
            strip.heldNote = c.held ? std::optional<int> (60) : std::nullopt;
            const auto image = test::snapshot (strip);
            // Taken from the key itself, 3 px in from its left edge and level with the label,
            // because heat and holding change the colour the label has to stand out from.
            const auto background = image.getPixelAt (549, 65);
            const auto ink = test::measureTextInk (image, { 547, 60, 24, 12 }, background, Theme::inkOn (background));
            EXPECT_GE (ink.rows, 7);
            EXPECT_GE (ink.strongestContrast, Theme::minimumTextContrast);
        }
    }
    strip.heldNote.reset();
    Theme::darkMode = false;
}

TEST (KeyStripTest, HeatIsPaintedOntoTheKeysAboveItsThreshold)
{
    test::PlayerHarness harness;
    auto& model = harness.makeModel();
    KeyStrip strip (model);
    strip.setSize (1400, 74);
    model.heatmapEnabled = true;
    const auto heat = juce::Colour (0xffc8402f);

    // A weight of 0.001 is under the threshold and must leave the plain key colour in both places.
    // At 1.0 the key is tinted with an opacity of 0.85 * 0.88 = 0.748, while the disc has the full
    // colour.
    const struct
    {
        double weight;
        juce::Colour below, disc; // at the key's centre 6 px above its bottom, and at the disc's centre
    } cases[] = {
        { 0.001, Theme::surface(), Theme::surface() },
        { 1.0, Theme::surface().overlaidWith (heat.withAlpha (0.85f * 0.88f)), heat },
    };
    for (const auto& c : cases)
    {
        PitchHeatmap map;
        map.weights = { { 60, c.weight } };
        model.heatmap = map;
        const auto image = test::snapshot (strip);
        // x 559 is the centre of middle C, and row 68 is 6 px above the bottom edge at 74.
        EXPECT_TRUE (near (image.getPixelAt (559, 68), c.below))
            << c.weight << " " << image.getPixelAt (559, 68).toString();
        // 74 - 15 - 7 is row 52, the centre of the disc.
        EXPECT_TRUE (near (image.getPixelAt (559, 74 - 15 - 7), c.disc))
            << c.weight << " " << image.getPixelAt (559, 52).toString();
    }
}

} // namespace
} // namespace orvanthe
