#pragma once

#include "library/LabelledField.h"
#include "library/SheetBase.h"

namespace orvanthe
{

/** A sheet that asks for one name: naming or renaming a track group or a note group.
    Message thread only. */
class NamePrompt : public SheetBase
{
public:
    /** `commit` gets the typed text as it stands (untrimmed). */
    NamePrompt (const juce::String& title, const juce::String& initialText,
        std::function<void (const juce::String&)> commit, std::function<void()> cancel);
    ~NamePrompt() override;

    void layoutBody (juce::Rectangle<int> area) override;
    int bodyHeight() const override;
    void focusFirst() override;

    LabelledField nameField { "name" };
};

} // namespace orvanthe
