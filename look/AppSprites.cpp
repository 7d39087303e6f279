/*
 * Draws the note tag in a track's colour and loads an SVG drawing in the theme's ink. drawNoteTag
 * takes the doubled sprite from base, has tint recolour it once per colour label and keeps the
 * result in tintedTags, so later draws only look it up. Both caches fill on first use and have no
 * lock.
 */
#include "look/AppSprites.h"

#include "look/Theme.h"

#include <OrvantheResources.h>
#include <cmath>
#include <map>

namespace orvanthe
{
namespace
{

juce::Image baseTag;
std::map<int, juce::Image> tintedTags;

/** The 12 × 12 sprite doubled with nearest-pixel scaling, so that on a display with two device
    pixels per unit it maps one to one. */
const juce::Image& base()
{
    if (baseTag.isNull())
    {
        const auto decoded
            = juce::ImageFileFormat::loadFrom (OrvantheRes::mnemonictag_png, (size_t) OrvantheRes::mnemonictag_pngSize);
        // A failed decode leaves baseTag null: no tag is drawn, and the next call tries again.
        if (decoded.isValid())
        {
            juce::Image doubled (juce::Image::ARGB, decoded.getWidth() * 2, decoded.getHeight() * 2, true);
            juce::Graphics g (doubled);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.drawImageTransformed (decoded, juce::AffineTransform::scale (2.0f));
            baseTag = doubled;
        }
    }
    return baseTag;
}

} // namespace

juce::Image AppSprites::tint (const juce::Image& image, int colorLabel)
{
    // Labels count from 1, so 0 and numbers beyond the palette mean no tint.
    if (colorLabel < 1 || colorLabel > (int) Theme::trackColorHexes.size())
        return image;

    const juce::Colour label (Theme::trackColorHexes[(size_t) colorLabel - 1] | 0xff000000);
    const auto hue = label.getHue();
    const auto saturation = juce::jlimit (0.0f, 1.0f, label.getSaturation() * 1.5f);

    juce::Image result (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target (result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = source.getPixelColour (x, y);
            // The result started out cleared, so transparent pixels can be skipped.
            if (pixel.getAlpha() == 0)
                continue;
            const auto r = pixel.getFloatRed(), g = pixel.getFloatGreen(), b = pixel.getFloatBlue();
            // The weights add up to 1, so a grey keeps its own level. The highlight runs from 0 at
            // lightness 0.5 to 1 at 0.9, making bright pixels paler and lighter: at 0.7 it is 0.5,
            // which multiplies the saturation by 0.775 and raises the brightness to 0.775.
            const auto lightness = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
            const auto highlight = juce::jlimit (0.0f, 1.0f, (lightness - 0.5f) / 0.4f);
            target.setPixelColour (x, y,
                juce::Colour::fromHSV (hue, saturation * (1.0f - 0.45f * highlight),
                    lightness + 0.5f * highlight * (1.0f - lightness), pixel.getFloatAlpha()));
        }
    return result;
}

void AppSprites::drawNoteTag (juce::Graphics& g, float x, float y, int colorLabel)
{
    const auto& tag = base();
    if (tag.isNull())
        return;

    const juce::Image* image = &tag;
    if (colorLabel >= 1 && colorLabel <= (int) Theme::trackColorHexes.size())
    {
        auto found = tintedTags.find (colorLabel);
        if (found == tintedTags.end())
            found = tintedTags.emplace (colorLabel, tint (tag, colorLabel)).first;
        image = &found->second;
    }

    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // Dividing by the image's own size gives 12 units whatever its pixels (24 gives a scale of
    // 0.5); the move comes after, so x and y aren't scaled.
    g.drawImageTransformed (*image,
        juce::AffineTransform::scale (12.0f / (float) image->getWidth(), 12.0f / (float) image->getHeight())
            .translated (x, y));
}

std::unique_ptr<juce::Drawable> AppSprites::velmor()
{
    const auto text = juce::String::fromUTF8 (OrvantheRes::velmor_svg, OrvantheRes::velmor_svgSize);
    const auto svg = juce::parseXML (text);
    if (svg == nullptr)
        return {};

    auto drawable = juce::Drawable::createFromSVG (*svg);
    // The ink is read at this call, so a drawable made earlier keeps its old colour.
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, Theme::ink());
    return drawable;
}

} // namespace orvanthe
