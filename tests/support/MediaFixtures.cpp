#include "MediaFixtures.h"

namespace orvanthe::test
{

bool hasTool (const juce::String& name)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
        if (folder.isNotEmpty())
            if (const auto candidate = juce::File (folder).getChildFile (name);
                candidate.existsAsFile() && candidate.hasReadAccess())
                return true;
    return false;
}

bool runTool (const juce::StringArray& arguments, juce::String* output)
{
    juce::ChildProcess process;
    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;

    // Reading until the pipe closes keeps a talkative tool from blocking on a full pipe.
    const auto printed = process.readAllProcessOutput();
    if (output != nullptr)
        *output = printed;
    return process.waitForProcessToFinish (60000) && process.getExitCode() == 0;
}

bool encodeWithFfmpeg (const juce::File& in, const juce::File& out, const juce::StringArray& extraArgs)
{
    juce::StringArray arguments { "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", in.getFullPathName() };
    arguments.addArray (extraArgs);
    arguments.add (out.getFullPathName());
    return runTool (arguments) && out.existsAsFile();
}

bool convertWithSox (const juce::File& in, const juce::File& out, const juce::StringArray& extraArgs)
{
    juce::StringArray arguments { "sox", "-q", in.getFullPathName() };
    arguments.addArray (extraArgs);
    arguments.add (out.getFullPathName());
    out.deleteFile();
    return runTool (arguments) && out.existsAsFile();
}

} // namespace orvanthe::test
