#pragma once

#include "look/Controls.h"

namespace orvanthe
{

/** A chip that adds a library tag to the note sheet's tags field. Clicking it leaves the
    keyboard focus where it was. Message thread only. */
class TagSuggestion : public FlatButtonBase
{
public:
    explicit TagSuggestion (const juce::String& tag);
    ~TagSuggestion() override;

    void paint (juce::Graphics&) override;

    /** The chip's text, "+ " and the tag. */
    juce::String text() const;

    const juce::String tag;
};

} // namespace orvanthe
