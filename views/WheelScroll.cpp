/*
 * Scales a wheel event to pixels and, with Shift held, moves a purely vertical one onto the
 * horizontal axis.
 */
#include "views/WheelScroll.h"

namespace orvanthe
{

juce::Point<double> wheelScroll (const juce::MouseWheelDetails& wheel, const juce::ModifierKeys& mods)
{
    const double k = wheel.isSmooth ? 512.0 : 256.0;
    juce::Point<double> scroll (wheel.deltaX * k, wheel.deltaY * k);
    if (mods.isShiftDown() && scroll.x == 0.0)
        scroll = { scroll.y, 0.0 };
    return scroll;
}

} // namespace orvanthe
