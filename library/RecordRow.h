#pragma once

#include "look/Controls.h"
#include "player/PlayerModel.h"

namespace orvanthe
{

/** "Record system audio": starts and stops a recording of what the computer plays, with the
    elapsed time, a pulsing dot and a level meter while it runs. Its repaint timer follows the
    recorder, however the recording was started or stopped. Message thread only; it reads the
    recorder's atomics. */
class RecordRow : public FlatButtonBase, private juce::Timer
{
public:
    explicit RecordRow (PlayerModel& model);
    ~RecordRow() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Runs the timer exactly while the recorder records. */
    void refresh();
    bool animating() const { return isTimerRunning(); }

    /** "m:ss  —  Stop & Save" for whole seconds of `elapsed`. */
    static juce::String timeText (double elapsedSeconds);
    /** The filled width of a meter `width` wide for a peak (clamped to 0..1). */
    static int meterWidth (float peak, int width);
    /** The dot's opacity at millisecond counter `ms`: 1 when idle. */
    static float pulse (bool recording, juce::uint32 ms);

    PlayerModel& model;
    /** The millisecond counter the pulse follows; tests replace it. */
    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };

private:
    void timerCallback() override;
};

} // namespace orvanthe
