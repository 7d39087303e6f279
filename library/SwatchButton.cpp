/*
 * Paints one rounded swatch: labels 1 to 8 take their name and colour from index label - 1 of the
 * theme's tables, and any other label counts as no colour and gets a diagonal line.
 */
#include "library/SwatchButton.h"

#include "look/Theme.h"

#include <algorithm>

namespace orvanthe
{

SwatchButton::SwatchButton (int colourLabel)
    : label (colourLabel)
{
    setTooltip (label >= 1 && label <= 8 ? juce::String (Theme::trackColorNames[(size_t) label - 1]) : "No colour");
}

SwatchButton::~SwatchButton() = default;

void SwatchButton::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();

    const bool coloured = label >= 1 && label <= 8;
    g.setColour (
        coloured ? juce::Colour (Theme::trackColorHexes[(size_t) label - 1]).withAlpha (1.0f) : Theme::surface());
    g.fillRoundedRectangle (r, 4.0f);

    if (! coloured)
    {
        g.setColour (Theme::inkMuted());
        g.drawLine (r.getX() + 4.0f, r.getBottom() - 4.0f, r.getRight() - 4.0f, r.getY() + 4.0f, 1.0f);
    }

    // A swatch fills its bounds, so the hover shows in the outline rather than as growth.
    const float thickness = selected ? 2.0f : 1.0f;
    g.setColour (selected || hover ? Theme::ink() : Theme::line());
    // A stroke is centred on its path, so the path moves in by half the thickness, 1 px when
    // selected and 0.5 otherwise, to stay within the bounds.
    const auto outline = juce::Rectangle<float> (r.getX() + thickness / 2, r.getY() + thickness / 2,
        std::max (r.getWidth() - thickness, 0.0f), std::max (r.getHeight() - thickness, 0.0f));
    g.drawRoundedRectangle (outline, 4.0f, thickness);
}

} // namespace orvanthe
