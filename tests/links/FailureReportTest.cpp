/*
 * Sends failure reports to a scripted loopback server and checks both values that send returns: an
 * error sentence, empty on success, and the report as plain text. The tests start from one shared
 * request, change what they need, and compare the result with what the server recorded. Together
 * they fix the shape of the JSON body, how the reply is judged, and what happens when the reply is
 * a redirect or never arrives.
 */
#include "links/FailureReport.h"
#include "tests/support/LinkSandbox.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvanthe
{
namespace
{
namespace report = links::report;
using test::LinkSandbox;
using test::LoopbackServer;

// The email and the note carry spaces at both ends so that the tests can see them trimmed. The
// server base is set after the sandbox settings are copied in, since that copy would otherwise
// overwrite it.
report::ReportRequest requestFor (const LinkSandbox& box, const juce::String& serverBase)
{
    report::ReportRequest request;
    request.failure.message = "yt-dlp couldn't fetch that link.";
    request.failure.detail = "giving up";
    request.failure.log = "[youtube] abc\nERROR: giving up";
    request.failure.exitCode = 1;
    request.topic = "link";
    request.email = "  someone@example.org ";
    request.note = " It worked yesterday. ";
    request.link = "https://video.example.org/watch?v=abc";
    request.appVersion = "1.8.10";
    request.language = "en-GB";
    request.libraryRoot = box.root();
    request.settings = box.settings;
    request.settings.reportServerBase = serverBase;
    request.environment = box.environment();
    return request;
}

LoopbackServer::Handler reply (int status, std::string body)
{
    // Captured by value: the server calls the handler after this function has returned, when its
    // parameters no longer exist.
    return [status, body] (const LoopbackServer::Request&)
    {
        LoopbackServer::Response r;
        r.status = status;
        r.body = body;
        return r;
    };
}

TEST (FailureReport, SendsCompactSortedJsonAndTheFactsInOrder)
{
    LinkSandbox box;
    LoopbackServer server (reply (200, R"({"ok":true})"));
    auto request = requestFor (box, server.url());
    const auto [error, text] = report::send (request);

    EXPECT_EQ (error, "");
    const auto received = server.requests();
    ASSERT_EQ (received.size(), 1u);
    EXPECT_EQ (received[0].method, "POST");
    EXPECT_EQ (received[0].path, "/api/report.php");
    const auto& body = received[0].body;
    // rfind with a start of 0 can match only at index 0, so this is a prefix test. The prefix ends
    // after the architecture because the rest of the CPU text depends on the machine.
    EXPECT_EQ (body.rfind (R"({"email":"someone@example.org","facts":{"app":"1.8.10","cpu":"x86_64, )", 0), 0u) << body;
    const auto json = nlohmann::json::parse (body);
    EXPECT_EQ (json["note"], "It worked yesterday.");
    size_t last = 0;
    // The facts object sorts between email and log, so its own keys come first in this list and
    // the outer ones follow from log onwards. The quotes and the colon in each search text keep it
    // from matching the same word inside a value.
    for (const char* key : { "\"app\":", "\"cpu\":", "\"deno\":", "\"exit code\":", "\"failure\":", "\"ffmpeg\":",
             "\"language\":", "\"link\":", "\"platform\":", "\"system\":", "\"yt-dlp\":", "\"log\":", "\"note\":",
             "\"summary\":", "\"topic\":" })
    {
        const auto at = body.find (key);
        ASSERT_NE (at, std::string::npos) << key;
        EXPECT_GT (at, last) << key << " comes in byte order";
        last = at;
    }
    EXPECT_EQ (json["facts"]["platform"], "linux");
    EXPECT_EQ (json["facts"]["yt-dlp"], "none found");
    EXPECT_EQ (json["facts"]["exit code"], "1");
    // Parsing and dumping again gives sorted keys and no spaces, so equality rules out both extra
    // whitespace and another key order.
    EXPECT_EQ (body, json.dump()) << "compact";

    // The text keeps the facts in the order they were built, with platform straight after app,
    // while the sorted JSON puts cpu there. The email travels in the JSON only.
    EXPECT_TRUE (
        text.startsWith ("Orvanthe report: link\n\nyt-dlp couldn't fetch that link.\n\nIt worked yesterday.\n\n"
                         "app: 1.8.10\nplatform: linux\n"))
        << text;
    EXPECT_TRUE (text.endsWith ("\n--- yt-dlp output ---\n[youtube] abc\nERROR: giving up\n")) << text;
    EXPECT_FALSE (text.contains ("someone@example.org"));

    // An exit code of 0, an empty log and a note of spaces each leave the report entirely: the
    // text runs from the message straight to the facts and ends with the last fact, without an
    // output section.
    request.failure.exitCode = 0;
    request.failure.log = {};
    request.note = "   ";
    const auto plain = report::toText (report::build (request));
    EXPECT_FALSE (report::toJson (report::build (request)).find ("exit code") != std::string::npos);
    EXPECT_TRUE (plain.startsWith ("Orvanthe report: link\n\nyt-dlp couldn't fetch that link.\n\napp: ")) << plain;
    EXPECT_TRUE (plain.endsWith ("ffmpeg: none\n")) << plain;
}

TEST (FailureReport, TheReplyDecides)
{
    struct Case
    {
        int status;
        const char* body;
        const char* error;
    };
    // Success rests on the body holding ok as the boolean true, whatever the status: a 500 with it
    // succeeds, while a 200 with the string "true" fails. A message from the server is shown as it
    // stands; otherwise the sentence names the host and the status.
    const Case cases[] = {
        { 500, R"({"ok":true})", "" },
        { 200, R"({"ok":false})", "127.0.0.1 didn't take the report (200)." },
        { 429, R"({"ok":false,"message":"Too many reports today."})", "Too many reports today." },
        { 200, R"({"ok":"true"})", "127.0.0.1 didn't take the report (200)." },
        { 200, "<html><body>Welcome</body></html>", "127.0.0.1 didn't take the report (200)." },
        { 200, "", "127.0.0.1 didn't take the report (200)." },
    };
    LinkSandbox box;
    for (const auto& c : cases)
    {
        LoopbackServer server (reply (c.status, c.body));
        EXPECT_EQ (report::send (requestFor (box, server.url())).first, c.error) << c.body;
    }
}

TEST (FailureReport, NoServerMeansCouldntReach)
{
    LinkSandbox box;
    const auto base = "http://127.0.0.1:" + juce::String (LoopbackServer::closedPort());
    const auto [error, text] = report::send (requestFor (box, base));
    EXPECT_EQ (error, "Couldn't reach 127.0.0.1. Check your connection.");
    // The text comes back even when sending fails, so the caller still has the report in hand.
    EXPECT_TRUE (text.startsWith ("Orvanthe report: link"));
}

TEST (FailureReport, TextThatIsNotUtf8IsStillSent)
{
    LinkSandbox box;
    LoopbackServer server (reply (200, R"({"ok":true})"));
    auto request = requestFor (box, server.url());
    // In UTF-8, e9 opens a three-byte sequence that the space cuts short, and ff is never valid.
    // Each must become U+FFFD, the bytes ef bf bd, because the JSON library's strict dump throws
    // on malformed text.
    request.failure.log = juce::String (juce::CharPointer_UTF8 ("caf\xe9 \xff"));
    EXPECT_EQ (report::send (request).first, "");
    ASSERT_EQ (server.requests().size(), 1u);
    const auto json = nlohmann::json::parse (server.requests()[0].body);
    EXPECT_EQ (json["log"], "caf\xef\xbf\xbd \xef\xbf\xbd");
}

TEST (FailureReport, ARedirectIsNotFollowed)
{
    LinkSandbox box;
    LoopbackServer server (
        [] (const LoopbackServer::Request& request)
        {
            LoopbackServer::Response r;
            // The second path would answer with success, so a client that followed the redirect
            // would return no error and leave two requests on the server.
            if (request.path == "/api/report.php")
            {
                r.status = 302;
                r.headers = { { "Location", "/elsewhere" } };
            }
            else
                r.body = R"({"ok":true})";
            return r;
        });
    EXPECT_EQ (report::send (requestFor (box, server.url())).first, "127.0.0.1 didn't take the report (302).");
    EXPECT_EQ (server.requests().size(), 1u);
}

TEST (FailureReport, ReportsARemoteServerOnlyOverHttps)
{
    LinkSandbox box;
    // The .invalid ending is reserved and never resolves, so no real host can receive this report.
    // The user sees the same sentence as for a server that is down.
    EXPECT_EQ (report::send (requestFor (box, "http://reports.orvanthe.invalid")).first,
        "Couldn't reach reports.orvanthe.invalid. Check your connection.");
}

} // namespace
} // namespace orvanthe
