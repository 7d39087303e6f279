#pragma once

#include "look/Controls.h"

namespace orvanthe
{

/** A check-box row: a small box with a tick and a label beside it; a click toggles it.
    Message thread only. */
class TickRow : public FlatButtonBase
{
public:
    explicit TickRow (juce::String label);
    ~TickRow() override;

    void paint (juce::Graphics&) override;

    juce::String label;
    bool ticked = false;
};

} // namespace orvanthe
