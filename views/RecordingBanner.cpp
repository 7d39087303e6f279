/*
 * Draws the state of a running recording and forwards its two buttons to the model. Nothing about
 * the recording is stored here: each paint asks the recorder whether audio has arrived and how
 * long it has run, then picks the dot, title and hint to match. A timer tied to visibility drives
 * those paints.
 */
#include "views/RecordingBanner.h"

#include "look/AppFonts.h"
#include "look/Theme.h"

#include <algorithm>
#include <cmath>

namespace orvanthe
{

RecordingBanner::RecordingBanner (PlayerModel& m)
    : model (m)
{
    stopButton.toggled = true;
    stopButton.onClick = [this] { model.stopSystemRecordingAndImport(); };
    cancelButton.onClick = [this] { model.cancelSystemRecording(); };
    addAndMakeVisible (stopButton);
    addAndMakeVisible (cancelButton);
}

RecordingBanner::~RecordingBanner()
{
    stopTimer();
}

void RecordingBanner::visibilityChanged()
{
    // isVisible reads this component's own flag, so hiding only a parent leaves the timer running.
    if (isVisible())
        startTimer (125);
    else
        stopTimer();
}

void RecordingBanner::timerCallback()
{
    repaint();
    if (onTick)
        onTick();
}

juce::String RecordingBanner::titleText (bool hasAudio, double elapsedSeconds)
{
    if (! hasAudio)
        return juce::String (juce::CharPointer_UTF8 ("Waiting for audio\xe2\x80\xa6"));
    // A non-finite time becomes 0 because casting it to int would be undefined. Fractions are
    // dropped and minutes run on past an hour: 75.9 gives "1:15" and 3600 gives "60:00".
    const auto seconds = std::isfinite (elapsedSeconds) ? std::max (0, (int) elapsedSeconds) : 0;
    return "Recording system audio  " + juce::String::formatted ("%d:%02d", seconds / 60, seconds % 60);
}

float RecordingBanner::pulseAlpha (juce::uint32 milliseconds)
{
    // The absolute sine repeats about every 785 ms, so the 125 ms ticks draw roughly six steps of
    // each pulse.
    return (float) (std::abs (std::sin ((double) milliseconds * 0.004)) * 0.4 + 0.6);
}

void RecordingBanner::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto stopWidth = stopButton.preferredWidth();
    const auto cancelWidth = cancelButton.preferredWidth();
    const auto pair = stopWidth + 8 + cancelWidth;
    // Centres the pair between 16-pixel margins: at width 300 with buttons 80 and 60 wide, 16 +
    // (268 - 148) / 2 = 76. If the pair is wider than that space, it overhangs both sides about
    // equally.
    const auto left = 16 + (std::max (0, w - 32) - pair) / 2;
    const auto rowTop = h - 34;
    const auto y = rowTop + (34 - 12 - 22) / 2;
    stopButton.setBounds (left, y, stopWidth, 22);
    cancelButton.setBounds (left + stopWidth + 8, y, cancelWidth, 22);
}

void RecordingBanner::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (Theme::surface());
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (Theme::line());
    g.drawRoundedRectangle (bounds.reduced (0.5f), 6.0f, 1.0f);

    const auto pulse = juce::Colour (0xffc8402f).withAlpha (pulseAlpha (juce::Time::getMillisecondCounter()));
    const auto cellWidth = std::max (0, std::min (14, w - 32));
    const auto cellHeight = std::min (h, 44);
    const auto cell = juce::Rectangle<int> (16, 0, cellWidth, cellHeight).toFloat();
    const auto hasAudio = model.recorder.hasAudio();
    g.setColour (pulse);
    if (hasAudio)
        g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (cell.getCentre()));
    else
        g.drawEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (cell.getCentre()), 2.0f);

    // The title normally starts at 16 + 14 + 8 = 38. On a narrow card the gap shrinks first: at
    // width 50 it starts at 34 and has no width left.
    const auto titleLeft = std::min (16 + cellWidth + 8, std::max (16 + cellWidth, w - 16));
    g.setColour (Theme::ink());
    g.setFont (AppFonts::font (10, AppFonts::Weight::Bold));
    g.drawText (titleText (hasAudio, model.recorder.elapsedSeconds()), titleLeft, 0, std::max (0, w - 16 - titleLeft),
        cellHeight, juce::Justification::centredLeft, false);
    if (hasAudio)
        return;
    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (10, AppFonts::Weight::Regular));
    g.drawText ("play something on your computer", 16, 30, std::max (0, w - 32), h <= 30 ? 0 : std::min (h - 30, 14),
        juce::Justification::centredLeft, false);
}

} // namespace orvanthe
