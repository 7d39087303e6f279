/*
 * Builds a player's transport, speed, pitch, loop, channel and panel controls, keeps them in step
 * with a PlayerModel and places them by pixel arithmetic. The constructor wires handlers that call
 * the model, then runs refresh() once so the controls start from real values; the handlers
 * themselves don't update what is displayed, which is left to refresh(). resized() picks one of
 * four arrangements and hands slices of the bounds to the layout helpers, which work with fixed
 * block sizes. The width limits and row heights in preferredHeight() and resized() describe the
 * same rows, so they have to change together.
 */
#include "views/ControlBar.h"

#include "look/AppFonts.h"
#include "look/Menus.h"
#include "look/Theme.h"

#include <cmath>

namespace orvanthe
{
namespace
{

// Measures at 10 pt bold and adds 26 pixels around the text. compactContentWidth() and the layouts
// share it, so a pill gets the same width in the sum as on screen.
int pillWidth (const juce::String& text)
{
    return AppFonts::textWidth (text, 10.0f, AppFonts::Weight::Bold) + 26;
}

/** x of a block `blockWidth` wide in a slice: centred, overhanging equally, when the slice is narrower. */
int blockX (juce::Rectangle<int> slice, int blockWidth)
{
    // A 166 wide block in a 100 wide slice at x = 200 starts at 200 - 66 / 2 = 167. When the slice
    // is wide enough the jmax gives 0 and the block starts at the slice's left edge.
    return slice.getX() - juce::jmax (0, blockWidth - slice.getWidth()) / 2;
}

// Assigns plain fields and asks for no repaint, which is enough while the constructor is still
// building the bar.
void setLabel (
    InkLabel& label, const juce::String& text, float size, AppFonts::Weight weight, juce::Justification justification)
{
    label.text = text;
    label.size = size;
    label.weight = weight;
    label.justification = justification;
}

// Leaves the slider alone when it already holds the value, so a refresh() that changes nothing
// does not call setValue on each slider.
void setSliderValue (LineSlider& slider, double value)
{
    if (slider.value != value)
        slider.setValue (value);
}

} // namespace

ControlBar::ControlBar (PlayerModel& playerModel, bool isCompact)
    : model (playerModel)
    , compact (isCompact)
    , zoomSlider (playerModel)
{
    addAndMakeVisible (zoomSlider);
    addAndMakeVisible (speakerGlyph);
    addAndMakeVisible (speakerWavesGlyph);

    volumeSlider.setTooltip ("Volume");
    volumeSlider.onChange = [this] (double v) { model.setVolume (v); };
    addAndMakeVisible (volumeSlider);

    playButton.onClick = [this] { model.togglePlayPause(); };
    addAndMakeVisible (playButton);
    stopButton.setTooltip ("Pause and return to loop start / top");
    stopButton.onClick = [this] { model.stopPressed(); };
    addAndMakeVisible (stopButton);
    seekBackButton.caption = "5";
    seekBackButton.onClick = [this] { model.seekBy (-5.0); };
    addAndMakeVisible (seekBackButton);
    seekForwardButton.caption = "5";
    seekForwardButton.onClick = [this] { model.seekBy (5.0); };
    addAndMakeVisible (seekForwardButton);

    setLabel (speedReadout, "100%", 10.0f, AppFonts::Weight::Bold, juce::Justification::centredRight);
    addAndMakeVisible (speedReadout);

    for (size_t i = 0; i < presetButtons.size(); ++i)
    {
        // Copied so that the click handler can capture the number by value; the loop index is gone
        // by the time a button is clicked.
        const auto preset = presets[i];
        presetButtons[i] = std::make_unique<SmallButton> (juce::String (preset));
        presetButtons[i]->fixedWidth = 30;
        // The presets are whole percentages and the model takes a factor, so 65 becomes 0.65.
        // Dividing by 100.0 rather than 100 avoids integer division, which would give 0.
        presetButtons[i]->onClick = [this, preset] { model.setSpeed (preset / 100.0); };
        addAndMakeVisible (*presetButtons[i]);
    }

    addAndMakeVisible (tortoiseGlyph);
    addAndMakeVisible (hareGlyph);
    // The range comes from the same SpeedRange constants as the slider's limits, so tooltip and
    // slider can't drift apart. The bytes in the middle are a UTF-8 en dash, hence the
    // CharPointer_UTF8 wrapper.
    speedSlider.setTooltip ("Speed: " + juce::String (juce::roundToInt (SpeedRange::slowest * 100.0))
        + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93"))
        + juce::String (juce::roundToInt (SpeedRange::fastest * 100.0)) + "%");
    speedSlider.onChange = [this] (double v) { model.setSpeed (v / 100.0); };
    addAndMakeVisible (speedSlider);

    addAndMakeVisible (semitoneReadout);
    centsReadout.onDoubleClick = [this] { model.setCents (0); };
    addAndMakeVisible (centsReadout);

    // The literal is split because a hex escape takes in as many hex digits as follow it: written
    // as one string, the 0 would become part of the last escape instead of a character after the
    // plus-minus sign.
    pitchReset.setTooltip (juce::CharPointer_UTF8 ("reset pitch to \xc2\xb1"
                                                   "0"));
    pitchReset.onClick = [this] { model.resetPitch(); };
    addAndMakeVisible (pitchReset);
    fineTuneReset.setTooltip (juce::CharPointer_UTF8 ("Reset fine tune to 0\xc2\xa2"));
    fineTuneReset.onClick = [this] { model.setCents (0); };
    addAndMakeVisible (fineTuneReset);

    setLabel (flatLabel, juce::CharPointer_UTF8 ("\xe2\x99\xad"), 13.0f, AppFonts::Weight::Bold,
        juce::Justification::centred);
    flatLabel.signHeight = 12.0f;
    addAndMakeVisible (flatLabel);
    setLabel (sharpLabel, juce::CharPointer_UTF8 ("\xe2\x99\xaf"), 13.0f, AppFonts::Weight::Bold,
        juce::Justification::centred);
    sharpLabel.signHeight = 12.0f;
    addAndMakeVisible (sharpLabel);
    setLabel (fineLabel, "Fine", 9.0f, AppFonts::Weight::Regular, juce::Justification::centredLeft);
    fineLabel.muted = true;
    addAndMakeVisible (fineLabel);

    // Rounds before the cast, because a cast alone cuts towards zero: 2.6 gives 3 instead of 2,
    // and -2.6 gives -3 instead of -2. The cents slider does the same.
    semitoneSlider.onChange = [this] (double v) { model.setSemitones ((int) std::round (v)); };
    addAndMakeVisible (semitoneSlider);
    centsSlider.onChange = [this] (double v) { model.setCents ((int) std::round (v)); };
    addAndMakeVisible (centsSlider);

    loopPill.onClick = [this] { model.toggleLoop(); };
    addAndMakeVisible (loopPill);
    // The new state is worked out from the model at the moment of the click, not from the pill's
    // own flag, which is only as recent as the last refresh(). The panel toggles below follow the
    // same pattern.
    monoPill.onClick = [this] { model.setMonoSum (! model.monoSum); };
    addAndMakeVisible (monoPill);

    setLabel (leftLabel, "L", 10.0f, AppFonts::Weight::Regular, juce::Justification::centred);
    setLabel (rightLabel, "R", 10.0f, AppFonts::Weight::Regular, juce::Justification::centred);
    // The labels and the slider are children of blendGroup, not of the bar, so refresh() can fade
    // and disable all three through one component. Their bounds are therefore relative to the
    // group.
    blendGroup.addAndMakeVisible (leftLabel);
    blendGroup.addAndMakeVisible (rightLabel);
    blendSlider.setTooltip ("Slide toward L or R to isolate that channel; double-click resets");
    blendSlider.onChange = [this] (double v) { model.setChannelBlend (v); };
    blendSlider.onDoubleClick = [this] { model.setChannelBlend (0.0); };
    blendGroup.addAndMakeVisible (blendSlider);
    addAndMakeVisible (blendGroup);

    eqToggle.setTooltip ("Tone controls for this track");
    eqToggle.onClick = [this] { model.setEQPanelVisible (! model.eqPanelVisible); };
    addAndMakeVisible (eqToggle);
    keyboardToggle.setTooltip ("Reference keyboard");
    keyboardToggle.onClick = [this] { model.setKeyboardVisible (! model.keyboardVisible); };
    addAndMakeVisible (keyboardToggle);
    notesToggle.setTooltip ("Notes on this track");
    notesToggle.onClick = [this] { model.setNotesPanelVisible (! model.notesPanelVisible); };
    addAndMakeVisible (notesToggle);
    videoToggle.onClick = [this] { model.setVideoVisible (! model.videoVisible); };
    addAndMakeVisible (videoToggle);

    if (compact)
    {
        // The compact form still constructs and wires these controls, so refresh() can update them
        // without checking the form; they are only hidden. The compact branch of resized() gives
        // them no bounds, so a control added to the bar needs an entry here if the compact form
        // should not show it.
        for (auto* c : std::initializer_list<juce::Component*> { &zoomSlider, &eqToggle, &keyboardToggle, &notesToggle,
                 &videoToggle, &semitoneReadout, &centsReadout, &pitchReset, &fineTuneReset, &flatLabel, &sharpLabel,
                 &fineLabel, &semitoneSlider, &centsSlider, &loopPill, &blendGroup })
            c->setVisible (false);
        monoPill.setTooltip ("Both channels in both ears, for every note played here");
    }

    refresh();
}

ControlBar::~ControlBar() = default;

// True only if a track is selected, it names a video file and that file is on disk now. The disk
// is checked on each call, so a file that was removed counts as no video from the next refresh()
// on.
bool ControlBar::selectedTrackHasVideo() const
{
    const auto track = model.selectedTrack();
    return track.has_value() && track->videoFileName.isNotEmpty() && model.store->videoFile (*track).existsAsFile();
}

// Copies the model's state into the controls and changes nothing in the model. Sliders go through
// setSliderValue(); many other controls just have fields assigned, which is why the whole bar is
// repainted at the end.
void ControlBar::refresh()
{
    setSliderValue (volumeSlider, juce::jlimit (0.0, 1.0, model.volume));

    const auto wantedIcon = model.playing ? Icon::Pause : Icon::Play;
    if (model.playing)
    {
        playButton.activeFill = Theme::strongFill();
        playButton.iconColour = Theme::inkOnStrong();
    }
    else
    {
        // Clearing the optional colours hands the button back to its own default look, so the fill
        // set while playing doesn't stay after a pause.
        playButton.activeFill.reset();
        playButton.iconColour.reset();
    }
    playButton.icon = wantedIcon;

    // The rounded percentage drives the readout and the preset highlight, while the slider gets
    // the exact value. A speed of 0.748 reads 75% and lights the 75 button, with the slider at
    // 74.8.
    const auto percent = (int) std::round (model.speed * 100.0);
    speedReadout.setText (juce::String (percent) + "%");
    for (size_t i = 0; i < presetButtons.size(); ++i)
        presetButtons[i]->toggled = percent == presets[i];
    setSliderValue (speedSlider, model.speed * 100.0);

    // The + flag prints a sign for zero and positive values as well: 3 gives "+3 st", 0 gives "+0
    // st" and -2 gives "-2 st".
    semitoneReadout.setText (juce::String::formatted ("%+d st", model.semitones));
    centsReadout.setText (
        juce::String::formatted ("%+d", model.cents) + juce::String (juce::CharPointer_UTF8 ("\xc2\xa2")));
    // Fades only when semitones and cents are both 0, while the fine tune button looks at cents
    // alone. Alpha affects drawing only, so a faded button still takes clicks.
    pitchReset.setAlpha (model.semitones == 0 && model.cents == 0 ? 0.25f : 1.0f);
    fineTuneReset.setAlpha (model.cents == 0 ? 0.25f : 1.0f);
    setSliderValue (semitoneSlider, (double) model.semitones);
    setSliderValue (centsSlider, (double) model.cents);

    loopPill.toggled = model.loopEnabled;
    // A loop needs both ends, so the pill stays dimmed while either point is unset.
    loopPill.dimmed = ! (model.loopA.has_value() && model.loopB.has_value());

    const bool stereo = model.engine.channelCount() >= 2;
    monoPill.toggled = model.monoSum;
    monoPill.dimmed = ! stereo;

    // Marks the side the blend leans to: -0.3 makes L bold and coloured, 0.3 does so for R, and
    // exactly 0.0 leaves both muted. The fields are set directly, so the label is repainted here.
    const auto sideLabel = [this] (InkLabel& label, bool active)
    {
        label.weight = active ? AppFonts::Weight::Bold : AppFonts::Weight::Regular;
        if (active)
            label.colour = Theme::darkMode ? juce::Colour (0xfff9ae58) : juce::Colour (0xff000000);
        else
            label.colour = Theme::inkMuted();
        label.repaint();
    };
    sideLabel (leftLabel, model.channelBlend < 0.0);
    sideLabel (rightLabel, model.channelBlend > 0.0);
    setSliderValue (blendSlider, model.channelBlend);
    blendGroup.setAlpha (stereo ? 1.0f : 0.35f);
    // The second argument covers the children. With only the first one false, the slider inside
    // the group would still react to the mouse on a track with fewer than two channels.
    blendGroup.setInterceptsMouseClicks (stereo, stereo);

    eqToggle.toggled = model.eqPanelVisible;
    const auto activeWhen = [] (TransportCircle& circle, bool on)
    {
        if (on)
            circle.activeFill = Theme::selected();
        else
            circle.activeFill.reset();
    };
    activeWhen (keyboardToggle, model.keyboardVisible);
    activeWhen (notesToggle, model.notesPanelVisible);

    const bool hasVideo = selectedTrackHasVideo();
    // Lit only when a picture can really be showing: the panel is switched on, the file exists and
    // playback of the video has not failed.
    activeWhen (videoToggle, model.videoVisible && hasVideo && ! model.videoFailed);
    if (hasVideo)
    {
        videoToggle.setAlpha (model.videoFailed ? 0.35f : 1.0f);
        videoToggle.setTooltip (model.videoFailed ? "This video can't be shown on this computer"
                : model.videoVisible              ? "Hide the video (V)"
                                                  : "Show the video (V)");
    }
    else
    {
        videoToggle.setAlpha (0.35f);
        videoToggle.setTooltip ("Video: drop a video file in and its picture plays here");
    }

    zoomSlider.viewportChanged();
    // Repainting the bar also redraws the children lying in it, which picks up the icon, toggled,
    // dimmed and fill fields assigned above.
    repaint();
}

// The heights are the sums of the rows in resized(): 41 + 12 + 46 = 99 for two rows and 38 + 10 +
// 41 + 10 + 46 = 145 for three. The compact form has a single row at any width.
int ControlBar::preferredHeight (int width) const
{
    if (compact || width >= 1044)
        return 46;
    return width >= 540 ? 99 : 145;
}

// The bar draws nothing of its own; what is visible comes from its child components.
void ControlBar::paint (juce::Graphics&) { }

// Takes up 158 by 16 pixels: a 9 wide glyph, a gap of 6, the 128 wide slider, another 6 and the
// second 9 wide glyph. Callers reserve exactly 158, so a change here must reach them too.
void ControlBar::layoutVolumeRow (int x, int y)
{
    speakerGlyph.setBounds (x, y, 9, 16);
    volumeSlider.setBounds (x + 15, y, 128, 16);
    speakerWavesGlyph.setBounds (x + 149, y, 9, 16);
}

// Two 16 pixel lines with 9 between them make a block 41 high, the figure callers use to centre
// it.
void ControlBar::layoutLeftColumn (int x, int top)
{
    zoomSlider.setBounds (x, top, 158, 16);
    layoutVolumeRow (x, top + 25);
}

void ControlBar::layoutTransportAndSeek (juce::Rectangle<int> row, int gap)
{
    const int y = row.getY(), h = row.getHeight();
    // The play and stop pair is 38 + 8 + 38 = 84 wide and the seek pair 30 + 6 + 30 = 66. With a
    // gap of 16 the row needs 166, with 12 it needs 162, which are the widths callers pass. `row`
    // is a copy, so slicing it doesn't affect the caller.
    const int transport = blockX (row.removeFromLeft (84), 84);
    playButton.setBounds (transport, y + (h - 38) / 2, 38, 38);
    stopButton.setBounds (transport + 46, y + (h - 38) / 2, 38, 38);
    row.removeFromLeft (gap);
    const int seek = blockX (row.removeFromLeft (66), 66);
    seekBackButton.setBounds (seek, y + (h - 30) / 2, 30, 30);
    seekForwardButton.setBounds (seek + 36, y + (h - 30) / 2, 30, 30);
}

// Four 30 pixel circles at steps of 46 take 138 + 30 = 168, the width that resized() sets aside at
// the right.
void ControlBar::layoutToggleBlock (int x, int y)
{
    eqToggle.setBounds (x, y, 30, 30);
    keyboardToggle.setBounds (x + 46, y, 30, 30);
    notesToggle.setBounds (x + 92, y, 30, 30);
    videoToggle.setBounds (x + 138, y, 30, 30);
}

int ControlBar::compactContentWidth() const
{
    // 652 is the sum of the fixed parts in the compact branch of resized(): 158 + 24 + 166 + 32 +
    // 240 + 32. Changing a block or gap there means changing it here.
    return 652 + pillWidth (monoPill.text);
}

void ControlBar::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    auto area = getLocalBounds();

    if (compact)
    {
        const int m = pillWidth (monoPill.text);
        // Never wider than the bar, so the start below can't be negative. With W = 800 and a 60
        // wide pill the content is 712 and starts at 44; when W is smaller than the content, it
        // starts at 0 and the blocks on the right get what is left.
        const int content = juce::jmin (compactContentWidth(), W);
        auto row = area.withX ((W - content) / 2).withWidth (content);
        const auto volume = row.removeFromLeft (158);
        layoutVolumeRow (blockX (volume, 158), (H - 16) / 2);
        row.removeFromLeft (24);
        layoutTransportAndSeek (row.removeFromLeft (166), 16);
        row.removeFromLeft (32);
        const auto speed = row.removeFromLeft (240);
        layoutSpeed ({ blockX (speed, 240), (H - 41) / 2, 240, 41 });
        row.removeFromLeft (32);
        monoPill.setBounds (row.getX(), (H - 24) / 2, juce::jmin (row.getWidth(), m), 24);
        return;
    }

    if (W >= 1044)
    {
        layoutLeftColumn (blockX (area.removeFromLeft (158), 158), (H - 41) / 2);
        area.removeFromLeft (16);
        layoutTransportAndSeek (area.removeFromLeft (166), 16);
        area.removeFromLeft (16);
        // The right-hand blocks are cut off before the speed and pitch block is placed, since that
        // one is flexible and takes whatever remains. At W = 1044 this is 384 pixels.
        const auto toggles = area.removeFromRight (168);
        layoutToggleBlock (blockX (toggles, 168), (H - 30) / 2);
        area.removeFromRight (16);
        layoutToggles (area.removeFromRight (104));
        area.removeFromRight (16);
        layoutSpeedPitch (area);
        return;
    }

    if (W >= 540)
    {
        const auto row1 = area.removeFromTop (juce::jmin (H, 41));
        area.removeFromTop (12);
        auto row2 = area.removeFromTop (46);
        const int h = row1.getHeight();
        layoutLeftColumn (0, row1.getY() + (h - 41) / 2);
        layoutToggleBlock (W - 168, row1.getY() + (h - 30) / 2);
        const int middle = W - 158 - 16 - 168 - 16;
        // Centres the 166 wide transport row in the space between the left column and the toggles,
        // where 174 is the column's 158 plus a gap of 16. At W = 540 the middle is 182 wide, so
        // the row starts at 174 + 8 = 182.
        const int gx = 174 + (middle - 166) / 2;
        layoutTransportAndSeek ({ gx, row1.getY(), 166, h }, 16);
        layoutToggles (row2.removeFromRight (104));
        row2.removeFromRight (16);
        layoutSpeedPitch (row2);
        return;
    }

    const auto row1 = area.removeFromTop (juce::jmin (H, 38));
    const int h1 = row1.getHeight();
    layoutTransportAndSeek (row1.withWidth (162), 12);
    layoutToggleBlock (W - 168, row1.getY() + (h1 - 30) / 2);
    area.removeFromTop (10);
    layoutSpeedPitch (area.removeFromTop (41));
    area.removeFromTop (10);
    auto row3 = area.removeFromTop (46);
    layoutLeftColumn (0, row3.getY() + (row3.getHeight() - 41) / 2);
    // The left column has first claim on its 158 pixels. At W = 250 the pills get 92 instead of
    // 104, and layoutToggles() shrinks them to fit.
    layoutToggles (row3.removeFromRight (juce::jmin (W - 158, 104)));
}

// Fills a block 41 high: a 22 pixel line with readout and presets, a gap of 3, then a 16 pixel
// line with the slider. The readout and five presets at 34 each need 38 + 170 = 208, the minimum
// that layoutSpeedPitch() keeps.
void ControlBar::layoutSpeed (juce::Rectangle<int> area)
{
    const int x = area.getX();
    const int y = area.getY();
    const int w = area.getWidth();
    const int readoutWidth = juce::jmin (w, 38);
    speedReadout.setBounds (x, y, readoutWidth, 22);
    int px = x + readoutWidth;
    for (auto& button : presetButtons)
    {
        px += 4;
        button->setBounds (px, y, 30, 22);
        px += 30;
    }
    const int line = y + 25;
    tortoiseGlyph.setBounds (x, line, 10, 16);
    hareGlyph.setBounds (x + w - 10, line, 10, 16);
    // Leaves out 16 at each end, 10 for the glyph and 6 for the gap. The jmax keeps the width from
    // turning negative in a very narrow area.
    speedSlider.setBounds (x + 16, line, juce::jmax (0, w - 32), 16);
}

void ControlBar::layoutSpeedPitch (juce::Rectangle<int> area)
{
    const int top = area.getY() + (area.getHeight() - 41) / 2;
    const int w = area.getWidth();
    // Three columns share the width left after two gaps of 20. At w = 700 each gets 220; at w =
    // 384 speed holds its minimum of 208 and the pitch columns get 68 each.
    const int speedWidth = juce::jmax (208, (w - 40) / 3);
    const int pitchWidth = juce::jmax (0, ((w - 40) - speedWidth) / 2);

    const auto speed = area.removeFromLeft (speedWidth);
    layoutSpeed ({ speed.getX(), top, speed.getWidth(), 41 });
    area.removeFromLeft (20);
    const auto semis = area.removeFromLeft (pitchWidth);
    area.removeFromLeft (20);
    // The cents column takes the remainder, including a pixel lost in the halving: at w = 385 the
    // semitones get 68 and the cents 69.
    const auto cents = area;

    const auto bubbleAndReset = [top] (juce::Rectangle<int> block, ReadoutBubble& bubble, TransportCircle& reset)
    {
        const int bubbleWidth = juce::jmin (54, block.getWidth());
        bubble.setBounds (block.getX(), top, bubbleWidth, 22);
        // One pixel lower than the bubble, which centres the 20 high button on its 22 high line.
        reset.setBounds (block.getX() + bubbleWidth + 5, top + 1, 20, 20);
    };
    const int line = top + 25;

    bubbleAndReset (semis, semitoneReadout, pitchReset);
    flatLabel.setBounds (semis.getX(), line, 10, 16);
    sharpLabel.setBounds (semis.getRight() - 10, line, 10, 16);
    semitoneSlider.setBounds (semis.getX() + 16, line, juce::jmax (0, semis.getWidth() - 32), 16);

    bubbleAndReset (cents, centsReadout, fineTuneReset);
    // Must measure with the size and weight that the constructor gives fineLabel, otherwise the
    // text could be cut off or leave a wrong gap before the slider.
    const int fineWidth = AppFonts::textWidth (fineLabel.text, 9.0f, AppFonts::Weight::Regular) + 2;
    fineLabel.setBounds (cents.getX(), line, fineWidth, 16);
    centsSlider.setBounds (cents.getX() + fineWidth + 6, line, juce::jmax (0, cents.getWidth() - fineWidth - 6), 16);
}

void ControlBar::layoutToggles (juce::Rectangle<int> area)
{
    const int x = area.getX();
    const int w = area.getWidth();
    const int top = area.getY() + (area.getHeight() - 46) / 2;
    const int loopWidth = juce::jmin (w, pillWidth (loopPill.text));
    loopPill.setBounds (x, top, loopWidth, 24);
    const int monoX = x + loopWidth + 6;
    // Loop gets its full width first and Mono what remains after a gap of 6, down to 0 when there
    // is no room.
    monoPill.setBounds (monoX, top, juce::jmax (0, juce::jmin (x + w - monoX, pillWidth (monoPill.text))), 24);
    blendGroup.setBounds (x, top + 30, 100, 16);
    leftLabel.setBounds (0, 0, 8, 16);
    rightLabel.setBounds (92, 0, 8, 16);
    blendSlider.setBounds (13, 0, 74, 16);
}

// Lists the same settings that resetToDefault() restores, so both need the same edit when one is
// added. Volume and the panel toggles are not part of either.
bool ControlBar::canResetToDefault() const
{
    return ! (model.speed == 1.0 && model.semitones == 0 && model.cents == 0 && ! model.monoSum
        && model.channelBlend == 0.0 && ! model.loopEnabled);
}

void ControlBar::resetToDefault()
{
    model.resetSpeed();
    model.resetPitch();
    model.setMonoSum (false);
    model.setChannelBlend (0.0);
    // The model is asked to toggle, so this must run only while the loop is on; otherwise a reset
    // would switch it on.
    if (model.loopEnabled)
        model.toggleLoop();
}

void ControlBar::mouseDown (const juce::MouseEvent& e)
{
    // Opens the menu on a right click or a Ctrl click and ignores plain clicks. Clicks on a child
    // control go to that child, so this sees the bare parts of the bar and the blend group while
    // it lets clicks through.
    if (! (e.mods.isRightButtonDown() || e.mods.isCtrlDown()))
        return;

    juce::PopupMenu menu;
    // The menu is asynchronous, so the bar may be deleted before an item is chosen. The
    // SafePointer then becomes null and the choice does nothing.
    juce::Component::SafePointer<ControlBar> safeThis (this);
    menu.addItem ("Reset to Default", canResetToDefault(), false,
        [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->resetToDefault();
        });
    menu.showMenuAsync (Menus::atMouse());
}

} // namespace orvanthe
