#pragma once

#include "look/Theme.h"

#include <cstdlib>
#include <juce_graphics/juce_graphics.h>

namespace orvanthe::test
{

/** How a text painted in `ink` over a plain `background` came out in part of an image. */
struct TextInk
{
    int rows = 0; // rows where some pixel went at least half way from the background to the ink
    float strongestShare = 0.0f; // how far, from 0 to 1, the pixel that went furthest went
    double strongestContrast = 1.0; // the WCAG contrast of the pixel there that stands out most
};

inline TextInk measureTextInk (
    const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, juce::Colour ink)
{
    // How far a pixel went is read on the channel where ink and background differ most.
    const auto channel = [] (juce::Colour c, int i) {
        return (int) (i == 0 ? c.getRed() : i == 1 ? c.getGreen() : c.getBlue());
    };
    int widest = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs (channel (ink, i) - channel (background, i))
            > std::abs (channel (ink, widest) - channel (background, widest)))
            widest = i;
    const auto span = channel (ink, widest) - channel (background, widest);

    TextInk result;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        bool inked = false;
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            const auto share
                = span != 0 ? (float) (channel (pixel, widest) - channel (background, widest)) / (float) span : 0.0f;
            inked = inked || share >= 0.5f;
            result.strongestShare = std::max (result.strongestShare, share);
            result.strongestContrast = std::max (result.strongestContrast, Theme::contrastRatio (pixel, background));
        }
        result.rows += inked ? 1 : 0;
    }
    return result;
}

} // namespace orvanthe::test
