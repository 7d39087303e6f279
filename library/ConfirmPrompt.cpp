/*
 * Shows one wrapped text in a sheet and passes the two callbacks on to it. The text is measured by
 * bodyHeight, and laid out afresh in each paint within the area layoutBody last stored. The static
 * functions only compose texts.
 */
#include "library/ConfirmPrompt.h"

#include "look/AppFonts.h"
#include "look/Theme.h"

namespace orvanthe
{

ConfirmPrompt::ConfirmPrompt (const juce::String& titleText, const juce::String& bodyText,
    const juce::String& confirmLabel, std::function<void()> confirm, std::function<void()> cancel)
    : SheetBase (titleText, 360)
    , body (bodyText)
{
    primaryButton.text = confirmLabel;
    primaryButton.repaint();
    onPrimary = std::move (confirm);
    onCancel = std::move (cancel);
}

ConfirmPrompt::~ConfirmPrompt() = default;

void ConfirmPrompt::layoutBody (juce::Rectangle<int> area)
{
    bodyArea = area;
}

int ConfirmPrompt::bodyHeight() const
{
    // Measured 36 px narrower than the sheet, 324 at a width of 360. Paint wraps at the width of
    // bodyArea, so a narrower area could need more lines than this height allows.
    return (int) std::ceil (bodyTextHeight (body, (float) (width - 36))) + 4;
}

void ConfirmPrompt::paint (juce::Graphics& g)
{
    SheetBase::paint (g);
    juce::AttributedString text;
    text.append (body, AppFonts::font (11, AppFonts::Weight::Regular), Theme::ink());
    text.setWordWrap (juce::AttributedString::byWord);
    text.setJustification (juce::Justification::topLeft);
    juce::TextLayout layout;
    layout.createLayout (text, (float) bodyArea.getWidth());
    layout.draw (g, bodyArea.toFloat());
}

juce::String ConfirmPrompt::deleteTracksBody (const std::vector<juce::String>& titles)
{
    juce::String text;
    // At most three titles are named: A, B, C and D give "A, B, C" and an ellipsis.
    for (size_t i = 0; i < titles.size() && i < 3; ++i)
        text << (i > 0 ? ", " : "") << titles[i];
    if (titles.size() >= 4)
        text << juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    // Without titles the text starts directly with the explanation, not with blank lines.
    if (text.isNotEmpty())
        text << "\n\n";
    return text
        + "This removes the track and moves Orvanthe's audio copy to the Trash. "
          "Files you originally dragged in are not touched.";
}

juce::String ConfirmPrompt::deleteNoteBody (const juce::String& noteName)
{
    // The quotes go through CharPointer_UTF8 because juce::String takes a plain char literal as
    // ASCII.
    return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x9c")) + noteName
        + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x9d"))
        + " will be removed from this track.\n\nThe audio is untouched, and Ctrl+Z brings the note back.";
}

} // namespace orvanthe
