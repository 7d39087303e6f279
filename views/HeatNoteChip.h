#pragma once

#include "player/PlayerModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** One of the hottest pitches of the heat map: hold it to hear the pitch, drag up or down for
    louder or softer. A chip destroyed while held silences its tone. Message thread only. */
class HeatNoteChip : public juce::Component, public juce::SettableTooltipClient
{
public:
    HeatNoteChip (PlayerModel& model, int midi, double weight);
    ~HeatNoteChip() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    static juce::String noteName (int midi);

    PlayerModel& model;
    int midi;
    double weight;
    bool pressed = false;
    double startLevel = 0.6;
};

} // namespace orvanthe
