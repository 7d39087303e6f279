/*
 * Runs command-line programs for the tests and reports how they ended. runProcess does the work on
 * a links::Subprocess; runTool gives it this process's environment and reduces the outcome to one
 * bool, and the two converters build their argument lists for runTool. A converter succeeds only
 * if the program exits with 0 and its output file exists.
 */
#include "MediaFixtures.h"

#include "links/Subprocess.h"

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

ProcessResult runProcess (const juce::StringArray& command, const juce::StringArray& environment, int timeoutMs)
{
    ProcessResult result;
    links::Subprocess process;
    // A program that can't be started leaves the defaults: not finished, exit code -1, no output.
    if (! process.start (command, environment))
        return result;

    // Reading until the pipe closes keeps a talkative program from blocking on a full pipe.
    std::string printed;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (process.read (printed, 1 << 16, 20) == 0 && ! process.isRunning())
        {
            // Output may arrive between the empty read and the exit, so what is left in the pipe
            // is drained before the loop ends.
            while (process.read (printed, 1 << 16, 0) > 0)
            {
            }
            result.finished = true;
            break;
        }
    }
    if (! result.finished)
        process.kill();
    result.exitCode = result.finished ? process.exitCode() : -1;
    result.output = juce::String::fromUTF8 (printed.data(), (int) printed.size());
    return result;
}

juce::StringArray processEnvironment()
{
    return links::childEnvironment (juce::SystemStats::getEnvironmentVariable ("PATH", {}));
}

bool runTool (const juce::StringArray& arguments, juce::String* output)
{
    const auto result = runProcess (arguments, processEnvironment());
    if (output != nullptr)
        *output = result.output;
    return result.finished && result.exitCode == 0;
}

bool encodeWithFfmpeg (const juce::File& in, const juce::File& out, const juce::StringArray& extraArgs)
{
    juce::StringArray arguments { "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", in.getFullPathName() };
    // Placed after the input and before the output name, so ffmpeg applies them to the output
    // file.
    arguments.addArray (extraArgs);
    arguments.add (out.getFullPathName());
    return runTool (arguments) && out.existsAsFile();
}

bool convertWithSox (const juce::File& in, const juce::File& out, const juce::StringArray& extraArgs)
{
    juce::StringArray arguments { "sox", "-q", in.getFullPathName() };
    arguments.addArray (extraArgs);
    arguments.add (out.getFullPathName());
    // A file left from an earlier run must not satisfy the existence check below.
    out.deleteFile();
    return runTool (arguments) && out.existsAsFile();
}

} // namespace orvanthe::test
