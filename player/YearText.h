#pragma once

#include <juce_core/juce_core.h>
#include <optional>

namespace orvanthe
{

/** The year typed into the information sheet. */
namespace YearText
{
/** The decimal value of the trimmed text when it is one to nine of the digits 0–9 (so it
    always fits an int); nothing otherwise, which clears the year. Pure. */
std::optional<int> parse (const juce::String& text);

/** The year as the sheet shows it: decimal, or empty when unset. */
juce::String format (std::optional<int> year);
} // namespace YearText

} // namespace orvanthe
