/*
 * Converts a year between the sheet's text and an optional int, where an empty string and no year
 * correspond.
 */
#include "player/YearText.h"

namespace orvanthe::YearText
{

std::optional<int> parse (const juce::String& text)
{
    const auto digits = text.trim();
    // Signs fail the digit check: "-5" gives nothing, while "0099" gives 99.
    if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;
    return digits.getIntValue();
}

juce::String format (std::optional<int> year)
{
    return year ? juce::String (*year) : juce::String();
}

} // namespace orvanthe::YearText
