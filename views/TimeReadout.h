#pragma once

#include "player/PlayerModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** The playhead position to a tenth of a second beside the track's length, meeting at the
    middle. Follows the playhead through the model's listener calls. Message thread only. */
class TimeReadout : public juce::Component, public PlayerModel::Listener
{
public:
    explicit TimeReadout (PlayerModel& model);
    ~TimeReadout() override;
    void paint (juce::Graphics&) override;
    /** Repaints only when the shown time changes: ten times a second while playing. */
    void playheadMoved (double seconds) override;

private:
    PlayerModel& model;
    juce::String paintedTime; // what the last paint showed

    JUCE_DECLARE_NON_COPYABLE (TimeReadout)
};

} // namespace orvanthe
