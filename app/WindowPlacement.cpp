/*
 * Turns the saved text of a window's position into a placement that suits the displays now
 * present, and a placement back into text. Text read from the file goes to the parser, which
 * judges only its form; the fitting step then judges the numbers against the displays, so a parsed
 * placement may still lie off every screen. An unreadable file gives empty text, which parses to
 * nothing. The functions share only constants and keep no state between calls.
 */
#include "app/WindowPlacement.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace orvanthe
{
namespace
{

// The least of a title bar that must show, and the thickest frame side believed.
constexpr juce::int64 grip = 32;
constexpr int maxFrameSide = 200;

int atoiOf (const juce::String& token)
{
    // strtoll saturates where atoi would overflow; the clamp keeps that within an int.
    return (int) std::clamp<long long> (std::strtoll (token.toRawUTF8(), nullptr, 10), INT_MIN, INT_MAX);
}

// Both limits are allowed, 0 and 200; one side outside them rejects the whole frame.
bool believable (const juce::BorderSize<int>& frame)
{
    for (const int side : { frame.getTop(), frame.getLeft(), frame.getBottom(), frame.getRight() })
        if (side < 0 || side > maxFrameSide)
            return false;
    return true;
}

} // namespace

juce::String readWindowStateText (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return {};
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, maxWindowStateBytes);
    // The length is passed because the block holds raw file bytes with no terminating zero.
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
}

std::optional<WindowPlacement> parseWindowPlacement (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " \n\r\t", "");
    // Runs of white space leave empty tokens, which would shift the indices below.
    tokens.removeEmptyStrings();
    tokens.trim();

    WindowPlacement placement;
    // Indexing a StringArray past its end gives an empty string, so empty text is harmless here,
    // as is the look for "frame" after just four numbers.
    placement.fullScreen = tokens[0].startsWithIgnoreCase ("fs");
    const int first = placement.fullScreen ? 1 : 0;
    if (tokens.size() < first + 4)
        return std::nullopt;

    // A token that is no number reads as 0: accepted as a position, refused below as a width or
    // height.
    placement.bounds = { atoiOf (tokens[first]), atoiOf (tokens[first + 1]), atoiOf (tokens[first + 2]),
        atoiOf (tokens[first + 3]) };
    if (placement.bounds.getWidth() <= 0 || placement.bounds.getHeight() <= 0)
        return std::nullopt;

    // "10 20 800 600 frame 30 1 1 1" has nine tokens with first at 0. The order top, left, bottom,
    // right is the one toStateString writes.
    if (tokens[first + 4] == "frame" && tokens.size() == first + 9)
        placement.frame = juce::BorderSize<int> (atoiOf (tokens[first + 5]), atoiOf (tokens[first + 6]),
            atoiOf (tokens[first + 7]), atoiOf (tokens[first + 8]));
    return placement;
}

std::optional<WindowPlacement> fitToDisplays (
    const WindowPlacement& placement, juce::Point<int> minimum, const juce::Array<juce::Rectangle<int>>& userAreas)
{
    if (userAreas.isEmpty())
        return std::nullopt;
    auto fitted = placement;
    // Only the frame is dropped; the bounds stay and are fitted as if the window had none.
    if (fitted.frame && ! believable (*fitted.frame))
        fitted.frame.reset();
    const auto frame = fitted.frame.value_or (juce::BorderSize<int>());

    // In 64 bits: every number below is within an int, so no sum or difference can overflow.
    const juce::int64 x = placement.bounds.getX(), y = placement.bounds.getY();
    const juce::int64 w = placement.bounds.getWidth(), h = placement.bounds.getHeight();
    const auto titleTop = y - frame.getTop();
    // The minimum is applied last, so it wins over an area too small for it. With a frame of 30 on
    // top and 1 elsewhere, 3000 x 2000 on a 1920 x 1080 area becomes 1918 x 1049.
    const auto sizeOn = [&] (const juce::Rectangle<int>& area)
    {
        return juce::Point<juce::int64> { std::max<juce::int64> (minimum.x,
                                              std::min<juce::int64> (w, area.getWidth() - frame.getLeftAndRight())),
            std::max<juce::int64> (minimum.y, std::min<juce::int64> (h, area.getHeight() - frame.getTopAndBottom())) };
    };
    // Length shared by two spans, 0 when they are apart: 800 from 1900 shares 20 with an area from
    // 0 to 1920.
    const auto across = [] (juce::int64 start, juce::int64 length, juce::int64 areaStart, juce::int64 areaEnd)
    { return std::max<juce::int64> (0, std::min (start + length, areaEnd) - std::max (start, areaStart)); };

    for (const auto& area : userAreas)
    {
        const auto size = sizeOn (area);
        // A window accepted here keeps its position and may hang over an edge; only its size
        // changes. A share of 20 is below the grip of 32, so that area is passed over.
        if (titleTop >= area.getY() && titleTop <= area.getBottom() - grip
            && across (x, size.x, area.getX(), area.getRight()) >= grip)
        {
            fitted.bounds.setSize ((int) size.x, (int) size.y);
            return fitted;
        }
    }

    // Otherwise onto the display the window overlaps most, or the last one, whole if it fits.
    auto best = userAreas.getLast();
    // Starting at 0 with a strict comparison keeps the last display when nothing overlaps, and the
    // earlier one on a tie.
    juce::int64 mostShown = 0;
    for (const auto& area : userAreas)
    {
        const auto shown = across (x, w, area.getX(), area.getRight()) * across (y, h, area.getY(), area.getBottom());
        if (shown > mostShown)
        {
            mostShown = shown;
            best = area;
        }
    }
    const auto size = sizeOn (best);
    // The lowest position wins when the window is larger than the area and the limits cross, so
    // its top left corner stays visible; std::clamp does not allow crossed limits. With limits 1
    // and 1119, a position of 1900 becomes 1119.
    const auto within = [] (juce::int64 position, juce::int64 lowest, juce::int64 highest)
    { return (int) std::max (lowest, std::min (position, highest)); };
    fitted.bounds = { within (x, best.getX() + frame.getLeft(), best.getRight() - frame.getRight() - size.x),
        within (y, best.getY() + frame.getTop(), best.getBottom() - frame.getBottom() - size.y), (int) size.x,
        (int) size.y };
    return fitted;
}

juce::String toStateString (const WindowPlacement& placement)
{
    // Bounds print as four numbers parted by spaces, so parseWindowPlacement can read the result
    // back.
    auto text = (placement.fullScreen ? "fs " : "") + placement.bounds.toString();
    if (const auto& frame = placement.frame)
        text << " frame " << frame->getTop() << ' ' << frame->getLeft() << ' ' << frame->getBottom() << ' '
             << frame->getRight();
    return text;
}

} // namespace orvanthe
