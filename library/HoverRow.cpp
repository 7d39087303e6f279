/*
 * Turns pointer entry and exit into a flag that is set before the repaint.
 */
#include "library/HoverRow.h"

namespace orvanthe
{

HoverRow::~HoverRow() = default;

void HoverRow::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void HoverRow::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

} // namespace orvanthe
