#pragma once

#include "look/Controls.h"
#include "views/HeatNoteChip.h"
#include "views/KeyStrip.h"

#include <memory>
#include <vector>

namespace orvanthe
{

/** The key strip with the heat-map switch and, in a column at the right, chips for the hottest
    pitches of the loop or a status line. Message thread only. */
class PianoKeyboard : public juce::Component
{
public:
    explicit PianoKeyboard (PlayerModel& model);
    ~PianoKeyboard() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows the model's heat map: the switch, the chips (rebuilt only when the hottest notes
        changed, so a held chip survives unrelated refreshes) and the status text. */
    void refresh();

    PlayerModel& model;
    KeyStrip strip;
    TransportCircle heatToggle { Icon::EyeFilled, 26, 11.0f };
    std::vector<std::unique_ptr<HeatNoteChip>> chips;
    juce::String statusText;

private:
    void removeChips();
};

} // namespace orvanthe
