/*
 * Keeps hover in step with the pointer; overrides have to call these methods too.
 */
#include "look/HoverComponent.h"

namespace orvanthe
{

HoverComponent::~HoverComponent() = default;

void HoverComponent::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void HoverComponent::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

} // namespace orvanthe
