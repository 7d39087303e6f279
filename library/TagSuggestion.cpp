/*
 * Draws the tag as a rounded chip whose fill and text colour follow the hover state.
 */
#include "library/TagSuggestion.h"

#include "look/Theme.h"

#include <algorithm>

namespace orvanthe
{

TagSuggestion::TagSuggestion (const juce::String& tagText)
    : tag (tagText)
{
    setWantsKeyboardFocus (false);
    // Refusing focus alone would let a click pass it on to a parent.
    setMouseClickGrabsKeyboardFocus (false);
}

TagSuggestion::~TagSuggestion() = default;

juce::String TagSuggestion::text() const
{
    return "+ " + tag;
}

void TagSuggestion::paint (juce::Graphics& g)
{
    // The half-pixel inset puts the 1 px outline fully inside the bounds; max() keeps the size
    // from going negative.
    const juce::Rectangle<float> r (
        0.5f, 0.5f, std::max ((float) getWidth() - 1.0f, 0.0f), std::max ((float) getHeight() - 1.0f, 0.0f));
    g.setColour (hover ? Theme::hover() : Theme::windowBackground());
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (Theme::line());
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
    g.setColour (hover ? Theme::ink() : Theme::inkMuted());
    g.setFont (AppFonts::font (9, AppFonts::Weight::Medium));
    g.drawText (text(), getLocalBounds(), juce::Justification::centred, false);
}

} // namespace orvanthe
