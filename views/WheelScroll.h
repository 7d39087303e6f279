#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** A wheel event as pixels of scroll (dx, dy): 512 per unit of a smooth (trackpad) delta, 256
    per unit of a wheel notch's. X11 wheels only step vertically and send no sideways swipe, so
    Shift turns a notch into the horizontal scroll that pans; Ctrl leaves it vertical, where it
    zooms like the plain wheel. Shared by the waveform and the notes viewer. */
juce::Point<double> wheelScroll (const juce::MouseWheelDetails& wheel, const juce::ModifierKeys& mods);

} // namespace orvanthe
