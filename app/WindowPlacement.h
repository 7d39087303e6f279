#pragma once

#include <juce_graphics/juce_graphics.h>
#include <optional>

namespace orvanthe
{

/** The main window's placement as "window-state.txt" keeps it: an optional "fs " prefix, the
    window's bounds without its frame (x, y, w, h) and, on Linux, JUCE's " frame t l b r" suffix.
    The suffix matters: X11 reports the frame only after the window is mapped, so without it a
    restored window would creep down by a title bar on every start. Pure functions, any thread,
    except `readWindowStateText`, which reads a file. */
struct WindowPlacement
{
    bool fullScreen = false;
    juce::Rectangle<int> bounds;
    std::optional<juce::BorderSize<int>> frame;

    bool operator== (const WindowPlacement& other) const
    {
        return fullScreen == other.fullScreen && bounds == other.bounds && frame == other.frame;
    }
};

/** How much of the state file is read: far more than any placement needs. */
inline constexpr int maxWindowStateBytes = 4096;

/** The first `maxWindowStateBytes` of the file as text; "" when it cannot be read. */
juce::String readWindowStateText (const juce::File& file);

/** Reads the file's text: tokens split at any white space, a first token starting with "fs" in
    any case means full screen, then four integers read like atoi (beyond the range of an int
    they stop at its end); fewer tokens, or a width or height that is not positive, give
    nothing. Tokens after the four numbers are ignored unless they are exactly JUCE's frame
    suffix. */
std::optional<WindowPlacement> parseWindowPlacement (const juce::String& text);

/** The placement as the window may take it on displays with these user areas. Its size is
    brought within `minimum` and the display's area. Its title bar (the frame's top, or the
    bounds' top edge without a frame) must lie on a display, at least 32 pixels of it; when it
    lies on none, the window is moved wholly onto the display it overlaps most, or the last one.
    A frame side outside 0 to 200 pixels is not believed and left out. Nothing only when there
    is no display. Nothing it computes can overflow, whatever the numbers. */
std::optional<WindowPlacement> fitToDisplays (
    const WindowPlacement& placement, juce::Point<int> minimum, const juce::Array<juce::Rectangle<int>>& userAreas);

/** The placement in JUCE's window-state form, which `juce::ResizableWindow` restores: it grows
    the bounds by the window's frame, pulls bounds that show less than 32 × 32 pixels on any
    display onto the display they overlap most, and keeps the size limits. */
juce::String toStateString (const WindowPlacement& placement);

} // namespace orvanthe
