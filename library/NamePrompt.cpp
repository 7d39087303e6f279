/*
 * Asks for one line of text: onPrimary passes the field's current text to the commit callback, and
 * onCancel is the cancel callback unchanged.
 */
#include "library/NamePrompt.h"

#include "library/SheetKeys.h"

namespace orvanthe
{

NamePrompt::NamePrompt (const juce::String& titleText, const juce::String& initialText,
    std::function<void (const juce::String&)> commit, std::function<void()> cancel)
    : SheetBase (titleText, 320)
{
    addAndMakeVisible (nameField);
    nameField.editor.setText (initialText, false);
    onPrimary = [this, commit = std::move (commit)]
    {
        // The text goes out as typed, neither trimmed nor checked for being empty; without a
        // commit callback nothing happens.
        if (commit)
            commit (nameField.editor.getText());
    };
    onCancel = std::move (cancel);
    SheetKeys::wire (nameField.editor, *this);
}

NamePrompt::~NamePrompt() = default;

void NamePrompt::layoutBody (juce::Rectangle<int> area)
{
    nameField.setBounds (area.withHeight (std::min (area.getHeight(), 36)));
}

int NamePrompt::bodyHeight() const
{
    return 36;
}

void NamePrompt::focusFirst()
{
    nameField.editor.grabKeyboardFocus();
    nameField.editor.selectAll();
}

} // namespace orvanthe
