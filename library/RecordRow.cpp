/*
 * A button row that starts and stops system recording through the model and shows its progress.
 * The recorder holds the state: clicks, refresh, the timer and paint each ask it anew. While
 * recording, a 100 ms timer repaints the row so the time, the level bar and the pulsing dot move.
 */
#include "library/RecordRow.h"

#include "look/AppFonts.h"
#include "look/Menus.h"
#include "look/Theme.h"

#include <cmath>

namespace orvanthe
{

// Has no alpha bits, so red() can put its own in the top byte.
static constexpr juce::uint32 recordRed = 0xc8402f;

RecordRow::RecordRow (PlayerModel& m)
    : model (m)
{
    setTooltip ("Record what this computer is playing, straight into the library");
    onClick = [this] {
        if (model.recorder.isRecording())
        {
            stopTimer();
            model.stopSystemRecordingAndImport();
        }
        else if (model.startSystemRecording().isEmpty())
        {
            startTimer (100);
        }
        repaint();
    };
}

RecordRow::~RecordRow()
{
    stopTimer();
}

void RecordRow::refresh()
{
    const bool recording = model.recorder.isRecording();
    // Starts the timer only when it is idle, since startTimer on a running timer resets its
    // countdown and frequent refreshes could hold back the tick.
    if (recording && ! isTimerRunning())
        startTimer (100);
    else if (! recording && isTimerRunning())
        stopTimer();
    repaint();
}

void RecordRow::timerCallback()
{
    // Catches a recording that ended without a click here; the repaint below then restores the
    // idle look.
    if (! model.recorder.isRecording())
        stopTimer();
    repaint();
}

void RecordRow::mouseDown (const juce::MouseEvent& e)
{
    if (! Menus::isPopupClick (e))
    {
        FlatButtonBase::mouseDown (e);
        return;
    }
    if (! model.recorder.isRecording())
        return;

    // The menu is asynchronous and may outlive this row, so its action captures the model instead
    // of the row.
    auto& m = model;
    juce::PopupMenu menu;
    menu.addItem ("Cancel Recording (discard)", [&m] { m.cancelSystemRecording(); });
    menu.showMenuAsync (Menus::atMouse());
}

juce::String RecordRow::timeText (double elapsedSeconds)
{
    // Zero, negative and non-finite times show as 0:00. Fractions are dropped and minutes do not
    // roll into hours: 75.9 gives 1:15 and 3725 gives 62:05.
    const int s = elapsedSeconds > 0.0 && std::isfinite (elapsedSeconds) ? (int) elapsedSeconds : 0;
    return juce::String::formatted ("%d:%02d", s / 60, s % 60)
           + juce::String (juce::CharPointer_UTF8 ("  \xe2\x80\x94  Stop & Save"));
}

int RecordRow::meterWidth (float peak, int width)
{
    // Clamped before scaling, so a peak of 1.7 fills the bar and a non-finite one leaves it empty;
    // 0.5 of width 101 gives 50.
    const float v = std::isfinite (peak) ? juce::jlimit (0.0f, 1.0f, peak) : 0.0f;
    return std::min (width, (int) (v * (float) width));
}

float RecordRow::pulse (bool recording, juce::uint32 ms)
{
    // Swings between 0.6 and 1.0, repeating about every 785 ms; an idle row stays at full
    // strength.
    return recording ? std::abs (std::sin ((float) ms * 0.004f)) * 0.4f + 0.6f : 1.0f;
}

static juce::Colour red (float alpha)
{
    // Turns the fraction into an alpha byte: 0.16 becomes 41, and values outside 0 to 1 are
    // clamped.
    const auto a = alpha <= 0.0f ? 0 : alpha >= 1.0f ? 0xff : juce::roundToInt (alpha * 255.0f);
    return juce::Colour ((juce::uint32) (a << 24) | recordRed);
}

void RecordRow::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = std::max (0, getHeight());
    const bool recording = model.recorder.isRecording();

    g.setColour (recording ? Theme::selected().withAlpha ((juce::uint8) 0x80) : hover ? Theme::hover() : Theme::surface());
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 8.0f);
    g.setColour (recording ? juce::Colour (0x99c8402fu) : Theme::line());
    g.drawRoundedRectangle (0.5f, 0.5f, (float) std::max (w - 1, 0), (float) std::max (h - 1, 0), 8.0f, 1.0f);

    // Splits the width without going negative. At 200 the dot gets 20, the gap 10 and the text 146
    // from x 42; at 40 the dot gets 16 and the text nothing.
    const int avail = std::max (0, w - 24);
    const int dw = std::min (avail, 20);
    const float p = pulse (recording, clock());
    g.setColour (red (0.16f * p));
    g.fillEllipse (12.0f + (float) (dw - 20) / 2.0f, (float) (h - 20) / 2.0f, 20.0f, 20.0f);
    g.setColour (red (p));
    g.fillEllipse (12.0f + (float) (dw - 11) / 2.0f, (float) (h - 11) / 2.0f, 11.0f, 11.0f);

    const int rest = avail - dw;
    const int gap = std::min (rest, 10);
    const int tx = 12 + dw + gap;
    const int tw = rest - gap;
    g.setColour (Theme::ink());
    g.setFont (AppFonts::font (12, AppFonts::Weight::Medium));

    if (! recording)
    {
        g.drawText ("Record system audio", tx, 0, tw, h, juce::Justification::centredLeft, true);
        return;
    }

    // Centres a 30-pixel block: 16 for the time, then either the bar 21 down or the 14-pixel
    // waiting text.
    const int ty = (h - 30) / 2;
    g.drawText (timeText (model.recorder.elapsedSeconds()), tx, ty, tw, 16, juce::Justification::centredLeft, true);
    if (model.recorder.hasAudio())
    {
        g.setColour (Theme::line().withAlpha ((juce::uint8) 0x99));
        g.fillRoundedRectangle ((float) tx, (float) (ty + 21), (float) tw, 3.0f, 1.5f);
        g.setColour (red (1.0f));
        g.fillRoundedRectangle (
            (float) tx, (float) (ty + 21), (float) meterWidth (model.recorder.peakLevel(), tw), 3.0f, 1.5f);
    }
    else
    {
        g.setColour (Theme::inkMuted());
        g.setFont (AppFonts::font (10, AppFonts::Weight::Regular));
        g.drawText (juce::String (juce::CharPointer_UTF8 ("Waiting for audio\xe2\x80\xa6")), tx, ty + 16, tw, 14,
            juce::Justification::centredLeft, true);
    }
}

} // namespace orvanthe
