/*
 * Builds a temporary tree of folders and points the link settings into it. The constructor fills
 * the search path and creates the library root; environment then derives a child environment from
 * both, and script and bytes place fake programs and data where a test wants them.
 */
#include "LinkSandbox.h"

#include "links/LinkTool.h"

#include <sys/stat.h>
#include <unistd.h>

namespace orvanthe::test
{

LinkSandbox::LinkSandbox()
{
    const auto bin = file ("bin");
    bin.createDirectory();
    // Each command is linked from the first folder that has it: the break ends only the inner
    // loop.
    for (const char* command : { "sleep", "cat" })
        for (const char* folder : { "/bin", "/usr/bin" })
            if (const juce::File real = juce::File (folder).getChildFile (command); real.existsAsFile())
            {
                real.createSymbolicLink (bin.getChildFile (command), true);
                break;
            }

    settings.searchPath = bin.getFullPathName();
    settings.helperFolders = { file ("helpers") };
    settings.brewPrefixes = { file ("brew").getFullPathName() + "/" };
    settings.downloadsFolder = file ("Downloads");
    settings.toolReleaseBase = settings.runtimeReleaseBase = settings.reportServerBase = {};
    root().createDirectory();
}

juce::StringArray LinkSandbox::environment() const
{
    return links::tool::prepareEnvironment (root(), settings);
}

juce::File LinkSandbox::script (const juce::File& file, const juce::String& body, bool executable)
{
    bytes (file, ("#!/bin/sh\n" + body + "\n").toStdString());
    ::chmod (file.getFullPathName().toRawUTF8(), executable ? 0755 : 0644);
    return file;
}

juce::File LinkSandbox::bytes (const juce::File& file, const std::string& content)
{
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    // JUCE opens an existing file for appending, so going back to 0 and truncating is what
    // replaces the old content.
    out.setPosition (0);
    out.truncate();
    out.write (content.data(), content.size());
    return file;
}

} // namespace orvanthe::test
