#pragma once

#include "player/PlayerModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** The loop's start and end (or the range being dragged) in a rounded chip with the loop
    icon; empty while there is neither a loop start nor a drag. Message thread only. */
class LoopTimecodeChip : public juce::Component, public PlayerModel::Listener
{
public:
    explicit LoopTimecodeChip (PlayerModel& model);
    ~LoopTimecodeChip() override;
    void paint (juce::Graphics&) override;
    void viewportChanged() override { repaint(); }

    /** The chip's text for the shown ends, or empty unless both are set. */
    static juce::String rangeText (std::optional<double> a, std::optional<double> b);

private:
    PlayerModel& model;

    JUCE_DECLARE_NON_COPYABLE (LoopTimecodeChip)
};

} // namespace orvanthe
