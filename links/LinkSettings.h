#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace orvanthe::links
{

/** Every outside place the link import reaches: the servers it contacts and the folders where
    it looks for programs, and how much it takes from them. The defaults are the real ones; tests
    point them at a loopback server and temporary folders. Copied into each job, never shared. */
struct LinkSettings
{
    /** Base of yt-dlp's latest-release downloads; the asset and its "SHA2-256SUMS" lie below it. */
    juce::String toolReleaseBase = "https://github.com/yt-dlp/yt-dlp/releases/latest/download/";
    /** Base of deno's latest-release downloads; the asset and its ".sha256sum" lie below it. */
    juce::String runtimeReleaseBase = "https://github.com/denoland/deno/releases/latest/download/";
    /** The maker's report server; reports go to this + "/api/report.php". */
    juce::String reportServerBase = "https://orvanthe.app";
    /** The maker's support address, where a report can be mailed by hand when sending fails. */
    juce::String supportEmail = "support@orvanthe.app";
    /** The most a download may bring: an endless body would otherwise fill the disk. */
    juce::int64 downloadCeilingBytes = (juce::int64) 4 << 30;

    /** Linuxbrew installation prefixes, each ending in "/". */
    juce::StringArray brewPrefixes = defaultBrewPrefixes();
    /** Folders searched for programs after the Tools folder and the PATH entries. */
    std::vector<juce::File> helperFolders = defaultHelperFolders();
    /** The PATH that programs are searched in and that children get, before our folders are added. */
    juce::String searchPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    /** The folder where browsers save downloads: a yt-dlp adopted from here goes to the Trash. */
    juce::File downloadsFolder
        = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Downloads");

    static juce::StringArray defaultBrewPrefixes();
    static std::vector<juce::File> defaultHelperFolders();
};

} // namespace orvanthe::links
