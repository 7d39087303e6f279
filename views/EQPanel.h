#pragma once

#include "look/Controls.h"
#include "views/EQGraph.h"

namespace orvanthe
{

/** The EQ graph with a status column describing the hovered band and a reset button.
    Message thread only. */
class EQPanel : public juce::Component
{
public:
    explicit EQPanel (PlayerModel& model);
    ~EQPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows the model's EQ again (the owner calls it on every change message). */
    void refresh();
    /** The status column's lines: the first and, for a hovered band, the second. */
    std::pair<juce::String, juce::String> statusLines() const;

    PlayerModel& model;
    EQGraph graph;
    TransportCircle resetButton { Icon::Reset, 24, 13.0f };
};

} // namespace orvanthe
