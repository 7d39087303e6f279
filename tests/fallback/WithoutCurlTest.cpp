/*
 * Runs a file download, the yt-dlp download and a failure report against a loopback server while
 * libcurl is hidden, and checks the sentence each one returns. The server would answer any
 * request, so an empty request list at the end shows that nothing was sent.
 */
#include "Hidden.h"
#include "links/CurlLibrary.h"
#include "links/FailureReport.h"
#include "links/HttpDownload.h"
#include "links/ToolSetup.h"
#include "tests/support/LinkSandbox.h"
#include "tests/support/LoopbackServer.h"

namespace orvanthe
{
namespace
{
using test::LinkSandbox;
using test::LoopbackServer;

LoopbackServer::Handler answersEverything()
{
    return [] (const LoopbackServer::Request&)
    {
        LoopbackServer::Response r;
        r.body = "answered";
        return r;
    };
}

// A server answers every request, yet each ends as one that found no server, and this program
// goes on to the next.
TEST (WithoutCurl, EveryRequestFailsAsIfNoServerAnswered)
{
    // This must stand in the test body itself, since GTEST_SKIP returns only from the function it
    // is used in.
    ORVANTHE_REQUIRE_HIDDEN_LIBRARY();
    ASSERT_EQ (curl::library(), nullptr) << "libcurl was not hidden";
    LoopbackServer server (answersEverything());
    LinkSandbox box;

    const auto download = box.file ("x.mp3");
    EXPECT_EQ (links::downloadToFile (server.url ("/x.mp3"), download, {}, 1 << 20), "Couldn't reach that link.");
    EXPECT_FALSE (download.exists());

    // The tool's base address is the live server too, so a request that got out would show up in
    // its list.
    box.settings.toolReleaseBase = server.url ("/yt/");
    EXPECT_EQ (links::tool::downloadTool (box.root(), box.settings, box.environment(), {}),
        "Couldn't download yt-dlp: Couldn't reach that link.");
    EXPECT_FALSE (box.tools().getChildFile ("yt-dlp").exists());

    links::report::ReportRequest report;
    report.failure.message = "yt-dlp couldn't fetch that link.";
    report.topic = "link";
    report.libraryRoot = box.root();
    report.settings = box.settings;
    report.settings.reportServerBase = server.url();
    report.environment = box.environment();
    const auto [error, text] = links::report::send (report);
    // The sentence names the host from reportServerBase, and the report's text comes back even
    // though sending failed.
    EXPECT_EQ (error, "Couldn't reach 127.0.0.1. Check your connection.");
    EXPECT_TRUE (text.startsWith ("Orvanthe report: link")) << text;

    EXPECT_TRUE (server.requests().empty());
}

} // namespace
} // namespace orvanthe
