/*
 * Splits a joined command line into words and turns words into the files and folders that exist.
 */
#include "app/CommandLineFiles.h"

namespace orvanthe
{

juce::StringArray CommandLineFiles::tokens (const juce::String& commandLine)
{
    juce::StringArray result;
    result.addTokens (commandLine, " \n\r\t", "\"");
    // A quoted empty argument survives this and turns empty only when unquoted.
    result.removeEmptyStrings();
    for (auto& token : result)
        token = token.unquoted();
    return result;
}

std::vector<juce::File> CommandLineFiles::existing (
    const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    std::vector<juce::File> files;
    for (const auto& argument : arguments)
    {
        // With nothing after it, "./" would name the working directory and add that whole folder.
        if (argument.isEmpty())
            continue;
        // "./" keeps a leading "~" a plain name: the shell has already expanded the user's one.
        const auto file
            = argument.startsWithChar ('/') ? juce::File (argument) : workingDirectory.getChildFile ("./" + argument);
        if (file.exists())
            files.push_back (file);
    }
    return files;
}

} // namespace orvanthe
