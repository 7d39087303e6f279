#pragma once

#include "engine/SpeedRange.h"
#include "look/Controls.h"
#include "player/PlayerModel.h"
#include "views/Glyph.h"
#include "views/ReadoutBubble.h"
#include "views/ZoomSlider.h"

#include <array>
#include <memory>

namespace orvanthe
{

/** The transport and tone controls under the waveform. Every control writes straight into the
    model; refresh() shows the model's state again. The compact form (in the notes viewer) keeps
    only volume, transport, speed and Mono. Lays itself out in one, two or three rows by width.
    Message thread only. */
class ControlBar : public juce::Component
{
public:
    ControlBar (PlayerModel& model, bool compact);
    ~ControlBar() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void refresh();
    int preferredHeight (int width) const;
    /** Width the compact form needs to show all of its content. */
    int compactContentWidth() const;

    /** Whether "Reset to Default" has anything to reset. */
    bool canResetToDefault() const;
    /** What "Reset to Default" does. */
    void resetToDefault();

    PlayerModel& model;
    const bool compact;

    ZoomSlider zoomSlider;
    Glyph speakerGlyph { Icon::Speaker, 9.0f, 0.8f };
    Glyph speakerWavesGlyph { Icon::SpeakerWaves, 9.0f, 0.8f };
    LineSlider volumeSlider { 0.0, 1.0 };
    TransportCircle playButton { Icon::Play, 38, 14.0f };
    TransportCircle stopButton { Icon::Stop, 38, 12.0f };
    TransportCircle seekBackButton { Icon::SkipBack, 30, 20.0f };
    TransportCircle seekForwardButton { Icon::SkipForward, 30, 20.0f };
    InkLabel speedReadout;
    std::array<std::unique_ptr<SmallButton>, 5> presetButtons;
    Glyph tortoiseGlyph { Icon::Tortoise, 10.0f, 0.8f };
    Glyph hareGlyph { Icon::Hare, 10.0f, 0.8f };
    LineSlider speedSlider { SpeedRange::slowest * 100.0, SpeedRange::fastest * 100.0 };
    ReadoutBubble semitoneReadout;
    ReadoutBubble centsReadout;
    TransportCircle pitchReset { Icon::Reset, 20, 11.0f };
    TransportCircle fineTuneReset { Icon::Reset, 20, 11.0f };
    InkLabel flatLabel;
    InkLabel sharpLabel;
    InkLabel fineLabel;
    LineSlider semitoneSlider { -12.0, 12.0 };
    LineSlider centsSlider { -100.0, 100.0 };
    PillButton loopPill { "Loop" };
    PillButton monoPill { "Mono" };
    InkLabel leftLabel;
    InkLabel rightLabel;
    LineSlider blendSlider { -1.0, 1.0 };
    juce::Component blendGroup;
    TransportLetterCircle eqToggle { "EQ", 30 };
    TransportCircle keyboardToggle { Icon::Keyboard, 30, 12.0f };
    TransportCircle notesToggle { Icon::Notes, 30, 12.0f };
    TransportCircle videoToggle { Icon::Video, 30, 13.0f };

    static constexpr int presets[5] = { 50, 65, 75, 85, 100 };

private:
    void layoutLeftColumn (int x, int top);
    void layoutVolumeRow (int x, int y);
    /** The transport block, `gap`, then the seek block from the left of `row`, each centred
        vertically in it and, where the row is too short, on what is left of it. */
    void layoutTransportAndSeek (juce::Rectangle<int> row, int gap);
    void layoutToggleBlock (int x, int y);
    void layoutSpeed (juce::Rectangle<int> area);
    void layoutSpeedPitch (juce::Rectangle<int> area);
    void layoutToggles (juce::Rectangle<int> area);
    bool selectedTrackHasVideo() const;
};

} // namespace orvanthe
