#include "links/HttpDownload.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{
using test::LoopbackServer;

struct DownloadCase
{
    const char* name;
    LoopbackServer::Response response;
    int cancelAtCall; // the progress call that answers false, 0 for none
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
    const auto dest = temp / "not yet/there/file.mp3";

    std::vector<double> fractions;
    const auto error = links::downloadToFile (server.url ("/file.mp3"), dest,
        [&] (double p)
        {
            fractions.push_back (p);
            return (int) fractions.size() != c.cancelAtCall;
        });

    EXPECT_EQ (error, c.expected);
    EXPECT_EQ (dest.existsAsFile(), c.fileKept);
    if (c.fileKept)
    {
        EXPECT_EQ (test::readBytes (dest).toString(), juce::String (c.response.body));
        EXPECT_EQ (fractions.back(), c.response.announcedLength == -1 ? 0.0 : 1.0);
    }
    if (c.response.announcedLength == -1)
    {
        for (double p : fractions)
            EXPECT_EQ (p, 0.0) << "an unknown length gives no fraction";
    }
}

LoopbackServer::Response answer (int status, std::string body, long long announced = -2)
{
    LoopbackServer::Response r;
    r.status = status;
    r.body = std::move (body);
    r.announcedLength = announced;
    return r;
}

INSTANTIATE_TEST_SUITE_P (Http, DownloadCases,
    ::testing::Values (DownloadCase { "complete", answer (200, std::string (300000, 'a')), 0, "", true },
        DownloadCase { "noLength", answer (200, std::string (200000, 'b'), -1), 0, "", true },
        DownloadCase { "emptyBody", answer (200, ""), 0, "That link had nothing in it.", false },
        DownloadCase {
            "notFound", answer (404, "<html>gone</html>"), 0, "That link answered with an error (404).", false },
        DownloadCase { "cancelOnFirstRead", answer (200, std::string (500000, 'c')), 1, "Cancelled.", false },
        DownloadCase { "shortOfAnnounced", answer (200, std::string (500, 'd'), 1000), 0,
            "The download broke off before the whole file arrived.", false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (Http, NoServerMeansNoConnection)
{
    test::TempFolder temp;
    const auto url = "http://127.0.0.1:" + juce::String (LoopbackServer::closedPort()) + "/x.mp3";
    EXPECT_EQ (links::downloadToFile (url, temp / "x.mp3", {}), "Couldn't reach that link.");
    EXPECT_FALSE ((temp / "x.mp3").exists());
}

TEST (Http, SeesEveryResponseHeaderIncludingTheFirst)
{
    LoopbackServer server (
        [] (const LoopbackServer::Request&)
        {
            LoopbackServer::Response r;
            r.headers = { { "Content-Disposition", "attachment; filename=\"a b.mp3\"" }, { "X-Second", "2" } };
            r.body = "x";
            return r;
        });
    int status = 0;
    juce::StringPairArray headers;
    const auto stream = links::open (server.url ("/"), status, headers);
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (status, 200);
    EXPECT_EQ (headers["content-disposition"], "attachment; filename=\"a b.mp3\"");
    EXPECT_EQ (headers["X-Second"], "2");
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
                r.headers = { { "Location", "/new" }, { "X-Old", "1" } };
            }
            else
                r.body = "moved";
            return r;
        });
    int status = 0;
    juce::StringPairArray headers;
    const auto stream = links::open (server.url ("/old"), status, headers);
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (status, 200);
    EXPECT_FALSE (headers.containsKey ("X-Old"));
}

TEST (Http, SecureOnlyAdmitsPlainHttpForLoopbackAlone)
{
    struct Case
    {
        const char* url;
        bool loopback;
    };
    for (const auto& c : { Case { "http://127.0.0.1:1/x", true }, Case { "http://localhost/x", true },
             Case { "http://[::1]:8/x", true }, Case { "http://127.0.0.1.example.org/x", false },
             Case { "http://example.org/x", false }, Case { "https://127.0.0.1/x", true } })
        EXPECT_EQ (links::isLoopbackUrl (c.url), c.loopback) << c.url;

    // Refused before any connection is tried: the name would not even resolve here.
    links::HttpRequest request;
    request.url = "http://orvanthe.invalid/tool";
    request.secureOnly = true;
    links::HttpStream stream (request);
    EXPECT_FALSE (stream.open());
}

} // namespace
} // namespace orvanthe
