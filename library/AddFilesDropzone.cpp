/*
 * Paints the zone as a dashed rounded outline around an icon and two centred lines of text, in
 * colours that follow the inherited hover flag.
 */
#include "library/AddFilesDropzone.h"

#include "look/Theme.h"

namespace orvanthe
{

AddFilesDropzone::AddFilesDropzone() = default;

AddFilesDropzone::~AddFilesDropzone() = default;

void AddFilesDropzone::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    if (hover)
    {
        g.setColour (Theme::hover());
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 8.0f);
    }

    juce::Path outline;
    // The half-pixel inset keeps the 1 px stroke inside the component. The dashed stroke is a
    // closed shape, hence filled below rather than stroked.
    outline.addRoundedRectangle (0.5f, 0.5f, (float) std::max (w - 1, 0), (float) std::max (h - 1, 0), 8.0f);
    juce::Path dashed;
    const float dashes[] { 4.0f, 3.0f };
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (hover ? Theme::inkMuted().withAlpha (1.0f) : Theme::line());
    g.fillPath (dashed);

    // Icon and texts form a block 42 px high: 17 to the first line, 13 to the second, 12 for that
    // one. At h = 100 it runs from 29 to 71.
    const int ty = (h - 42) / 2;
    const auto c = hover ? Theme::ink() : Theme::inkMuted();
    drawIcon (g, Icon::Import, { (float) (w - 14) / 2.0f, (float) ty, 14.0f, 14.0f }, c, 0.8f);
    g.setColour (c);
    g.setFont (AppFonts::font (10, AppFonts::Weight::Medium));
    g.drawText ("Drop a file here", 0, ty + 17, w, 13, juce::Justification::centred, false);
    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (9, AppFonts::Weight::Regular));
    g.drawText ("or click to browse", 0, ty + 30, w, 12, juce::Justification::centred, false);
}

} // namespace orvanthe
