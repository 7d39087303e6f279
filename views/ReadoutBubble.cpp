/*
 * Draws one short string centred in a filled, outlined rounded box and passes double-clicks to an
 * optional callback. setText stores the string and asks for a repaint, and paint reads it back
 * later.
 */
#include "views/ReadoutBubble.h"

#include "look/AppFonts.h"
#include "look/Theme.h"

namespace orvanthe
{

ReadoutBubble::ReadoutBubble() = default;
ReadoutBubble::~ReadoutBubble() = default;

void ReadoutBubble::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}

void ReadoutBubble::setText (const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    repaint();
}

void ReadoutBubble::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (Theme::surface());
    g.fillRoundedRectangle (bounds, 6.0f);
    // The half-pixel inset keeps the 1-pixel stroke inside the component: at width 40 it runs from
    // 0.5 to 39.5.
    const auto outline = juce::Rectangle<float> (
        0.5f, 0.5f, juce::jmax (0.0f, bounds.getWidth() - 1.0f), juce::jmax (0.0f, bounds.getHeight() - 1.0f));
    g.setColour (Theme::line());
    g.drawRoundedRectangle (outline, 6.0f, 1.0f);
    g.setColour (Theme::ink());
    g.setFont (AppFonts::font (10.0f, AppFonts::Weight::Bold));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}

} // namespace orvanthe
