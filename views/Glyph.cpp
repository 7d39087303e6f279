/*
 * Draws one icon in the theme's ink, centred by halving the spare space; in a component smaller
 * than the icon the offset is negative, so both sides overhang equally.
 */
#include "views/Glyph.h"

#include "look/Theme.h"

namespace orvanthe
{

Glyph::Glyph (Icon iconToDraw, float sideLength, float strokeScaleToUse)
    : icon (iconToDraw)
    , size (sideLength)
    , strokeScale (strokeScaleToUse)
{
    setInterceptsMouseClicks (false, false);
}

Glyph::~Glyph() = default;

void Glyph::paint (juce::Graphics& g)
{
    const auto x = ((float) getWidth() - size) / 2.0f;
    const auto y = ((float) getHeight() - size) / 2.0f;
    drawIcon (g, icon, { x, y, size, size }, Theme::ink(), strokeScale);
}

} // namespace orvanthe
