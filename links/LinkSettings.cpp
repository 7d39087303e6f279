/*
 * Builds the default Linuxbrew prefixes and, from them and three further folders, the list of
 * helper folders, whose order is the order of search.
 */
#include "links/LinkSettings.h"

namespace orvanthe::links
{
namespace
{
juce::File home()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
} // namespace

juce::StringArray LinkSettings::defaultBrewPrefixes()
{
    // The closing "/" matters where a path is compared by its beginning: without it
    // "/home/u/.linuxbrew-old/" would match too.
    return { "/home/linuxbrew/.linuxbrew/", home().getChildFile (".linuxbrew").getFullPathName() + "/" };
}

std::vector<juce::File> LinkSettings::defaultHelperFolders()
{
    std::vector<juce::File> folders;
    for (const auto& prefix : defaultBrewPrefixes())
        folders.push_back (juce::File (prefix).getChildFile ("bin"));
    folders.push_back (juce::File ("/usr/local/bin"));
    folders.push_back (home().getChildFile (".local/bin"));
    folders.push_back (home().getChildFile (".deno/bin"));
    return folders;
}

} // namespace orvanthe::links
