#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace orvanthe
{

/** What a command line asks the program to import. Pure functions, any thread. */
namespace CommandLineFiles
{
/** The tokens of a command line given as one text: split at blanks, tabs and line ends, double-
    quoted runs kept together and their quotes removed. Used for a command line the framework
    hands over joined; the program's own arguments arrive as a list and skip this. */
juce::StringArray tokens (const juce::String& commandLine);

/** Each argument as a path (a relative one taken from `workingDirectory`), in order, kept only
    when a file or folder exists there. */
std::vector<juce::File> existing (const juce::StringArray& arguments, const juce::File& workingDirectory);
} // namespace CommandLineFiles

} // namespace orvanthe
