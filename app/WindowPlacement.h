#pragma once

#include <juce_graphics/juce_graphics.h>
#include <optional>

namespace orvanthe
{

/** The main window's placement as "window-state.txt" keeps it: an optional "fs " prefix, the
    window's bounds without its frame (x, y, w, h) and, on Linux, JUCE's " frame t l b r" suffix.
    The suffix matters: X11 reports the frame only after the window is mapped, so without it a
    restored window would creep down by a title bar on every start. Pure functions, any thread. */
struct WindowPlacement
{
    bool fullScreen = false;
    juce::Rectangle<int> bounds;
    std::optional<juce::BorderSize<int>> frame;
};

/** Reads the file's text: tokens split at any white space, a first token starting with "fs" in
    any case means full screen, then four integers read like atoi; fewer tokens, or a width or
    height that is not positive, give nothing. Tokens after the four numbers are ignored unless
    they are exactly JUCE's frame suffix. */
std::optional<WindowPlacement> parseWindowPlacement (const juce::String& text);

/** The placement in JUCE's window-state form, which `juce::ResizableWindow` restores: it grows
    the bounds by the window's frame, pulls bounds that show less than 32 × 32 pixels on any
    display onto the display they overlap most, and keeps the size limits. */
juce::String toStateString (const WindowPlacement& placement);

} // namespace orvanthe
