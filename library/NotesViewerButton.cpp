/*
 * Paints a rounded button in two styles picked by isBackButton: an accented one with a left arrow,
 * whose fill ignores hover, and a plain one with three linked dots. Both share the same icon slot
 * and label position, worked out from the current size on each paint.
 */
#include "library/NotesViewerButton.h"

#include "look/Theme.h"

namespace orvanthe
{

NotesViewerButton::NotesViewerButton() = default;
NotesViewerButton::~NotesViewerButton() = default;

void NotesViewerButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (isBackButton ? Theme::selected() : hover ? Theme::hover() : Theme::surface());
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (isBackButton ? Theme::accent() : Theme::line());
    // The half-pixel inset keeps the one-pixel stroke, which is centred on its path, inside the
    // component's bounds.
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);

    // Icon slot width, at most 20. At width 120 it is 20, so the label starts at 42 and gets 66;
    // below width 44 the slot shrinks.
    const auto iw = std::min (w - 24.0f, 20.0f);
    if (isBackButton)
    {
        const auto x = 12.0f + (iw - 16.0f) / 2.0f, y = (h - 12.0f) / 2.0f;
        juce::Path arrow;
        arrow.startNewSubPath (x + 16.0f, y + 6.0f);
        arrow.lineTo (x + 1.0f, y + 6.0f);
        arrow.startNewSubPath (x + 6.0f, y);
        arrow.lineTo (x + 1.0f, y + 6.0f);
        arrow.lineTo (x + 6.0f, y + 12.0f);
        g.setColour (Theme::ink());
        g.strokePath (arrow, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else
    {
        const auto x = 12.0f + (iw - 18.0f) / 2.0f, y = (h - 16.0f) / 2.0f;
        const juce::Point<float> dots[] = { { x + 3.0f, y + 13.0f }, { x + 9.0f, y + 3.0f }, { x + 15.0f, y + 12.0f } };
        g.setColour (Theme::inkMuted());
        g.drawLine ({ dots[0], dots[1] }, 1.2f);
        g.drawLine ({ dots[1], dots[2] }, 1.2f);
        g.drawLine ({ dots[0], dots[2] }, 1.2f);
        // Drawn after the lines so the discs lie over the line ends.
        for (const auto& dot : dots)
        {
            const auto disc = juce::Rectangle<float> (6.0f, 6.0f).withCentre (dot);
            g.setColour (Theme::noteDefaultWash());
            g.fillEllipse (disc);
            g.setColour (Theme::ink());
            g.drawEllipse (disc, 1.0f);
        }
    }

    g.setColour (Theme::ink());
    g.setFont (AppFonts::font (12, AppFonts::Weight::Medium));
    g.drawText (isBackButton ? "Back to player" : "Notes viewer",
                juce::Rectangle<float> (12.0f + iw + 10.0f, 0.0f, w - 24.0f - iw - 10.0f, h),
                juce::Justification::centredLeft, true);
}

} // namespace orvanthe
