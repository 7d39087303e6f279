/*
 * Drives tool::fetch from start to finish against a shell script that plays yt-dlp. Each test
 * writes a scene, meaning shell commands that print lines, create files in the output folder or
 * exit with a code. fetch runs it and either fills in a Fetched with the media and video files or
 * returns a failure with kind, message, detail and exit code. A callback receives progress and can
 * end the run by returning false. The last test checks the helpers that read progress and trim
 * logs directly.
 */
#include "links/ToolRun.h"
#include "model/LibraryStore.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/LinkSandbox.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{
namespace tool = links::tool;
using test::LinkSandbox;

// The fake tool never opens this address; it only has to come back unchanged as the last argument.
const juce::String link = "https://video.example.org/watch?v=abc";

// A fake yt-dlp: logs its arguments, reads -P, then plays `scene` with "$out" as its folder.
juce::File fakeTool (const LinkSandbox& box, const juce::String& scene)
{
    // The loop shifts through the arguments until none are left, so a scene can use "$out" but no
    // longer "$1" or "$@". The log is overwritten on each run and holds one argument per line.
    return LinkSandbox::script (box.tools().getChildFile ("yt-dlp"),
        "printf '%s\\n' \"$@\" > '" + box.file ("argv.log").getFullPathName()
            + "'\nwhile [ $# -gt 0 ]; do [ \"$1\" = -P ] && out=\"$2\"; shift; done\n" + scene);
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        names.add (file.getFileName());
    // Folder listings come in no fixed order, so the names are sorted, with case taken into
    // account, before they are compared as one string.
    names.sort (false);
    return names;
}

struct SuccessCase
{
    const char* name;
    const char* scene;
    const char* media;
    const char* video;
    const char* kept; // every file left, sorted, joined by "|"
};

class FetchSucceeds : public ::testing::TestWithParam<SuccessCase>
{
};

TEST_P (FetchSucceeds, PicksAndRenamesTheStreams)
{
    // The file name tells the streams apart: "none" in the bracket marks sound without picture,
    // anything else a video codec. Sound becomes the media file and picture the video; with
    // picture alone, that file is the media. The bracket is then dropped from the name.
    const auto& c = GetParam();
    LinkSandbox box;
    const auto out = box.file ("out");
    tool::Fetched fetched;
    const auto failure = tool::fetch (fakeTool (box, c.scene), link, out, {}, box.environment(), fetched, {});

    ASSERT_FALSE (failure.has_value()) << failure->message << " / " << failure->detail;
    // In JUCE, getChildFile treats a name that starts with "~" as an absolute path, so "~x.m4a"
    // would point outside the folder. The expected files are built with bareChild for that reason.
    EXPECT_EQ (fetched.media, LibraryStore::bareChild (out, c.media));
    EXPECT_EQ (fetched.video, LibraryStore::bareChild (out, c.video));
    EXPECT_EQ (namesIn (out).joinIntoString ("|"), c.kept);
}

// In smallMp4BeatsLargeWebm a 1-byte mp4 wins over a 20-byte webm, so the format counts for more
// than the size; the losing webm is deleted but the ".part" file stays. In plainNameTaken the
// sound takes "Tune.webm" first, so the picture keeps its bracketed name instead of overwriting
// it. The names become part of the gtest test names, so they must be unique and consist of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (ToolRun, FetchSucceeds,
    ::testing::Values (SuccessCase { "twoStreams",
                           "printf v > \"$out/Tune [zx-stream avc1.4d401f].mp4\"\n"
                           "printf a > \"$out/Tune [zx-stream none].m4a\"",
                           "Tune.m4a", "Tune.mp4", "Tune.m4a|Tune.mp4" },
        SuccessCase { "audioOnly", "printf a > \"$out/Tune [zx-stream none].m4a\"", "Tune.m4a", "", "Tune.m4a" },
        SuccessCase { "videoOnly", "printf v > \"$out/Tune [zx-stream avc1].mp4\"", "Tune.mp4", "", "Tune.mp4" },
        SuccessCase { "smallMp4BeatsLargeWebm",
            "printf aaaaaaaaaaaaaaaaaaaa > \"$out/Tune [zx-stream vp9].webm\"\n"
            "printf v > \"$out/Tune [zx-stream avc1].mp4\"\n"
            "printf a > \"$out/Tune [zx-stream none].m4a\"\nprintf p > \"$out/x.part\"",
            "Tune.m4a", "Tune.mp4", "Tune.m4a|Tune.mp4|x.part" },
        SuccessCase { "blankTitle", "printf a > \"$out/  [zx-stream none].m4a\"", "download.m4a", "", "download.m4a" },
        SuccessCase { "titleOfAHomeFolder", "printf a > \"$out/~x [zx-stream none].m4a\"", "~x.m4a", "", "~x.m4a" },
        SuccessCase { "plainNameTaken",
            "printf a > \"$out/Tune [zx-stream none].webm\"\nprintf v > \"$out/Tune [zx-stream vp9].webm\"",
            "Tune.webm", "Tune [zx-stream vp9].webm", "Tune [zx-stream vp9].webm|Tune.webm" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ToolRun, PassesTheFixedArgumentsAndReportsTwoStreamsOfProgress)
{
    LinkSandbox box;
    const auto out = box.file ("out");
    const auto ffmpeg = LinkSandbox::script (box.file ("helpers/ffmpeg"), "exit 0");
    // The percentage falls from 100 back to 0 when the second stream starts. The last line says
    // "100" without a decimal, a form that has to be read as well.
    const auto yt = fakeTool (box,
        "for p in 0.0 50.0 100.0 0.0 100; do echo \"[download]  $p% of 1.00MiB\"; done\n"
        "echo '[download] Destination: x'\nprintf a > \"$out/T [zx-stream none].m4a\"");
    std::vector<double> fractions;
    juce::StringArray words;
    tool::Fetched fetched;
    const auto failure = tool::fetch (yt, link, out, ffmpeg, box.environment(), fetched,
        [&] (double p, const juce::String& line)
        {
            // A negative fraction means that the call carries no progress. Its line may also be
            // empty, and such calls are left out of the words.
            if (p >= 0)
                fractions.push_back (p);
            else if (line.isNotEmpty())
                words.add (line);
            return true;
        });
    ASSERT_FALSE (failure.has_value());
    // Each stream fills 0.485 of the bar, so the two end at 0.97 and not at 1. Half of the first
    // gives 0.5 * 0.485 = 0.2425, and the second starts at 0.485, which keeps the bar from jumping
    // back.
    const std::vector<double> expected { 0.0, 0.2425, 0.485, 0.485, 0.97 };
    ASSERT_EQ (fractions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (fractions[i], expected[i], 1e-9) << i;
    EXPECT_EQ (words, juce::StringArray ("[download] Destination: x"));

    // The format value holds a comma, which asks yt-dlp for two downloads, picture first and then
    // sound; the slashes separate fallbacks. The "--" ends the options, so the link after it can't
    // be taken for one.
    const auto argv = juce::StringArray::fromLines (box.file ("argv.log").loadFileAsString().trimEnd());
    EXPECT_EQ (argv.joinIntoString (" "),
        "--no-playlist --newline --progress --no-colors --no-mtime --no-part -P " + out.getFullPathName()
            + " -o %(title).120B [zx-stream %(vcodec)s].%(ext)s -f "
              "bv*[vcodec^=avc1][height<=720][fps<=30]/bv*[vcodec^=avc1][height<=720]/bv*[vcodec^=avc1]/"
              "bv*[ext=mp4]/bv*/b,ba[ext=m4a]/ba[vcodec=none] --ffmpeg-location "
            + ffmpeg.getFullPathName() + " -- " + link);
}

TEST (ToolRun, FailuresAreClassified)
{
    struct Case
    {
        const char* name;
        const char* scene;
        tool::FailureKind kind;
        const char* message;
        const char* detail;
        int exitCode;
    };
    using K = tool::FailureKind;
    // The detail is the error line without its "ERROR: " prefix. "Unsupported URL" counts only in
    // an error: the same words in a warning give Stale. The missing JavaScript runtime is the
    // reverse, since there the warning decides the kind while the error supplies the detail. An
    // exit code of 0 isn't enough for success if only ".part" files came down, and a finished file
    // doesn't make up for an exit code of 1.
    const Case cases[] = {
        { "botCheck", "echo \"ERROR: [youtube] abc: Sign in to confirm you're not a bot\"; exit 1", K::BotCheck,
            "YouTube asked this computer to prove it isn't a bot, so it wouldn't hand the video over. This usually "
            "clears after a while. Until then, you can record it as it plays.",
            "[youtube] abc: Sign in to confirm you're not a bot", 1 },
        { "unsupportedSite", "echo 'ERROR: Unsupported URL: https://x.example'; exit 1", K::UnsupportedSite,
            "yt-dlp doesn't know how to read pages from that site.", "Unsupported URL: https://x.example", 1 },
        { "unsupportedOnlyInAWarning", "echo 'WARNING: Unsupported URL: https://x'; echo 'ERROR: giving up'; exit 1",
            K::Stale, "yt-dlp couldn't read that page. This usually means it needs updating.", "giving up", 1 },
        { "jsRuntime",
            "echo 'WARNING: [youtube] No supported JavaScript runtime could be found'\n"
            "echo 'ERROR: [youtube] abc: Requested format is not available'; exit 1",
            K::NeedsJsRuntime,
            "YouTube now expects yt-dlp to have a helper program called deno, and this computer doesn't have one, so "
            "the video came back with nothing to download. Orvanthe can fetch deno for you (about 40 MB), then try the "
            "link again.",
            "[youtube] abc: Requested format is not available", 1 },
        { "onlyPartFiles", "echo '[info] abc: Downloading 1 format'; printf x > \"$out/T [zx-stream none].m4a.part\"",
            K::Other, "yt-dlp finished, but nothing came down.", "", 0 },
        { "onlyPartFilesWithError", "echo 'ERROR: fragment 3 not found'; printf x > \"$out/T.part\"", K::Other,
            "yt-dlp couldn't fetch that link.", "fragment 3 not found", 0 },
        { "silentExit", "exit 2", K::WontRun, "Orvanthe couldn't start yt-dlp.",
            "It stopped straight away without printing anything (exit code 2).", 2 },
        { "failsDespiteFiles", "printf a > \"$out/T [zx-stream none].m4a\"; echo done; exit 1", K::Other,
            "yt-dlp stopped without saying why (exit code 1).", "", 1 },
    };
    for (const auto& c : cases)
    {
        // A new sandbox for each case keeps files from an earlier scene out of the output folder,
        // where they could turn a failure into a success.
        LinkSandbox box;
        tool::Fetched fetched;
        const auto failure
            = tool::fetch (fakeTool (box, c.scene), link, box.file ("out"), {}, box.environment(), fetched, {});
        // Must be an ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE (failure.has_value()) << c.name;
        EXPECT_EQ (failure->kind, c.kind) << c.name;
        EXPECT_EQ (failure->message, c.message) << c.name;
        EXPECT_EQ (failure->detail, c.detail) << c.name;
        EXPECT_EQ (failure->exitCode, c.exitCode) << c.name;
        EXPECT_EQ (fetched.media, juce::File()) << c.name;
    }
}

TEST (ToolRun, AToolThatIsNotExecutableWontRun)
{
    LinkSandbox box;
    // The script would exit with 0 and print nothing, so the expected detail can't come from
    // running it.
    const auto yt = fakeTool (box, "exit 0");
    yt.setExecutePermission (false);
    tool::Fetched fetched;
    const auto failure = tool::fetch (yt, link, box.file ("out"), {}, box.environment(), fetched, {});
    ASSERT_TRUE (failure.has_value());
    EXPECT_EQ (failure->kind, tool::FailureKind::WontRun);
    EXPECT_EQ (failure->detail, "The yt-dlp file isn't marked as a program Orvanthe can run.");
}

bool processIsGone (const juce::String& pid)
{
    // The state letter follows the program name, which stands in parentheses and may itself
    // contain spaces or a ")". Cutting after the last ")" copes with that: "123 (sleep) Z 1"
    // leaves "Z 1", a zombie.
    const juce::File stat ("/proc/" + pid + "/stat");
    // A killed child of a reaper-less init lingers as a zombie: dead all the same.
    return ! stat.exists() || stat.loadFileAsString().fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z");
}

TEST (ToolRun, CancellingKillsTheWholeRunAndRemovesItsFolder)
{
    LinkSandbox box;
    const auto pidFile = box.file ("grandchild.pid");
    // The scene prints nothing to its output, so this test also relies on the callback being
    // called while the tool is silent.
    const auto yt = fakeTool (box,
        "printf x > \"$out/T [zx-stream none].m4a\"\nsleep 60 &\necho $! > '" + pidFile.getFullPathName() + "'\nwait");
    const auto out = box.file ("out");
    double cancelledAt = 0;
    tool::Fetched fetched;
    const auto failure = tool::fetch (yt, link, out, {}, box.environment(), fetched,
        [&] (double, const juce::String&)
        {
            // Cancelling waits until the pid has been written. By then the grandchild is running,
            // so there is something to kill and a pid to look up afterwards.
            if (pidFile.loadFileAsString().trim().isEmpty())
                return true;
            cancelledAt = juce::Time::getMillisecondCounterHiRes();
            return false;
        });

    // Far short of the 60 s the grandchild would run: the run ended by killing, not by waiting.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - cancelledAt, 10000.0);
    ASSERT_TRUE (failure.has_value());
    EXPECT_EQ (failure->kind, tool::FailureKind::Cancelled);
    EXPECT_EQ (failure->message, "Cancelled.");
    // The folder goes even though it already held a complete-looking "T [zx-stream none].m4a".
    EXPECT_FALSE (out.exists());
    // The group's kill is sent, not awaited: a loaded machine may take a moment to carry it out.
    const auto grandchild = pidFile.loadFileAsString().trim();
    EXPECT_TRUE (test::dispatchUntil ([&] { return processIsGone (grandchild); }));
}

TEST (ToolRun, OutputThatIsNotUtf8IsReadSafely)
{
    LinkSandbox box;
    tool::Fetched fetched;
    const auto failure = tool::fetch (fakeTool (box, "printf 'ERROR: caf\\351 \\377\\376 gone\\n'; exit 1"), link,
        box.file ("out"), {}, box.environment(), fetched, {});
    ASSERT_TRUE (failure.has_value());
    // The octal escapes produce the bytes E9, FF and FE, none of which is valid UTF-8 here. Each
    // turns into one replacement character, EF BF BD, and the text around them survives.
    EXPECT_EQ (failure->detail, juce::String::fromUTF8 ("caf\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd gone"));
    EXPECT_EQ (failure->message, "yt-dlp couldn't fetch that link.");
}

TEST (ToolRun, ProgressLinesAndLogs)
{
    EXPECT_EQ (tool::progressFromLine ("[download]  42.0% of 3.00MiB at 1.00MiB/s"), 0.42);
    EXPECT_EQ (tool::progressFromLine ("[download] 100% of 3.00MiB"), 1.0);
    EXPECT_FALSE (tool::progressFromLine ("[download] Destination: Tune.m4a").has_value());

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    // Percentage lines are dropped from the log, and the home folder is shortened to "~" so that
    // the report doesn't reveal the user name in it.
    EXPECT_EQ (tool::logForReport ("[download]  5.0%\nsaved to " + home + "/x\nlast", 1000), "saved to ~/x\nlast");
    // The last 12 characters are exactly "second\nthird", yet only "third" is kept: once the log
    // is cut, its first remaining line is given up because it may be incomplete. With a limit of 5
    // the single line is cut and nothing is left.
    EXPECT_EQ (tool::logForReport ("first line\nsecond\nthird", 12), "third");
    EXPECT_EQ (tool::logForReport ("one long line", 5), "");
}

} // namespace
} // namespace orvanthe
