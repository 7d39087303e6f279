/*
 * Tests downloading yt-dlp and its JavaScript runtime, updating an installed tool, and the
 * checksum and progress helpers behind this. A LoopbackServer takes the place of the release site:
 * a test hands it a map of paths to contents and points the release base in the sandbox settings
 * at its address. The download calls then fetch the file, compare it with the published checksum
 * and install it in the tools folder. An empty string means success, and after a refusal or a
 * cancel the tests look for leftovers.
 */
#include "links/ToolSetup.h"
#include "links/LinkTool.h"
#include "tests/support/LinkSandbox.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <map>

namespace orvanthe
{
namespace
{
namespace tool = links::tool;
using test::LinkSandbox;
using test::LoopbackServer;

// A complete file with its "#!" line, since it is served as raw bytes and must pass as a runnable
// program once installed.
const std::string fakeYtDlp = "#!/bin/sh\necho 2025.06.30\n";

std::string sha256Of (const std::string& content, LinkSandbox& box)
{
    // Uses the same hash function that the downloads are checked with, so a matching checksum here
    // proves nothing about the hash itself. FilesHashAsSha256 below covers that with fixed values.
    // The scratch file is written anew on each call.
    return tool::sha256OfFile (LinkSandbox::bytes (box.file ("hash-me"), content)).toStdString();
}

// Serves fixed files by path; everything else is a 404.
LoopbackServer::Handler files (std::map<std::string, std::string> byPath)
{
    // The map is captured by copy because the handler is called long after this function has
    // returned.
    return [byPath] (const LoopbackServer::Request& request)
    {
        LoopbackServer::Response r;
        if (const auto found = byPath.find (request.path); found != byPath.end())
            r.body = found->second;
        else
            r.status = 404;
        return r;
    };
}

TEST (ToolSetup, DownloadsAVerifiedToolAndRefusesOneThatDoesNotMatch)
{
    LinkSandbox box;
    const auto good = sha256Of (fakeYtDlp, box);
    const auto bad = std::string (64, '0');
    for (const auto& [published, expected] : { std::pair { good, "" },
             std::pair { bad,
                 "Couldn't download yt-dlp: The file that came down "
                 "doesn't match the checksum its release publishes, so "
                 "it wasn't used." } })
    {
        // Without this, the yt-dlp installed by the first round would still be there when the
        // second expects none.
        box.tools().deleteRecursively();
        // The list names "yt-dlp" before "yt-dlp_linux", so a lookup that matched only the start
        // of the name would pick up "aaaa".
        LoopbackServer server (files ({ { "/yt/yt-dlp_linux", fakeYtDlp },
            { "/yt/SHA2-256SUMS", "aaaa  yt-dlp\n" + published + "  yt-dlp_linux\n" } }));
        box.settings.toolReleaseBase = server.url ("/yt/");

        EXPECT_EQ (tool::downloadTool (box.root(), box.settings, box.environment(), {}), expected);
        const bool accepted = juce::String (expected).isEmpty();
        EXPECT_EQ (box.tools().getChildFile ("yt-dlp").existsAsFile(), accepted);
        EXPECT_FALSE (box.tools().getChildFile ("yt-dlp_linux.download").exists());
        EXPECT_FALSE (box.tools().getChildFile ("yt-dlp.new").exists());
    }
}

TEST (ToolSetup, CancellingTheDownloadLeavesNoPartialFile)
{
    LinkSandbox box;
    LoopbackServer server (files ({ { "/yt/yt-dlp_linux", std::string (400000, 'x') } }));
    box.settings.toolReleaseBase = server.url ("/yt/");
    // The callback refuses at its first call. The count below includes folders and subfolders, so
    // nothing at all may remain in the tools folder.
    EXPECT_EQ (tool::downloadTool (box.root(), box.settings, box.environment(), [] (double) { return false; }),
        "Couldn't download yt-dlp: Cancelled.");
    EXPECT_EQ (box.tools().findChildFiles (juce::File::findFilesAndDirectories, true).size(), 0);
}

TEST (ToolSetup, InstallsTheRuntimeFromItsVerifiedZip)
{
    LinkSandbox box;
    juce::MemoryOutputStream zipped;
    {
        juce::ZipFile::Builder builder;
        const std::string deno = "#!/bin/sh\necho 'deno 2.1.4 (stable)'\n";
        // The builder takes ownership of the stream and deletes it, hence release().
        builder.addEntry (std::make_unique<juce::MemoryInputStream> (deno.data(), deno.size(), true).release(), 9,
            "deno", juce::Time::getCurrentTime());
        builder.writeToStream (zipped, nullptr);
    }
    // Built from pointer and length because zip data contains NUL bytes.
    const std::string zip ((const char*) zipped.getData(), zipped.getDataSize());
    const std::string asset = tool::runtimeAsset;
    LoopbackServer server (files (
        { { "/deno/" + asset, zip }, { "/deno/" + asset + ".sha256sum", sha256Of (zip, box) + "  " + asset + "\n" } }));
    box.settings.runtimeReleaseBase = server.url ("/deno/");

    EXPECT_EQ (tool::downloadRuntime (box.root(), box.settings, box.environment(), {}), "");
    EXPECT_EQ (tool::whyItWontRun (box.tools().getChildFile ("deno")), "");
    EXPECT_EQ (tool::findBinary ("deno", box.root(), box.settings), box.tools().getChildFile ("deno"));
    // Just the program is left: the zip and the checksum file must not stay beside it.
    EXPECT_EQ (box.tools().findChildFiles (juce::File::findFiles, false).size(), 1);
}

TEST (ToolSetup, UpdateRunsBrewForALinuxbrewInstallationAndReadsItsAnswer)
{
    struct Case
    {
        const char* name;
        bool brew;
        const char* scene;
        const char* expected;
        const char* argv;
    };
    // The logged arguments show which program ran: "-U" goes to yt-dlp itself, "upgrade yt-dlp" to
    // brew. An exit code of 1 still counts as success when the tool says it is up to date. In
    // failureWithWords the output ends in a blank line, which must be passed over to reach the
    // error.
    const Case cases[] = {
        { "selfUpdate", false, "echo 'Updated yt-dlp to 2025.07.01'", "", "-U" },
        { "brewUpgrade", true, "echo '==> Upgrading yt-dlp'", "", "upgrade yt-dlp" },
        { "upToDate", false, "echo 'yt-dlp is up to date (2025.06.30)'; exit 1", "", "-U" },
        { "silentFailure", false, "exit 2", "Update failed: no details", "-U" },
        { "failureWithWords", false, "echo 'ERROR: Unable to write'; echo; exit 1",
            "Update failed: ERROR: Unable to write", "-U" },
    };
    for (const auto& c : cases)
    {
        LinkSandbox box;
        const auto log = box.file ("argv.log");
        const juce::String body = "echo \"$@\" > '" + log.getFullPathName() + "'\n" + c.scene;
        const auto folder = c.brew ? box.file ("brew/bin") : box.file ("helpers");
        // In the brew case yt-dlp only prints its version and logs nothing. If it were run in
        // place of the brew script beside it, the log would be missing and the argument check
        // would fail.
        const auto yt
            = LinkSandbox::script (folder.getChildFile ("yt-dlp"), c.brew ? juce::String ("echo 2025.06.30") : body);
        if (c.brew)
            LinkSandbox::script (folder.getChildFile ("brew"), body);

        EXPECT_EQ (tool::update (yt, box.settings, box.environment()), c.expected) << c.name;
        EXPECT_EQ (log.loadFileAsString().trim(), c.argv) << c.name;
    }

    LinkSandbox box;
    EXPECT_EQ (tool::update (box.file ("gone/yt-dlp"), box.settings, box.environment()), "yt-dlp isn't installed.");
}

TEST (ToolSetup, DownloadProgressPostsWholePercentsAtMostEvery200Ms)
{
    bool stop = false;
    std::vector<int> posted;
    const auto progress
        = tool::throttledProgress ([&] { return stop; }, [&] (int percent) { posted.push_back (percent); });
    // 0.129 is posted as 12, cut down and not rounded to 13. The second call returns true although
    // it posts nothing, because the return value only says whether to go on.
    EXPECT_TRUE (progress (0.129));
    EXPECT_TRUE (progress (0.5)); // within 200 ms of the first post
    EXPECT_EQ (posted, std::vector<int> { 12 });
    stop = true;
    EXPECT_FALSE (progress (0.6));
}

TEST (ToolSetup, PublishedChecksumsAreFoundByAssetName)
{
    const std::string hex (64, 'a');
    // The "*" before a name is the binary marker of the sha256sum format and isn't part of the
    // name. A hash that stands alone, with no name, is accepted for whichever asset was asked for,
    // but one with a different name is not.
    EXPECT_EQ (
        tool::publishedChecksum (std::string (64, 'b') + "  yt-dlp\n" + hex + " *yt-dlp_linux\n", "yt-dlp_linux"),
        juce::String (hex));
    EXPECT_EQ (tool::publishedChecksum (hex + "\n", "deno.zip"), juce::String (hex));
    EXPECT_EQ (tool::publishedChecksum (hex + "  other\n", "yt-dlp_linux"), "");
    EXPECT_EQ (tool::publishedChecksum ("<html>not found</html>", "yt-dlp_linux"), "");
}

TEST (ToolSetup, FilesHashAsSha256)
{
    struct Case
    {
        std::string content, hash;
    };
    // Published test vectors; the million bytes span many reads and blocks.
    const Case cases[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { std::string (1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    };
    LinkSandbox box;
    for (const auto& c : cases)
        EXPECT_EQ (sha256Of (c.content, box), c.hash) << c.content.size() << " bytes";
    // A missing file gives an empty string, unlike an empty file, which has a proper hash in the
    // first case.
    EXPECT_EQ (tool::sha256OfFile (box.file ("never written")), "");
}

} // namespace
} // namespace orvanthe
