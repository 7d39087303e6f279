#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** The rounded read-out of a transposition value. Message thread only. */
class ReadoutBubble : public juce::Component
{
public:
    ReadoutBubble();
    ~ReadoutBubble() override;

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Sets the text and repaints, but only when it differs. */
    void setText (const juce::String& newText);

    std::function<void()> onDoubleClick;
    juce::String text;
};

} // namespace orvanthe
