/*
 * Turns a press on a small labelled chip into a held tone and colours the chip by its weight. The
 * pressed flag links the mouse handlers and the destructor: level changes and noteOff are sent
 * only for a press this chip accepted.
 */
#include "views/HeatNoteChip.h"

#include "look/AppFonts.h"
#include "look/Theme.h"

#include <cmath>

namespace orvanthe
{

HeatNoteChip::HeatNoteChip (PlayerModel& playerModel, int midiNote, double noteWeight)
    : model (playerModel)
    , midi (midiNote)
    , weight (noteWeight)
{
}

HeatNoteChip::~HeatNoteChip()
{
    // The refresh that replaces chips may come while one is held: its tone must not keep sounding.
    if (pressed)
        model.tonePlayer.noteOff();
}

juce::String HeatNoteChip::noteName (int midi)
{
    static const char* const names[] = { "C", "C\xe2\x99\xaf", "D", "E\xe2\x99\xad", "E", "F", "F\xe2\x99\xaf", "G",
        "A\xe2\x99\xad", "A", "B\xe2\x99\xad", "B" };
    // The second modulo keeps negative notes in range: -1 % 12 is -1 in C++, which becomes 11,
    // "B". Note 60 gives index 0 and octave 4, "C4".
    const int index = ((midi % 12) + 12) % 12;
    const int octave = (int) std::floor (midi / 12.0) - 1;
    return juce::String (juce::CharPointer_UTF8 (names[index])) + juce::String (octave);
}

void HeatNoteChip::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
        return;
    // Set even while recording, when no tone starts, so the chip still shows the press.
    pressed = true;
    startLevel = model.tonePlayer.noteOnLevel();
    if (! model.recorder.isRecording())
        model.tonePlayer.noteOn (midi);
    repaint();
}

void HeatNoteChip::mouseDrag (const juce::MouseEvent& e)
{
    // Upward movement has negative y and so raises the level: from 0.6, 44 px up gives 0.8.
    if (pressed)
        model.tonePlayer.setLevel (juce::jlimit (0.08, 1.0, startLevel - e.getOffsetFromDragStart().y / 220.0));
}

void HeatNoteChip::mouseUp (const juce::MouseEvent&)
{
    if (! pressed)
        return;
    pressed = false;
    model.tonePlayer.noteOff();
    repaint();
}

void HeatNoteChip::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto heat = juce::Colour (Theme::darkMode ? 0xfff2705c : 0xffc8402f);
    // Weight 0.5 gives alpha 0.52; weights of 1 and above stop at 0.88.
    g.setColour (pressed ? Theme::strongFill()
                         : heat.withAlpha (weight < 0.0 ? 0.16f : 0.16f + 0.72f * (float) juce::jmin (weight, 1.0)));
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (Theme::line().withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (pressed ? Theme::inkOnStrong() : Theme::ink());
    g.setFont (AppFonts::font (10.0f, AppFonts::Weight::Bold));
    g.drawText (noteName (midi), getLocalBounds(), juce::Justification::centred, false);
}

} // namespace orvanthe
