/*
 * Tests the HTTP client and the download code against a loopback server with scripted answers.
 * Some tests download in one call, others open a stream first so that they can set limits on the
 * request or look at the status, headers and body. Errors come back as sentences for the user,
 * with an empty one for success, and a failed download must leave no file behind. The naming test
 * needs no server: it turns headers and URLs into file names and checks that they stay inside the
 * download folder.
 */
#include "links/HttpDownload.h"
#include "model/LibraryStore.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvanthe
{
namespace
{
using test::LoopbackServer;

// 1 << 20 is 1048576 bytes, which the error sentence shows as 1.0 MB. A body of exactly this size
// is still accepted.
constexpr juce::int64 ceiling = 1 << 20;

struct DownloadCase
{
    const char* name;
    LoopbackServer::Response response;
    int cancelAtCall; // the progress call that answers false, 0 for none
    // The error sentence, empty when the download should succeed.
    const char* expected;
    bool fileKept;
};

class DownloadCases : public ::testing::TestWithParam<DownloadCase>
{
};

TEST_P (DownloadCases, ResultFileAndProgress)
{
    const auto& c = GetParam();
    LoopbackServer server ([&c] (const LoopbackServer::Request&) { return c.response; });
    test::TempFolder temp;
    // Neither parent folder exists yet, so the download has to create them.
    const auto dest = temp / "not yet/there/file.mp3";

    std::vector<double> fractions;
    const auto error = links::downloadToFile (
        server.url ("/file.mp3"), dest,
        [&] (double p)
        {
            if (p < 0.0)
                return true; // still waiting for bytes
            // Only calls with a fraction of 0 or more are counted, so cancelAtCall does not depend
            // on how long the server took to answer. The count is at least 1 by the comparison
            // below, which is why 0 never cancels.
            fractions.push_back (p);
            return (int) fractions.size() != c.cancelAtCall;
        },
        ceiling);

    EXPECT_EQ (error, c.expected);
    EXPECT_EQ (dest.existsAsFile(), c.fileKept);
    if (c.fileKept)
    {
        EXPECT_EQ (test::readBytes (dest).toString(), juce::String (c.response.body));
        // With a known length the last call must report 1.0; without one it stays at 0.0. A kept
        // file implies at least one recorded call, so back() has an element to return.
        EXPECT_EQ (fractions.back(), c.response.announcedLength == -1 ? 0.0 : 1.0);
    }
    if (c.response.announcedLength == -1)
    {
        for (double p : fractions)
            EXPECT_EQ (p, 0.0) << "an unknown length gives no fraction";
    }
}

// An announced value of -1 stands for an unknown length, and a positive one is a length that may
// differ from the body, such as 1000 for 500 bytes sent. The default is for answers whose length
// is not under test.
LoopbackServer::Response answer (int status, std::string body, long long announced = -2, bool endless = false)
{
    LoopbackServer::Response r;
    r.status = status;
    r.body = std::move (body);
    r.announcedLength = announced;
    r.endless = endless;
    return r;
}

// Three cases surround the ceiling. An announced length one byte above it is refused although only
// 500 bytes would come, an endless body without a length can be stopped only by counting what
// arrives, and exactly the ceiling passes. The last argument names each test after its case, so
// those names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P (Http, DownloadCases,
    ::testing::Values (DownloadCase { "complete", answer (200, std::string (300000, 'a')), 0, "", true },
        DownloadCase { "noLength", answer (200, std::string (200000, 'b'), -1), 0, "", true },
        DownloadCase { "emptyBody", answer (200, ""), 0, "That link had nothing in it.", false },
        DownloadCase {
            "notFound", answer (404, "<html>gone</html>"), 0, "That link answered with an error (404).", false },
        DownloadCase { "cancelOnFirstRead", answer (200, std::string (500000, 'c')), 1, "Cancelled.", false },
        DownloadCase { "shortOfAnnounced", answer (200, std::string (500, 'd'), 1000), 0,
            "The download broke off before the whole file arrived.", false },
        DownloadCase { "endlessBody", answer (200, std::string (65536, 'e'), -1, true), 0,
            "The download is larger than 1.0 MB, so it was stopped.", false },
        DownloadCase { "announcedAboveTheCeiling", answer (200, std::string (500, 'f'), ceiling + 1), 0,
            "The download is larger than 1.0 MB, so it was stopped.", false },
        DownloadCase { "exactlyTheCeiling", answer (200, std::string (ceiling, 'g')), 0, "", true }),
    [] (const auto& info) { return std::string (info.param.name); });

/** A site that answers and then falls silent for far longer than any limit under test. */
LoopbackServer::Response silentAfter (std::string body, long long announced)
{
    auto r = answer (200, std::move (body), announced);
    // Two minutes of silence, against an idle limit of 300 ms, so the server cannot be what ends
    // the wait.
    r.silentMs = 120000;
    return r;
}

struct StallCase
{
    const char* name;
    LoopbackServer::Response response;
    bool cancel; // else a short idle limit
    const char* expected;
};

class StalledSites : public ::testing::TestWithParam<StallCase>
{
};

// The sentence tells which limit ended the wait; without one the test would hang.
TEST_P (StalledSites, EndWithASentenceAndNoFile)
{
    const auto& c = GetParam();
    LoopbackServer server ([&c] (const LoopbackServer::Request&) { return c.response; });
    test::TempFolder temp;
    const auto dest = temp / "file.mp3";

    // Counts how often the client asks whether to stop. The first five answers are no and the
    // sixth is yes, so cancelling works only if the client keeps asking while nothing arrives. The
    // counter is captured by reference and therefore declared outside the stream's scope.
    int asked = 0;
    links::HttpRequest request;
    request.url = server.url ("/file.mp3");
    if (c.cancel)
        request.stop = [&asked] { return ++asked > 5; };
    else
        request.idleTimeoutMs = 300;

    juce::String error;
    // The site may fall silent before or after open returns. If open fails it has filled in error
    // itself; otherwise the result of the copy replaces it, so one check covers both.
    if (const auto stream = links::open (request, error))
        error = links::copyToFile (*stream, dest, {}, ceiling);
    EXPECT_EQ (error, c.expected);
    EXPECT_FALSE (dest.exists());
}

// Silence straight after the headers and silence in the middle of the body are each ended once by
// the idle limit and once by the stop callback.
INSTANTIATE_TEST_SUITE_P (Http, StalledSites,
    ::testing::Values (
        StallCase { "headersThenNothingIdle", silentAfter ("", 1000), false, "The site stopped sending." },
        StallCase { "someBodyThenNothingIdle", silentAfter (std::string (100000, 's'), -1), false,
            "The site stopped sending." },
        StallCase { "headersThenNothingCancelled", silentAfter ("", 1000), true, "Cancelled." },
        StallCase {
            "someBodyThenNothingCancelled", silentAfter (std::string (100000, 's'), 200000), true, "Cancelled." }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (Http, AServerChosenNameIsABareChildOfTheDownloadFolder)
{
    // Repeats one character that takes three bytes in UTF-8, so a limit in bytes gives a different
    // result from a limit in characters.
    const auto cjk
        = [] (int count) { return juce::String::repeatedString (juce::String::fromUTF8 ("\xe6\xbc\xa2"), count); };
    struct Case
    {
        juce::String disposition; // the name the server sends, "" for none
        juce::String url;
        juce::String expected;
    };
    // Separators, control characters and leading dots are dropped, and a name with nothing left
    // becomes "download". URL names are decoded after the path is split, so %2F cannot add a
    // folder. The long names show a limit of 240 bytes that spares the extension: 78 characters
    // and ".mp3" make 238, where 79 would make 241, and 80 characters alone make 240. The literal
    // with \x01 is split because the b after it would be read as another hex digit.
    const Case cases[] = {
        { "~/x.mp3", "http://h/a", "~x.mp3" },
        { "~x", "http://h/a", "~x" },
        { "~root", "http://h/a", "~root" },
        { "$HOME/x", "http://h/a", "$HOMEx" },
        { "..\\..\\x.mp3", "http://h/a", "x.mp3" },
        { "a\x01"
          "b\tc\x1b[2J\x7f.mp3",
            "http://h/a", "abc[2J.mp3" },
        { "", "http://h/a/x%00y.mp3", juce::String::fromUTF8 ("x\xef\xbf\xbdy.mp3") },
        { "", "http://h/a/%7E%2Fx.mp3?q=1", "~x.mp3" },
        { "", "http://h/a/%2e%2e", "download" },
        { "", "http://h/a/%FF.mp3", juce::String::fromUTF8 ("\xef\xbf\xbd.mp3") },
        { cjk (140) + ".mp3", "http://h/a", cjk (78) + ".mp3" },
        { cjk (140), "http://h/a", cjk (80) },
    };
    test::TempFolder temp;
    const auto folder = temp / "link";
    for (const auto& c : cases)
    {
        juce::StringPairArray headers;
        // No header is set for an empty name, so those cases take their name from the URL.
        if (c.disposition.isNotEmpty())
            headers.set ("Content-Disposition", "attachment; filename=\"" + c.disposition + "\"");
        const auto name = links::downloadName (headers, c.url);
        EXPECT_EQ (name, c.expected) << c.disposition << c.url;
        // JUCE treats a path that begins with ~ as absolute, so a plain getChildFile would take ~x
        // or ~root out of the folder. The parent check catches that, and the name check shows that
        // nothing more had to be removed.
        const auto child = LibraryStore::bareChild (folder, name);
        EXPECT_EQ (child.getParentDirectory(), folder) << name;
        EXPECT_EQ (child.getFileName(), name);
    }
}

TEST (Http, NoServerMeansNoConnection)
{
    test::TempFolder temp;
    const auto url = "http://127.0.0.1:" + juce::String (LoopbackServer::closedPort()) + "/x.mp3";
    EXPECT_EQ (links::downloadToFile (url, temp / "x.mp3", {}, ceiling), "Couldn't reach that link.");
    EXPECT_FALSE ((temp / "x.mp3").exists());
}

TEST (Http, SeesEveryResponseHeaderIncludingTheFirst)
{
    LoopbackServer server (
        [] (const LoopbackServer::Request&)
        {
            LoopbackServer::Response r;
            // The header under test comes right after the status line, where a parser that skips
            // one line too many would lose it.
            r.headers = { { "Content-Disposition", "attachment; filename=\"a b.mp3\"" }, { "X-Second", "2" } };
            r.body = "x";
            return r;
        });
    links::HttpRequest request;
    request.url = server.url ("/");
    juce::String error;
    const auto stream = links::open (request, error);
    ASSERT_NE (stream, nullptr) << error;
    EXPECT_EQ (stream->status(), 200);
    // Asked for in lower case although the server sent capitals: header names are matched without
    // regard to case.
    EXPECT_EQ (stream->headers()["content-disposition"], "attachment; filename=\"a b.mp3\"");
    EXPECT_EQ (stream->headers()["X-Second"], "2");
}

TEST (Http, FollowsRedirectsAndReportsTheFinalAnswer)
{
    LoopbackServer server (
        [] (const LoopbackServer::Request& request)
        {
            LoopbackServer::Response r;
            if (request.path == "/old")
            {
                r.status = 302;
                // X-Old marks the first answer. Its absence at the end shows that the headers of a
                // redirect are dropped when the next answer begins.
                r.headers = { { "Location", "/new" }, { "X-Old", "1" } };
            }
            else
                r.body = "moved";
            return r;
        });
    links::HttpRequest request;
    request.url = server.url ("/old");
    juce::String error;
    const auto stream = links::open (request, error);
    ASSERT_NE (stream, nullptr) << error;
    EXPECT_EQ (stream->status(), 200);
    EXPECT_FALSE (stream->headers().containsKey ("X-Old"));
}

// Each kind of option reaches libcurl as the type it reads: text and the header list (pointers),
// the body's size (curl_off_t; a body with a NUL byte arrives whole only by its size), limits
// (long) and the reply's callbacks (function pointers); and each kind of answer comes back.
TEST (Http, SendsTheRequestAsAskedAndReadsTheAnswer)
{
    LoopbackServer server ([] (const LoopbackServer::Request&) { return answer (201, "reply"); });
    // The length is given because a string built from the literal alone would stop at the NUL and
    // hold just "a".
    const std::string body ("a\0b", 3);
    links::HttpRequest request;
    request.url = server.url ("/post");
    request.post = true;
    request.body = body;
    request.headers.add ("X-Test: 1");
    request.totalTimeoutMs = 60000;
    juce::String error;
    const auto stream = links::open (request, error);
    ASSERT_NE (stream, nullptr) << error;
    EXPECT_EQ (stream->status(), 201);
    // The length of "reply", known from the headers before any of the body is read.
    EXPECT_EQ (stream->getTotalLength(), 5);
    std::string reply;
    EXPECT_TRUE (stream->readAll (reply, 100));
    EXPECT_EQ (reply, "reply");

    const auto received = server.requests();
    ASSERT_EQ (received.size(), 1u);
    EXPECT_EQ (received[0].method, "POST");
    EXPECT_EQ (received[0].body, body);
    const auto& headers = received[0].headers;
    // Name and value are compared as a pair. The test never sets User-Agent, so finding it shows
    // that the client adds its own.
    for (const auto& expected : { std::pair<std::string, std::string> { "X-Test", "1" }, { "User-Agent", "Orvanthe" } })
        EXPECT_NE (std::find (headers.begin(), headers.end(), expected), headers.end()) << expected.first;
}

TEST (Http, SecureOnlyAdmitsPlainHttpForLoopbackAlone)
{
    LoopbackServer server ([] (const LoopbackServer::Request&) { return answer (200, "ok"); });
    // libcurl takes any name under "localhost" to this computer as well, but only the names of
    // loopback itself count as loopback: plain HTTP to another name is refused before it is tried.
    const struct
    {
        const char* host;
        bool secureOnly, opens;
    } cases[] = {
        { "127.0.0.1", true, true },
        { "localhost", true, true },
        { "orvanthe.localhost", true, false },
        { "orvanthe.localhost", false, true },
    };
    for (const auto& c : cases)
    {
        links::HttpRequest request;
        // Only the host changes; the port stays, so each name that is let through reaches the same
        // server.
        request.url = server.url ("/x").replace ("127.0.0.1", c.host);
        request.secureOnly = c.secureOnly;
        juce::String error;
        EXPECT_EQ (links::open (request, error) != nullptr, c.opens) << c.host << " " << error;
    }
    // Three of the four cases open and each sends one request, so the refused one never got as far
    // as the server.
    EXPECT_EQ (server.requests().size(), 3u);

    // Refused before any connection is tried: the name would not even resolve here.
    links::HttpRequest request;
    request.url = "http://orvanthe.invalid/tool";
    request.secureOnly = true;
    // The stream is used directly here, so the refusal shows as false from its own open().
    links::HttpStream stream (request);
    EXPECT_FALSE (stream.open());
}

} // namespace
} // namespace orvanthe
