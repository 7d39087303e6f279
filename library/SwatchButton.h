#pragma once

#include "look/Controls.h"

namespace orvanthe
{

/** One colour-label choice of the information sheet: label 0 (no colour, crossed) to 8.
    Message thread only. */
class SwatchButton : public FlatButtonBase
{
public:
    explicit SwatchButton (int label);
    ~SwatchButton() override;

    void paint (juce::Graphics&) override;

    const int label;
    bool selected = false;
};

} // namespace orvanthe
