/*
 * Turns colour labels and backgrounds into fills, readable inks and menu swatches. Relative
 * luminance feeds a contrast ratio, and both ink choices rest on that ratio: one adjusts a given
 * ink until it is readable, the other picks between two fixed inks. Nothing is cached, so a result
 * that depends on the theme follows the palette at the moment of the call.
 */
#include "look/Theme.h"

#include <cmath>

namespace orvanthe
{
namespace
{

const juce::Colour darkInk { 0xff171717 };
const juce::Colour lightInk { 0xffeef1f5 };

// Label 3 reads entry 2, 0xe9b424, and becomes 0xffe9b424; without the added alpha byte the colour
// would be fully transparent. Labels outside the table give nullopt, so callers choose their own
// fallback.
std::optional<juce::Colour> labelColour (int colorLabel)
{
    if (colorLabel < 1 || colorLabel > (int) Theme::trackColorHexes.size())
        return std::nullopt;
    return juce::Colour (Theme::trackColorHexes[(size_t) colorLabel - 1] | 0xff000000);
}

double relativeLuminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 channel)
    {
        const auto v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

// Takes luminances from 0 to 1 in either order. The 0.05 keeps the divisor above zero: black
// against white gives 1.05 / 0.05 = 21.
double contrast (double a, double b)
{
    return (std::max (a, b) + 0.05) / (std::min (a, b) + 0.05);
}

} // namespace

double Theme::contrastRatio (juce::Colour a, juce::Colour b)
{
    return contrast (relativeLuminance (a), relativeLuminance (b));
}

juce::Colour Theme::legibleOn (juce::Colour ink, juce::Colour background)
{
    // A little above the minimum: the background is often a blend, which the renderer rounds
    // differently from Colour::overlaidWith.
    constexpr double aim = minimumTextContrast + 0.1;
    const auto opaque = ink.withAlpha ((juce::uint8) 0xff);
    if (contrastRatio (opaque, background) >= aim)
        return opaque;

    // Black or white reaches 4.58 on any background. Moving towards it, the contrast first falls
    // while the ink crosses the background's luminance, then rises: once reached it holds, so
    // the least move is found by halving.
    const auto l = relativeLuminance (background);
    // At a background luminance of 0.18, black gives 0.23 / 0.05 = 4.6 and white 1.05 / 0.23 =
    // 4.57, so black is the target.
    const auto target = contrast (l, 0.0) >= contrast (l, 1.0) ? juce::Colours::black : juce::Colours::white;
    // `high` is either a fraction that was tested and reached the aim, or still 1, the target
    // itself. Twelve halvings narrow the span to 1/4096.
    float low = 0.0f, high = 1.0f;
    for (int step = 0; step < 12; ++step)
    {
        const auto mid = (low + high) / 2.0f;
        if (contrastRatio (opaque.interpolatedWith (target, mid), background) >= aim)
            high = mid;
        else
            low = mid;
    }
    return opaque.interpolatedWith (target, high);
}

juce::Colour Theme::noteWash (int colorLabel)
{
    const auto colour = labelColour (colorLabel);
    if (! colour)
        return noteDefaultWash();

    return juce::Colour::fromHSV (colour->getHue(),
        juce::jlimit (0.0f, 1.0f, colour->getSaturation() * 0.82f),
        std::min (1.0f, colour->getBrightness() * 1.18f), 1.0f);
}

juce::Colour Theme::inkOn (juce::Colour background)
{
    const auto l = relativeLuminance (background);
    return contrast (l, relativeLuminance (darkInk)) >= contrast (l, relativeLuminance (lightInk)) ? darkInk
                                                                                                   : lightInk;
}

juce::Colour Theme::inkMutedOn (juce::Colour background)
{
    // The background is made opaque first because interpolation blends alpha too, and a
    // translucent background would make the ink translucent.
    return inkOn (background).interpolatedWith (background.withAlpha ((juce::uint8) 0xff), 0.3f);
}

juce::Image Theme::swatchImage (int colorLabel, bool selected, std::optional<juce::Colour> custom)
{
    juce::Image image (juce::Image::ARGB, 18, 18, true);
    juce::Graphics g (image);

    // The half-pixel inset lets the outline, one pixel wide, cover whole pixels from 0 to 18
    // instead of being cut off at the image's edge.
    juce::Path swatch;
    swatch.addRoundedRectangle (0.5f, 0.5f, 17.0f, 17.0f, 3.0f);

    // The custom colour counts only for label 0. A label outside the table gets neither a fill nor
    // the diagonal, just the outline.
    const auto fill = colorLabel != 0 ? labelColour (colorLabel) : custom;
    if (fill)
    {
        g.setColour (*fill);
        g.fillPath (swatch);
    }

    g.setColour (juce::Colour (0x8c737373));
    g.strokePath (swatch, juce::PathStrokeType (1.0f));

    if (colorLabel == 0 && ! custom)
    {
        g.setColour (juce::Colour (0xb2737373));
        g.drawLine (2.5f, 15.5f, 15.5f, 2.5f, 1.0f);
    }

    if (selected)
    {
        juce::Path tick;
        tick.startNewSubPath (3.5f, 9.0f);
        tick.lineTo (8.5f, 14.5f);
        tick.lineTo (15.0f, 3.5f);
        g.setColour (juce::Colour (0xd91a1a1a));
        g.strokePath (
            tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    return image;
}

} // namespace orvanthe
