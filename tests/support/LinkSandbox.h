#pragma once

#include "links/LinkSettings.h"
#include "TestFiles.h"

namespace orvanthe::test
{

/** A library root and settings that reach only temporary folders: the search path holds just a
    private "bin" with the few commands the fake programs use, so no program of the machine
    (its own yt-dlp above all) is ever found. */
class LinkSandbox
{
public:
    LinkSandbox();

    juce::File root() const { return temp / "Library"; }
    juce::File tools() const { return root().getChildFile ("Tools"); }
    juce::File file (const juce::String& relative) const { return temp.path().getChildFile (relative); }

    /** The child environment prepareEnvironment gives for this sandbox. */
    juce::StringArray environment() const;

    /** Writes "#!/bin/sh" + `body` to `file` (folders created), executable unless told otherwise. */
    static juce::File script (const juce::File& file, const juce::String& body, bool executable = true);
    /** Writes raw bytes. */
    static juce::File bytes (const juce::File& file, const std::string& content);

    links::LinkSettings settings;

private:
    TempFolder temp;
};

} // namespace orvanthe::test
