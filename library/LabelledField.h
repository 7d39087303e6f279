#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** The one text field of the sheets: a small caption over a single-line editor. The editor
    selects all its text when it gains focus, and consumes Return and Escape after its
    onReturnKey or onEscapeKey has run. Its colours are read from the theme when it is made;
    sheets are rebuilt each time they are shown. Message thread only. */
class LabelledField : public juce::Component
{
public:
    explicit LabelledField (const juce::String& caption);
    ~LabelledField() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::String caption;
    juce::TextEditor editor;
};

} // namespace orvanthe
