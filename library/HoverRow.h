#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** Base of the list rows that wash while the pointer is over them: `hovered` follows the pointer,
    and each change repaints. Message thread only. */
class HoverRow : public juce::Component
{
public:
    ~HoverRow() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    bool hovered = false;
};

} // namespace orvanthe
