#pragma once

#include "look/Icons.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** A passive icon: draws one icon centred in a square of `size`. Clicks pass through to the
    parent. Message thread only. */
class Glyph : public juce::Component
{
public:
    Glyph (Icon icon, float size, float strokeScale);
    ~Glyph() override;

    void paint (juce::Graphics&) override;

    Icon icon;
    float size;
    float strokeScale;
};

} // namespace orvanthe
