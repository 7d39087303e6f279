/*
 * Exercises how the yt-dlp program is checked, found, run, asked for its version and adopted into
 * the tools folder. Small shell scripts and hand-made byte strings stand in for the real program,
 * written into a LinkSandbox that each test creates for itself. The sandbox also supplies the
 * root, the settings and the environment which the calls take. Results come back as text, where an
 * empty string means no complaint, so the tests compare whole messages and any rewording has to be
 * made here as well.
 */
#include "links/LinkTool.h"
#include "tests/support/LinkSandbox.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{
namespace tool = links::tool;
using test::LinkSandbox;

// Body of a script that passes for a working tool: it prints one version line and exits with 0.
const juce::String versionScript = "echo 2025.06.30";

TEST (LinkTool, WhyItWontRunReadsTheFirstBytes)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool executable;
        const char* expected;
    };
    // The length is explicit because the header holds NUL bytes, and a string built from the bare
    // literal would end after 7 bytes instead of 18. The machine bytes that the cases append
    // therefore land at offsets 18 and 19, where ELF keeps the processor type. The literal is
    // split after "\x7f" because the E of "ELF" would otherwise be read as another hex digit.
    const std::string elf64 ("\x7f"
                             "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0",
        18);
    // Only the last case lacks the executable bit, and its bytes are those of the accepted script
    // before it, so the bit alone explains that refusal. The web page case begins with blank lines
    // and spaces, which must not hide the "<".
    const Case cases[] = {
        { "empty", "", true, "The yt-dlp file is empty, so the download didn't finish." },
        { "oneByte", "#", true, "That file isn't a Linux program. Linux needs yt-dlp_linux." },
        { "htmlAfterBlankLines", "\n\n  <!DOCTYPE html><title>404</title>", true,
            "That file is a web page, not the yt-dlp program, so the download didn't work." },
        { "json", "{\"message\":\"Not Found\"}", true,
            "That file is a web page, not the yt-dlp program, so the download didn't work." },
        { "zip", "PK\x03\x04", true,
            "That's the Python version of yt-dlp without its first line, so it can't run. Linux needs yt-dlp_linux." },
        { "windows", "MZ\x90\0", true, "That's the Windows version of yt-dlp (yt-dlp.exe). Linux needs yt-dlp_linux." },
        { "macUniversal", "\xca\xfe\xba\xbe\0\0\0\x02", true,
            "That's the Mac version of yt-dlp. Linux needs yt-dlp_linux." },
        { "macArm", "\xcf\xfa\xed\xfe\x0c\0\0\x01", true,
            "That's the Mac version of yt-dlp. Linux needs yt-dlp_linux." },
        { "elfX86_64", elf64 + std::string ("\x3e\0", 2), true, "" },
        { "elfArm64", elf64 + std::string ("\xb7\0", 2), true,
            "That yt-dlp is built for another kind of processor and can't run on this computer. Linux needs "
            "yt-dlp_linux." },
        { "elf32",
            "\x7f"
            "ELF\x01\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x03\0",
            true,
            "That yt-dlp is built for another kind of processor and can't run on this computer. Linux needs "
            "yt-dlp_linux." },
        { "text", "print('hi')", true, "That file isn't a Linux program. Linux needs yt-dlp_linux." },
        { "script", "#!/bin/sh\necho\n", true, "" },
        { "scriptNotExecutable", "#!/bin/sh\necho\n", false,
            "The yt-dlp file isn't marked as a program Orvanthe can run." },
    };

    LinkSandbox box;
    for (const auto& c : cases)
    {
        const auto file = LinkSandbox::bytes (box.file (c.name), c.bytes);
        file.setExecutePermission (c.executable);
        EXPECT_EQ (tool::whyItWontRun (file), c.expected) << c.name;
    }
    EXPECT_EQ (tool::whyItWontRun (box.file ("missing")), "The yt-dlp file isn't there any more.");
    EXPECT_EQ (tool::whyItWontRun (box.file ("bin")), "The yt-dlp file isn't there any more.");
}

TEST (LinkTool, FindsInToolsThenAbsolutePathEntriesThenHelpers)
{
    LinkSandbox box;
    // This copy stays in place throughout, so each later result shows a place with higher priority
    // winning over it.
    const auto helper = LinkSandbox::script (box.file ("helpers/yt-dlp"), versionScript);
    EXPECT_EQ (tool::find (box.root(), box.settings), helper);

    // A relative entry is never searched, even when it names a folder that has one.
    LinkSandbox::script (box.file ("relative/yt-dlp"), versionScript);
    const auto onPath = LinkSandbox::script (box.file ("path/yt-dlp"), versionScript);
    // The two leading colons make empty entries, which have to be skipped just like the relative
    // one.
    box.settings.searchPath = "::relative:" + box.file ("path").getFullPathName();
    EXPECT_EQ (tool::find (box.root(), box.settings), onPath);

    const auto own = LinkSandbox::script (box.tools().getChildFile ("yt-dlp"), versionScript, false);
    EXPECT_EQ (tool::find (box.root(), box.settings), own) << "the executable bit is not looked at";

    // With the search path and helper folders emptied and the tool's own copy deleted, the scripts
    // still on disk must not be found.
    box.settings.searchPath = {};
    box.settings.helperFolders.clear();
    own.deleteFile();
    EXPECT_EQ (tool::find (box.root(), box.settings), juce::File());
}

TEST (LinkTool, EnvironmentAddsExistingFoldersToThePathOnce)
{
    LinkSandbox box;
    // Only folders that exist join the path, so both are created before the call. The list then
    // gets one folder that is absent and a repeat of "helpers", and neither may show up in the
    // result.
    box.tools().createDirectory();
    box.file ("helpers").createDirectory();
    box.settings.helperFolders.push_back (box.file ("absent"));
    box.settings.helperFolders.push_back (box.file ("helpers"));

    const auto environment = tool::prepareEnvironment (box.root(), box.settings);
    // Each variable becomes a line of its own. The added newline lets the check below demand that
    // PATH ends right after the helpers folder, even if PATH is the last variable.
    const auto paths = environment.joinIntoString ("\n") + "\n";
    EXPECT_TRUE (paths.contains ("PATH=" + box.settings.searchPath + ":" + box.tools().getFullPathName() + ":"
        + box.file ("helpers").getFullPathName() + "\n"))
        << paths;
    EXPECT_EQ (paths.indexOf ("\nPATH="), paths.lastIndexOf ("\nPATH="));
}

TEST (LinkTool, OriginByPlace)
{
    LinkSandbox box;
    // The test writes no tool at these places, so the answer has to come from the path alone.
    EXPECT_EQ (tool::origin (box.tools().getChildFile ("yt-dlp"), box.root(), box.settings), "orvanthe");
    EXPECT_EQ (tool::origin (box.file ("brew/bin/yt-dlp"), box.root(), box.settings), "homebrew");
    EXPECT_EQ (tool::origin (box.file ("helpers/yt-dlp"), box.root(), box.settings), "path");
}

TEST (LinkTool, RunAndReadKillsASilentProgramAtItsLimit)
{
    LinkSandbox box;
    const auto pidFile = box.file ("grandchild.pid");
    // The script starts a background sleep and waits for it, so it prints nothing and would last
    // 60 s if left alone.
    const auto silent
        = LinkSandbox::script (box.file ("silent"), "sleep 60 &\necho $! > '" + pidFile.getFullPathName() + "'\nwait");
    // 7 is a marker that neither run produces. After the kill it has become 0, while for a program
    // that couldn't be started it is still 7, which shows that the exit code is left untouched in
    // that case.
    int exitCode = 7;
    juce::String startError;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto output = tool::runAndRead ({ silent.getFullPathName() }, box.environment(), 300, &exitCode, &startError);

    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 10000.0) << "not the child's 60 s";
    EXPECT_EQ (output, "");
    EXPECT_EQ (exitCode, 0);
    EXPECT_EQ (startError, "");

    int missingCode = 7;
    EXPECT_EQ (
        tool::runAndRead ({ box.file ("absent").getFullPathName() }, box.environment(), 300, &missingCode, &startError),
        "");
    EXPECT_EQ (startError, "The system wouldn't start yt-dlp.");
    EXPECT_EQ (missingCode, 7);
}

TEST (LinkTool, VersionReadsOneCleanLine)
{
    struct Case
    {
        const char* name;
        const char* body;
        const char* version;
        const char* reason;
    };
    // The version must be the whole output. The banner case prints two lines, so it gives no
    // version, and the reason quotes the last of them. With no output at all, the reason depends
    // on the exit code: 3 and 0 get different sentences.
    const Case cases[] = {
        { "clean", "echo 2025.06.30", "2025.06.30", "" },
        { "banner", "echo 'yt-dlp nightly'\necho 2025.06.30", "", "It said: 2025.06.30" },
        { "silentExit", "exit 3", "", "It stopped straight away without printing anything (exit code 3)." },
        { "silentSuccess", "exit 0", "", "It stopped without saying anything (exit code 0)." },
    };
    LinkSandbox box;
    for (const auto& c : cases)
    {
        // Declared inside the loop so that the clean case, which expects an empty reason, can't be
        // affected by text from another case.
        juce::String reason;
        EXPECT_EQ (
            tool::version (LinkSandbox::script (box.file (c.name), c.body), box.environment(), &reason), c.version)
            << c.name;
        EXPECT_EQ (reason, c.reason) << c.name;
    }
}

TEST (LinkTool, AdoptingAWebPageKeepsTheOldToolAndLeavesNoStagingFile)
{
    LinkSandbox box;
    const auto old = LinkSandbox::script (box.tools().getChildFile ("yt-dlp"), versionScript);
    const auto page = LinkSandbox::bytes (box.tools().getChildFile ("yt-dlp_linux.download"), "<html>rate limited");

    juce::File installed;
    EXPECT_EQ (tool::adopt (page, box.root(), box.settings, box.environment(), installed),
        "yt-dlp_linux can't be used. That file is a web page, not the yt-dlp program, so the download "
        "didn't work.");
    EXPECT_EQ (installed, juce::File());
    // The old script must be byte for byte what it was, so a refused file may not overwrite it
    // even for a moment that leaves traces.
    EXPECT_EQ (old.loadFileAsString(), "#!/bin/sh\n" + versionScript + "\n");
    EXPECT_FALSE (box.tools().getChildFile ("yt-dlp.new").exists());
}

TEST (LinkTool, AdoptRemovesOnlyItsOwnDownloads)
{
    LinkSandbox box;
    const auto tools = box.tools();
    struct Case
    {
        juce::File source;
        bool removed;
    };
    // The order matters because the cases share one sandbox: the third source is the very file
    // that the first two adoptions installed. Adopting it onto itself must succeed and leave it
    // there. Of the other two, only the download in the tools folder is deleted; the copy under
    // "brew" belongs to another installation and stays.
    const Case cases[] = {
        { LinkSandbox::script (tools.getChildFile ("yt-dlp_linux.download"), versionScript), true },
        { LinkSandbox::script (box.file ("brew/bin/yt-dlp"), versionScript), false }, // another installation
        { tools.getChildFile ("yt-dlp"), false }, // adopting itself
    };
    for (const auto& c : cases)
    {
        juce::File installed;
        EXPECT_EQ (tool::adopt (c.source, box.root(), box.settings, box.environment(), installed), "")
            << c.source.getFullPathName();
        EXPECT_EQ (installed, tools.getChildFile ("yt-dlp"));
        EXPECT_EQ (c.source.existsAsFile(), ! c.removed) << c.source.getFullPathName();
        EXPECT_EQ (tool::whyItWontRun (installed), "");
    }
}

} // namespace
} // namespace orvanthe
