/*
 * Redirects the process's data and temporary folders into one TempFolder and works out where
 * trashed files land in it. Every function goes through isolatedBase, so whichever is called first
 * does the redirecting.
 */
#include "UserFolders.h"

#include "TestFiles.h"

#include <cstdlib>

namespace orvanthe::test
{
namespace
{

juce::File isolatedBase()
{
    // Created before TMPDIR changes, so the base itself lies in the original temporary folder.
    static const TempFolder base;
    static const bool set = [] {
        const auto data = base.path().getChildFile ("data");
        const auto tmp = base.path().getChildFile ("tmp");
        return data.createDirectory() && tmp.createDirectory()
               && ::setenv ("XDG_DATA_HOME", data.getFullPathName().toRawUTF8(), 1) == 0
               && ::setenv ("TMPDIR", tmp.getFullPathName().toRawUTF8(), 1) == 0;
    }();
    juce::ignoreUnused (set);
    return base.path();
}

} // namespace

void isolateUserFolders()
{
    isolatedBase();
}

juce::File trashHome()
{
    return isolatedBase().getChildFile ("data");
}

juce::File trashedCopy (const juce::File& original)
{
    // Holds while the name is free in the Trash; GIO picks another for a duplicate.
    return trashHome().getChildFile ("Trash/files").getChildFile (original.getFileName());
}

juce::File trashInfo (const juce::File& original)
{
    return trashHome().getChildFile ("Trash/info").getChildFile (original.getFileName() + ".trashinfo");
}

} // namespace orvanthe::test
