#pragma once

#include "links/LinkSettings.h"

namespace orvanthe::links::tool
{

/** Finding, checking, running and installing the downloader yt-dlp and its helpers.

    Plain functions without state. The quick ones (finding, origin, the environment) may run on
    any thread; those that start a program block while it runs and belong on a worker. Programs
    are found in the library's "Tools" folder, then in the absolute entries of the settings'
    search path, then in the settings' helper folders. Children get the environment that
    prepareEnvironment gives: the process-wide environment is never changed. */

/** The library's "Tools" folder, where the program keeps its own yt-dlp and deno. */
juce::File toolsFolder (const juce::File& libraryRoot);

/** yt-dlp: findBinary ("yt-dlp", ...). An empty File when none exists. */
juce::File find (const juce::File& libraryRoot, const LinkSettings& settings);
/** ffmpeg: findBinary ("ffmpeg", ...). */
juce::File findFfmpeg (const juce::File& libraryRoot, const LinkSettings& settings);
/** The first existing file (not a folder) called `name` in the Tools folder, the absolute search
    path entries and the helper folders, in that order. The executable bit is not looked at. */
juce::File findBinary (const juce::String& name, const juce::File& libraryRoot, const LinkSettings& settings);

/** "" when the file looks like a yt-dlp that can run here (an x86-64 Linux program or a "#!"
    script, executable by us), else one sentence saying why not. */
juce::String whyItWontRun (const juce::File& file);

/** Runs `command` with `environment`, output and errors merged, for at most `timeoutMs`, after
    which the child's whole process group is killed. Returns what it printed (invalid UTF-8
    replaced); `exitCode` gets its exit code (0 when a signal ended it). When it cannot start,
    `startError` gets a sentence, `exitCode` is left alone and the result is "". [[ worker ]] */
juce::String runAndRead (const juce::StringArray& command, const juce::StringArray& environment, int timeoutMs,
    int* exitCode, juce::String* startError);

/** The environment for the program's children: this process's environment with the Tools
    folder and the existing helper folders appended to the settings' search path, so that yt-dlp
    finds ffmpeg and deno. Reads the process environment; nothing may change it meanwhile. */
juce::StringArray prepareEnvironment (const juce::File& libraryRoot, const LinkSettings& settings);

/** Where a yt-dlp came from: "orvanthe" (inside the Tools folder), "homebrew" (under a Linuxbrew
    prefix), "winget" or "path". */
juce::String origin (const juce::File& tool, const juce::File& libraryRoot, const LinkSettings& settings);

/** The version that `tool --version` prints (digits and dots), or "" with `reason` set to a
    sentence. Runs the tool for at most 60 s. [[ worker ]] */
juce::String version (const juce::File& tool, const juce::StringArray& environment, juce::String* reason);

/** Installs `source` as the Tools folder's "yt-dlp" once it passed whyItWontRun and version;
    an older copy is replaced only then, and no "yt-dlp.new" is ever left behind. Afterwards a
    source in the Tools folder is deleted, and one in the downloads folder or ending in
    ".download" goes to the Trash; any other file (another installation) stays. "" with
    `installed` set, or a sentence. [[ worker ]] */
juce::String adopt (const juce::File& source, const juce::File& libraryRoot, const LinkSettings& settings,
    const juce::StringArray& environment, juce::File& installed);

/** True when `file` is set and names an existing file, not a folder. */
bool existsAsFile (const juce::File& file);

/** Gives `file` execute permission when we lack it: its bits become (bits & 0666) | 0111. */
void makeExecutable (const juce::File& file);

} // namespace orvanthe::links::tool
