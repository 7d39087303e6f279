#pragma once

#include "player/PlayerModel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

namespace orvanthe
{

/** The selected track's EQ drawn over 20 Hz..20 kHz and ±18 dB with one handle per band: a drag
    sets a band's frequency and gain, the wheel over a hovered peak band its Q. The hovered band
    lives in the model so the panel's status column agrees. Message thread only. */
class EQGraph : public juce::Component
{
public:
    explicit EQGraph (PlayerModel& model);
    ~EQGraph() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    static juce::String frequencyLabel (double hz, bool compact);
    static juce::Colour bandColour (int bandId);

    float plotWidth() const;
    float plotHeight() const;
    float xOf (double hz) const;
    float yOf (double gainDb) const;
    /** The band whose handle is nearest the point and within 24 px; later bands win ties. */
    std::optional<int> bandAt (juce::Point<float> point) const;
    /** The combined response of the bands in dB at a frequency, as the curve draws it. */
    static double responseDb (const EQSettings& settings, double hz);

    PlayerModel& model;
    int dragBand = 0;
    bool dragging = false;
    juce::Point<float> grabOffset;

private:
    void setHovered (std::optional<int> band);
};

} // namespace orvanthe
