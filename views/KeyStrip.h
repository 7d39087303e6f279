#pragma once

#include "player/PlayerModel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>
#include <vector>

namespace orvanthe
{

/** The scrollable reference keyboard, MIDI 24 to 107: a held key sounds a sine tone, the pitch
    heat map is painted onto the keys. The scroll position lives in the model. Message thread only. */
class KeyStrip : public juce::Component, public PlayerModel::Listener
{
public:
    struct Key
    {
        int midi = 0;
        bool black = false;
        juce::Rectangle<float> bounds; // unscrolled strip coordinates
        juce::String label;
    };

    static constexpr float whiteWidth = 26.0f;
    static constexpr float stripLength = 49 * whiteWidth;

    explicit KeyStrip (PlayerModel& model);
    ~KeyStrip() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void viewportChanged() override;

    static std::vector<Key> keys();
    /** The key under a point of the strip (scroll applied); black keys win where they overlap. */
    std::optional<int> keyAt (juce::Point<float> point) const;
    /** Where a pitch (MIDI, fractions between keys) lies on the strip, before scrolling. */
    static double pitchToX (double pitch);

    PlayerModel& model;
    std::optional<int> heldNote;
    double startLevel = 0.6;
    double dragScrollStart = 0.0;
    bool dragScrolling = false;
    bool centred = false;
    bool panning = false;
    float lastPanX = 0.0f;

private:
    void scrollTo (double scroll);
    void releaseHeldNote();
    void drawKey (juce::Graphics& g, const Key& key, float scroll) const;
};

} // namespace orvanthe
