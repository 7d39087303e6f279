#pragma once

#include "look/Controls.h"
#include "library/NotesLayout.h"
#include "library/NotesViewerButton.h"
#include "player/PlayerModel.h"
#include "views/ControlBar.h"

#include <memory>
#include <vector>

namespace orvanthe
{

/** The full-window view of every note of the library: cards grouped into clusters on a
    zoomable, pannable canvas, with a header (title, counts, arrangement buttons, search,
    "Reset view") and the back button. The root view shows it while the model's viewer flag is
    set and calls refresh on every change message. Message thread only; the animation timer
    is a message-thread timer. */
class NotesViewer : public juce::Component, private juce::Timer
{
public:
    using Node = NotesLayout::Node;
    using Cluster = NotesLayout::Cluster;

    static constexpr float minZoom = 0.5f;
    static constexpr float maxZoom = 4.0f;

    explicit NotesViewer (PlayerModel& model);
    ~NotesViewer() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The canvas of cards; draws through the viewer's transform and handles the gestures. */
    class Canvas : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit Canvas (NotesViewer& owner);
        ~Canvas() override;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
        void paint (juce::Graphics&) override;

        void drawCard (juce::Graphics& g, const Node& node, juce::Rectangle<float> r, float alpha) const;
        static juce::String keyOf (const Node& node);

        void updateHover (juce::Point<float> p);
        void scrubTo (const Node& node, float x);

        /** The topmost card under a canvas point that is not dimmed, or null. */
        const Node* cardAt (juce::Point<float> p) const;
        /** The card menu for a card. */
        juce::PopupMenu buildMenu (const Node& node);

        NotesViewer& owner;
        bool panning = false;
        juce::Uuid scrubTrack;
        juce::Uuid scrubNote;
        bool scrubbing = false;
        juce::Point<float> lastDragPos;
        juce::String hoveredKey;

    private:
        void zoomAbout (juce::Point<float> m, float factor);
    };

    void refresh();
    /** Takes the search field's and the clear button's colours from the current theme. */
    void applyTheme();
    void relayout();
    void applySearch();

    void fitToView (bool animate);
    void zoomAroundCentre (float factor);
    /** Keys routed here by the root view while the viewer is open; every key is consumed. */
    bool handleKey (const juce::KeyPress& key);

    /** A card's rectangle on the canvas component. */
    juce::Rectangle<float> screenRect (const Node& node) const;
    bool isActiveCard (const Node& node) const;
    bool isPlayingCard (const Node& node) const;
    /** The colour cached and dimmed cards are covered with to fade them. */
    static juce::Colour fadeColour();

    PlayerModel& model;
    std::unique_ptr<Canvas> canvas;
    NotesViewerButton backButton;
    juce::Rectangle<int> backAnchor;
    std::vector<std::unique_ptr<SmallButton>> arrangementButtons;
    juce::TextEditor searchField;
    IconButton clearButton { Icon::Clear, 10.0f, 0.8f };
    SmallButton resetButton { "Reset view" };
    ControlBar controlBar { model, true };

    std::vector<Node> nodes;
    std::vector<Cluster> clusters;
    juce::uint64 fingerprint = 0;
    juce::String layoutKey;
    int noteCount = 0;
    int trackCount = 0;
    bool needsFit = true;

    float scale = 1.0f;
    float targetScale = 1.0f;
    juce::Point<float> offset;
    juce::Point<float> targetOffset;
    double lastZoomChangeMs = 0.0;
    bool rerenderPending = false;

    /** Arrangements in button order. */
    static const std::array<PlayerModel::NotesArrangement, 6> arrangementOrder;

    void timerCallback() override;
    bool isAnimating() const { return isTimerRunning(); }
    void startAnimation (int intervalMs = 16) { startTimer (intervalMs); }
};

} // namespace orvanthe
