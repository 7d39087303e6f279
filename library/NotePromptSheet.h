#pragma once

#include "library/LabelledField.h"
#include "library/SheetBase.h"
#include "library/TagSuggestion.h"
#include "player/PlayerModel.h"

#include <memory>
#include <vector>

namespace orvanthe
{

/** The sheet that names a new note from the loop or renames and re-tags one, offering the
    library's tags as chips while the user types tags. Message thread only. */
class NotePromptSheet : public SheetBase
{
public:
    explicit NotePromptSheet (PlayerModel& model);
    ~NotePromptSheet() override;

    void layoutBody (juce::Rectangle<int> area) override;
    int bodyHeight() const override;
    void focusFirst() override;

    /** Replaces the chips by those that fit the tags text now. */
    void rebuildSuggestions();
    /** A chip's click: the tag replaces the fragment after the last comma. */
    void addSuggestedTag (const juce::String& tag);

    /** The tags of `allTags` (in order) worth offering for the tags text: neither typed before
        the last comma nor equal to the fragment after it, and containing that fragment. */
    static std::vector<juce::String> suggestionsFor (
        const std::vector<juce::String>& allTags, const juce::String& text);
    /** The tags text after choosing `tag` for the fragment after the last comma. */
    static juce::String textWithTag (const juce::String& text, const juce::String& tag);

    PlayerModel& model;
    LabelledField nameField { "name" };
    LabelledField tagsField { juce::String (
        juce::CharPointer_UTF8 ("tags \xe2\x80\x94 comma separated, e.g. ii-V, blues")) };
    const std::vector<juce::String> allTags;
    std::vector<std::unique_ptr<TagSuggestion>> suggestions;
};

} // namespace orvanthe
