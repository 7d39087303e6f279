#pragma once

#include "look/Controls.h"
#include "views/ControlBar.h"
#include "views/EQPanel.h"
#include "views/LoopTimecodeChip.h"
#include "views/PianoKeyboard.h"
#include "views/RecordingBanner.h"
#include "views/TimeReadout.h"
#include "views/VideoOverlay.h"
#include "views/WaveformCanvas.h"

#include <functional>
#include <memory>

namespace orvanthe
{

/** The player area: a header (title, subtitle, time readout, loop chip, theme and help buttons)
    over the waveform canvas, the EQ panel and keyboard when shown, and the control bar. It keeps
    no player state: refresh re-reads the model into every part. Message thread only. */
class WaveformPanel : public juce::Component
{
public:
    /** Dismisses the cheat-sheet call-out it launched, if that is still open. */
    class CheatSheetPopup
    {
    public:
        explicit CheatSheetPopup (juce::CallOutBox* launched);
        ~CheatSheetPopup();

        juce::Component::SafePointer<juce::CallOutBox> box;
    };

    /** An empty surface gives the video overlay a real video view (tests give a fake). */
    explicit WaveformPanel (PlayerModel& model, std::unique_ptr<VideoSurface> videoSurface = {});
    ~WaveformPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Re-reads the model into the panel; called after every change message of the model. */
    void refresh();

    /** Makes the cheat sheet's content for the pause-in-place setting; the application sets it.
        While it is unset the call-out is not opened. */
    std::function<std::unique_ptr<juce::Component> (bool pauseInPlace)> cheatSheetContent;

    PlayerModel& model;
    InkLabel title;
    InkLabel subtitle;
    TimeReadout timeReadout;
    LoopTimecodeChip loopChip;
    SmallButton themeButton { {} };
    SmallButton helpButton { "?" };
    WaveformCanvas canvas;
    std::unique_ptr<EQPanel> eqPanel;
    std::unique_ptr<PianoKeyboard> keyboard;
    ControlBar controlBar;
    std::unique_ptr<CheatSheetPopup> cheatSheet;
    std::unique_ptr<RecordingBanner> banner;
    bool bannerShown = false;
    std::unique_ptr<VideoOverlay> video;

private:
    void refreshTitle();
    void refreshCheatSheet();
    void refreshVideo (bool recording);
};

} // namespace orvanthe
