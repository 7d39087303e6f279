/*
 * Puts a shell script ahead of the real xdg-open and reads back the arguments it recorded.
 */
#include "tests/support/FakeXdgOpen.h"

namespace orvanthe::test
{

FakeXdgOpen::FakeXdgOpen (const TempFolder& temp)
    : bin (temp / "bin")
    , arguments (temp / "xdg-open.args")
{
    bin.createDirectory();
    const auto script = bin.getChildFile ("xdg-open");
    const auto target = arguments.getFullPathName();
    // Written whole, then renamed, so the test never reads half of it.
    script.replaceWithText (
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + target + ".part'\nmv '" + target + ".part' '" + target + "'\n", false,
        false, "\n");
    script.setExecutePermission (true);
    // The old PATH stays behind the new folder, so the script still finds mv.
    path = std::make_unique<ScopedEnvironmentVariable> (
        "PATH", bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"));
}

juce::StringArray FakeXdgOpen::calledWith() const
{
    // Up to 2000 waits of 10 ms, about 20 seconds; if no file has appeared by then, the result has
    // no lines.
    for (int i = 0; i < 2000 && ! arguments.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    juce::StringArray lines;
    lines.addLines (arguments.loadFileAsString().trimEnd());
    return lines;
}

} // namespace orvanthe::test
