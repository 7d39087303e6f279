#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace orvanthe
{

/** A library or typeface the program is built with, and its licence as compiled in. */
struct Acknowledgement
{
    juce::String name;
    juce::String role; // what it does for the program, one line
    juce::String licence; // the licence's short name
    const char* text = nullptr; // UTF-8, the Debian package's copyright file, unchanged
    int textSize = 0; // bytes
};

/** What the program really links, and its typefaces, in the order the about window lists them. */
const std::vector<Acknowledgement>& acknowledgements();

} // namespace orvanthe
