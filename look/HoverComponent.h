#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** Base of the self-painted components that wash while the pointer is over them (buttons, list
    rows): `hover` follows the pointer, and each change repaints. Message thread only. */
class HoverComponent : public juce::Component
{
public:
    ~HoverComponent() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    bool hover = false; // the pointer is over it
};

} // namespace orvanthe
