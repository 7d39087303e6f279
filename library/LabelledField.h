#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** The one text field of the sheets: a small caption over a single-line editor. The editor
    selects all its text when it gains focus, drops its selection when it loses it (else a sheet
    shows several fields selected at once), and consumes Return and Escape after its
    onReturnKey or onEscapeKey has run. Its colours are read from the theme when it is made;
    sheets are rebuilt each time they are shown. Message thread only. */
class LabelledField : public juce::Component, private juce::TextEditor::Listener
{
public:
    explicit LabelledField (const juce::String& caption);
    ~LabelledField() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::String caption;
    juce::TextEditor editor;

private:
    void textEditorFocusLost (juce::TextEditor&) override;
};

} // namespace orvanthe
