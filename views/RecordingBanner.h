#pragma once

#include "look/Controls.h"
#include "player/PlayerModel.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** The card that floats over the waveform while system audio is recorded: a pulsing dot, the
    elapsed time, and "Stop & Save" / "Cancel". While visible it ticks every 125 ms, redrawing
    itself and calling onTick, on which the owner redraws the live waveform. The player area
    owns it (as WaveformPanel's recording banner) and shows it while the recorder runs.
    Message thread only; it reads the recorder's read-outs, which are safe there. */
class RecordingBanner : public juce::Component, private juce::Timer
{
public:
    explicit RecordingBanner (PlayerModel& model);
    ~RecordingBanner() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The title line: the elapsed time once audio arrived, else the waiting text. */
    static juce::String titleText (bool hasAudio, double elapsedSeconds);
    /** The dot's alpha at a millisecond count: between 0.6 and 1.0. */
    static float pulseAlpha (juce::uint32 milliseconds);

    std::function<void()> onTick;

private:
    void timerCallback() override;

    PlayerModel& model;

public:
    SmallButton stopButton { juce::String (juce::CharPointer_UTF8 ("Stop & Save")) };
    SmallButton cancelButton { "Cancel" };

private:
    JUCE_DECLARE_NON_COPYABLE (RecordingBanner)
};

} // namespace orvanthe
