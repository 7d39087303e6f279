#include "app/WindowPlacement.h"

#include <cstdlib>

namespace orvanthe
{
namespace
{

int atoiOf (const juce::String& token)
{
    return std::atoi (token.toRawUTF8());
}

} // namespace

std::optional<WindowPlacement> parseWindowPlacement (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " \n\r\t", "");
    tokens.removeEmptyStrings();
    tokens.trim();

    WindowPlacement placement;
    placement.fullScreen = tokens[0].startsWithIgnoreCase ("fs");
    const int first = placement.fullScreen ? 1 : 0;
    if (tokens.size() < first + 4)
        return std::nullopt;

    placement.bounds = { atoiOf (tokens[first]), atoiOf (tokens[first + 1]), atoiOf (tokens[first + 2]),
        atoiOf (tokens[first + 3]) };
    if (placement.bounds.getWidth() <= 0 || placement.bounds.getHeight() <= 0)
        return std::nullopt;

    if (tokens[first + 4] == "frame" && tokens.size() == first + 9)
        placement.frame = juce::BorderSize<int> (atoiOf (tokens[first + 5]), atoiOf (tokens[first + 6]),
            atoiOf (tokens[first + 7]), atoiOf (tokens[first + 8]));
    return placement;
}

juce::String toStateString (const WindowPlacement& placement)
{
    auto text = (placement.fullScreen ? "fs " : "") + placement.bounds.toString();
    if (const auto& frame = placement.frame)
        text << " frame " << frame->getTop() << ' ' << frame->getLeft() << ' ' << frame->getBottom() << ' '
             << frame->getRight();
    return text;
}

} // namespace orvanthe
