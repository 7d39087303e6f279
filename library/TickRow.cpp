/*
 * Flips ticked on each click through onClick and paints the box in a column of up to 20 px, with
 * the label in the rest.
 */
#include "library/TickRow.h"

#include "look/Theme.h"

#include <algorithm>

namespace orvanthe
{

TickRow::TickRow (juce::String labelText)
    : label (std::move (labelText))
{
    // Assigning onClick again would replace this toggle.
    onClick = [this]
    {
        ticked = ! ticked;
        repaint();
    };
}

TickRow::~TickRow() = default;

void TickRow::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const int c = std::min (w, 20);
    // Centres a 13 px box: in a 20 px column it starts at x 3.
    const auto x0 = (float) ((c - 13) / 2);
    const auto y0 = (float) ((h - 13) / 2);

    drawCheckBox (g, x0, y0, ticked);

    const int gap = std::min (w - c, 4);
    g.setColour (hover ? Theme::ink() : Theme::inkMuted());
    g.setFont (AppFonts::font (10.0f, AppFonts::Weight::Regular));
    g.drawText (label, juce::Rectangle<int> (c + gap, 0, w - c - gap, h), juce::Justification::centredLeft, true);
}

} // namespace orvanthe
