/*
 * Draws a small caption above a JUCE text editor and listens to that editor so that leaving it
 * clears its selection.
 */
#include "library/LabelledField.h"

#include "look/AppFonts.h"
#include "look/Theme.h"

namespace orvanthe
{

LabelledField::LabelledField (const juce::String& captionText)
    : caption (captionText)
{
    editor.setMultiLine (false);
    editor.setReturnKeyStartsNewLine (false);
    editor.setFont (AppFonts::font (11, AppFonts::Weight::Regular));
    editor.setColour (juce::TextEditor::backgroundColourId, Theme::windowBackground().withAlpha ((juce::uint8) 0x80));
    editor.setColour (juce::TextEditor::textColourId, Theme::ink());
    editor.setSelectAllWhenFocused (true);
    editor.setIndents (6, 3);
    editor.addListener (this);
    addAndMakeVisible (editor);
}

LabelledField::~LabelledField()
{
    editor.removeListener (this);
}

void LabelledField::textEditorFocusLost (juce::TextEditor&)
{
    // Moving the caret to the end of the selection collapses it without changing the text; the
    // check skips this when the editor has the focus after all.
    if (! editor.hasKeyboardFocus (false))
        editor.setCaretPosition (editor.getHighlightedRegion().getEnd());
}

void LabelledField::paint (juce::Graphics& g)
{
    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (8, AppFonts::Weight::Bold));
    g.drawText (caption, 0, 0, getWidth(), std::min (getHeight(), 12), juce::Justification::centredLeft, false);
}

void LabelledField::resized()
{
    // A field 36 high leaves 22 for the editor; below 14 the editor gets height 0.
    editor.setBounds (0, 14, getWidth(), std::max (getHeight() - 14, 0));
}

} // namespace orvanthe
