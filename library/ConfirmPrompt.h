#pragma once

#include "library/SheetBase.h"

#include <vector>

namespace orvanthe
{

/** A sheet with a text and a confirm button: the confirmations of track and note deletion.
    Message thread only. */
class ConfirmPrompt : public SheetBase
{
public:
    ConfirmPrompt (const juce::String& title, const juce::String& body, const juce::String& confirmLabel,
        std::function<void()> confirm, std::function<void()> cancel);
    ~ConfirmPrompt() override;

    void paint (juce::Graphics&) override;
    void layoutBody (juce::Rectangle<int> area) override;
    int bodyHeight() const override;

    /** The text that confirms deleting these tracks (their titles in library order). */
    static juce::String deleteTracksBody (const std::vector<juce::String>& titles);
    /** The text that confirms deleting the note of that name. */
    static juce::String deleteNoteBody (const juce::String& noteName);

    const juce::String body;
    juce::Rectangle<int> bodyArea;
};

} // namespace orvanthe
