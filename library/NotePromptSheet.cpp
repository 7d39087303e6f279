/*
 * Asks for a note's name and tags and hands both texts to the model on confirmation. Each change
 * of the tags text rebuilds the chips: suggestionsFor picks the tags, rebuildSuggestions makes a
 * chip for each, and layoutBody decides which of them fit. Clicking a chip writes the tag into the
 * text through textWithTag, and that change starts the next rebuild. The list of known tags is
 * taken once, at construction.
 */
#include "library/NotePromptSheet.h"

#include "look/AppFonts.h"
#include "library/SheetKeys.h"

#include <algorithm>
#include <set>

namespace orvanthe
{

namespace
{
// A free function on the model because the title goes to the base constructor, which runs before
// this class's own members exist. A prompt with a note id means editing.
juce::String sheetTitle (const PlayerModel& model)
{
    return model.notePrompt && model.notePrompt->noteId ? "Edit Note" : "Add Note";
}
} // namespace

NotePromptSheet::NotePromptSheet (PlayerModel& playerModel)
    : SheetBase (sheetTitle (playerModel), 340)
    , model (playerModel)
    , allTags (playerModel.allNoteTags())
{
    // Without a pending prompt both fields start empty.
    const auto prompt = model.notePrompt.value_or (PlayerModel::NotePrompt {});
    for (auto* field : { &nameField, &tagsField })
    {
        addAndMakeVisible (*field);
        SheetKeys::wire (field->editor, *this);
    }
    nameField.editor.setText (prompt.name, false);
    tagsField.editor.setText (prompt.tags, false);
    // After a chip click the field gets the focus back; selecting everything then would let the
    // next key replace all the tags.
    tagsField.editor.setSelectAllWhenFocused (false);
    // Comes asynchronously after the edit, so a chip is never deleted inside its own click.
    tagsField.editor.onTextChange = [this] { rebuildSuggestions(); };

    onPrimary = [this] { model.commitNotePrompt (nameField.editor.getText(), tagsField.editor.getText()); };
    onCancel = [this] { model.cancelPrompt (PlayerModel::Prompt::Note); };
    rebuildSuggestions();
}

NotePromptSheet::~NotePromptSheet() = default;

std::vector<juce::String> NotePromptSheet::suggestionsFor (
    const std::vector<juce::String>& tags, const juce::String& text)
{
    // For "Blues, #ii" the text before the comma is "Blues" and the fragment is "ii", so "ii-V" is
    // offered and "swing" is not. Without a comma the whole text serves as both.
    const int comma = text.lastIndexOfChar (',');
    const auto before = comma < 0 ? text : text.substring (0, comma);
    const auto fragment
        = (comma < 0 ? text : text.substring (comma + 1)).trim().trimCharactersAtStart ("#").toLowerCase();
    std::set<juce::String> typed;
    for (const auto& tag : PlayerModel::parseTags (before))
        typed.insert (tag.toLowerCase());

    std::vector<juce::String> result;
    for (const auto& tag : tags)
    {
        const auto lower = tag.toLowerCase();
        // An empty fragment, as after "blues, ", filters nothing, so every tag not yet typed is
        // offered. Case is ignored throughout.
        if (typed.count (lower) != 0 || lower == fragment || (fragment.isNotEmpty() && ! lower.contains (fragment)))
            continue;
        result.push_back (tag);
    }
    return result;
}

juce::String NotePromptSheet::textWithTag (const juce::String& text, const juce::String& tag)
{
    const int comma = text.lastIndexOfChar (',');
    auto head = comma < 0 ? juce::String() : text.substring (0, comma + 1);
    // "blues,ii" with the tag "ii-V" becomes "blues, ii-V, ". The closing comma leaves an empty
    // fragment, ready for the next tag.
    if (head.isNotEmpty())
        head = head.trimEnd() + " ";
    return head + tag + ", ";
}

void NotePromptSheet::rebuildSuggestions()
{
    suggestions.clear();
    for (const auto& tag : suggestionsFor (allTags, tagsField.editor.getText()))
    {
        auto chip = std::make_unique<TagSuggestion> (tag);
        chip->onClick = [this, tag] { addSuggestedTag (tag); };
        // Added hidden; layoutBody shows it once it has a place.
        addChildComponent (*chip);
        suggestions.push_back (std::move (chip));
    }
    resized();
}

void NotePromptSheet::addSuggestedTag (const juce::String& tag)
{
    auto& editor = tagsField.editor;
    // Passing true sends the change message that refreshes the chips.
    editor.setText (textWithTag (editor.getText(), tag), true);
    editor.grabKeyboardFocus();
    editor.setCaretPosition (editor.getTotalNumChars());
}

int NotePromptSheet::bodyHeight() const
{
    // The sum of the heights layoutBody takes, 126 in all; change both together. Two chip rows are
    // counted even when fewer are used, so the height stays the same while typing.
    return 36 + 12 + 36 + 6 + 16 + 4 + 16;
}

void NotePromptSheet::layoutBody (juce::Rectangle<int> area)
{
    auto take = [&area] (int height) { return area.removeFromTop (std::min (area.getHeight(), height)); };
    nameField.setBounds (take (36));
    take (12);
    tagsField.setBounds (take (36));
    if (suggestions.empty())
        return;

    take (6);
    auto row = take (16);
    int rowNumber = 1;
    const auto font = AppFonts::font (9, AppFonts::Weight::Medium);
    for (auto& chip : suggestions)
    {
        // Limited to the full width, so that even a very long tag fits on a fresh row.
        const int chipWidth
            = std::min ((int) std::ceil (font.getStringWidthFloat (chip->text())) + 12, area.getWidth());
        if (chipWidth > row.getWidth() && rowNumber == 1)
        {
            take (4);
            row = take (16);
            rowNumber = 2;
        }
        else if (chipWidth > row.getWidth())
            rowNumber = 3; // the second row is full: the rest stay hidden

        // Once one chip fails to fit on the second row, all later ones are hidden too, even a
        // narrower one, which keeps the shown chips an unbroken run from the start of the list.
        if (rowNumber > 2)
        {
            chip->setVisible (false);
            continue;
        }
        chip->setBounds (row.removeFromLeft (chipWidth));
        row.removeFromLeft (std::min (row.getWidth(), 4));
        chip->setVisible (true);
    }
}

void NotePromptSheet::focusFirst()
{
    nameField.editor.grabKeyboardFocus();
    nameField.editor.selectAll();
}

} // namespace orvanthe
