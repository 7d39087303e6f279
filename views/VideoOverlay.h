#pragma once

#include "look/Controls.h"
#include "player/PlayerModel.h"
#include "views/VideoSurface.h"

#include <array>
#include <functional>
#include <memory>

namespace orvanthe
{

/** The floating picture of a track's video inside the waveform canvas: a title strip to move it
    by, size chips, a hide button and a resize grip. It plays muted and follows the model's
    playhead, play state and speed, correcting larger drifts. Its place is kept as fractions of
    the canvas in the model's video frame. Message thread only; a load completion that comes
    after the overlay moved on to another file or was destroyed is ignored. */
class VideoOverlay : public juce::Component, public PlayerModel::Listener, private juce::Timer
{
public:
    class SizeChip : public FlatButtonBase
    {
    public:
        explicit SizeChip (juce::String text);
        ~SizeChip() override;
        void paint (juce::Graphics&) override;

        juce::String text;
        bool toggled = false;
    };

    class Constrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        explicit Constrainer (VideoOverlay& owner);
        ~Constrainer() override;
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
            const juce::Rectangle<int>& limits, bool, bool, bool, bool) override;

        VideoOverlay& owner;
    };

    class Grip : public juce::ResizableCornerComponent
    {
    public:
        explicit Grip (VideoOverlay& owner);
        ~Grip() override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        VideoOverlay& owner;
    };

    static constexpr double presetWidths[3] = { 0.25, 0.4, 0.55 };

    /** An empty surface plays files with a VideoView; `nowMs` reads the high-resolution
        millisecond counter unless a test gives its own clock. */
    explicit VideoOverlay (
        PlayerModel& model, std::unique_ptr<VideoSurface> surface = {}, std::function<double()> nowMs = {});
    ~VideoOverlay() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void playheadMoved (double seconds) override;
    void timerCallback() override;

    void showFile (const juce::File& file);
    void reconcile (bool force);
    void placeFromModel();
    void persistFrame();
    void applyPreset (int index);

    /** The overlay's size for a wanted width on a canvas, heights following the aspect. */
    static juce::Point<int> sizeFor (int wantedWidth, int canvasWidth, int canvasHeight, double aspect);
    /** The preset (0..2) the overlay's width matches on its canvas, or -1. */
    int matchingPreset() const;

    PlayerModel& model;
    Constrainer constrainer { *this };
    juce::ComponentDragger dragger;
    Grip grip { *this };
    IconButton hideButton { Icon::Clear, 11.0f, 0.9f };
    SizeChip small { "S" }, medium { "M" }, large { "L" };
    std::array<SizeChip*, 3> sizeChips { &small, &medium, &large };
    std::unique_ptr<VideoSurface> video;
    juce::File videoFile;
    bool loaded = false;
    bool failed = false;
    bool dragging = false;
    double aspect = 16.0 / 9.0;
    double lastSeekMs = 0.0;
    double loadStartMs = 0.0;

private:
    void fail();
    void updateChips();

    std::function<double()> now;
    JUCE_DECLARE_WEAK_REFERENCEABLE (VideoOverlay)
};

} // namespace orvanthe
