#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orvanthe
{

/** Every pictogram of the program, drawn from vector paths on a 24 × 24 grid. A value outside
    the list is accepted and draws nothing. */
enum class Icon
{
    Play = 0,
    Pause,
    Stop,
    SkipBack,
    SkipForward,
    Reset,
    Notes,
    Keyboard,
    Eye,
    EyeFilled,
    Warning,
    Search,
    ZoomIn,
    ZoomOut,
    Clear,
    Delete,
    Import,
    Sort,
    ChevronRight,
    ChevronDown,
    AddNote,
    Loop,
    Speaker,
    SpeakerWaves,
    Tortoise,
    Hare,
    Video,
    Link,
    Sun
};

/** Draws the icon in one colour, centred in `area` and scaled by min(width, height) / 24; its
    strokes are scaled with it and multiplied by `strokeScale`. The paths are built once per
    icon and cached. Message thread only. */
void drawIcon (
    juce::Graphics& g, Icon icon, juce::Rectangle<float> area, juce::Colour colour, float strokeScale = 1.0f);

} // namespace orvanthe
