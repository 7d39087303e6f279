/*
 * Runs tables of input against the code that sorts pasted text into a route and the code that
 * turns a line of tool output into a short status phrase. For a link, routeLink returns both the
 * route and the link to use, so a case checks the two together. The lists of hosts and extensions
 * are pinned separately by their size and form.
 */
#include "links/LinkRouting.h"
#include "links/ToolRun.h"

#include <gtest/gtest.h>

namespace orvanthe::links
{
namespace
{

struct RouteCase
{
    const char* text;
    Route route;
    const char* link; // what the route receives; "" for a refusal
};

TEST (LinkRouting, ClassifiesEveryKindOfText)
{
    const RouteCase cases[] = {
        { "example.com/music/take.mp3", Route::Direct, "https://example.com/music/take.mp3" },
        { "  http://example.com/a/b/Take.MP3?x=1#t=3  ", Route::Direct, "http://example.com/a/b/Take.MP3?x=1#t=3" },
        { "HTTPS://EXAMPLE.COM/a/b.flac", Route::Direct, "HTTPS://EXAMPLE.COM/a/b.flac" },
        { "https://example.com:8080/a/clip.m4v", Route::Direct, "https://example.com:8080/a/clip.m4v" },
        { "example.com/take.mp3", Route::Page, "https://example.com/take.mp3" },
        { "https://example.com", Route::Page, "https://example.com" },
        { "https://example.com/", Route::Page, "https://example.com/" },
        { "https://example.com/a/b/", Route::Page, "https://example.com/a/b/" },
        { "https://example.com/v1.2/take", Route::Page, "https://example.com/v1.2/take" },
        { "https://example.com/a/b.txt", Route::Page, "https://example.com/a/b.txt" },
        { "https://example.com/watch?v=a/b.mp3", Route::Page, "https://example.com/watch?v=a/b.mp3" },
        { "https://www.spotify.com/track/1", Route::Record, "https://www.spotify.com/track/1" },
        { "open.spotify.com/album/x/y.mp3", Route::Record, "https://open.spotify.com/album/x/y.mp3" },
        { "https://a.b.music.apple.com/x", Route::Record, "https://a.b.music.apple.com/x" },
        { "https://notspotify.com/a/b.mp3", Route::Direct, "https://notspotify.com/a/b.mp3" },
        { "", Route::Invalid, "" },
        { "nodots", Route::Invalid, "" },
        { ".example.com/a/b.mp3", Route::Invalid, "" },
        { "https://localhost/a/b.mp3", Route::Invalid, "" },
        { "ftp://example.com/a/b.mp3", Route::Invalid, "" },
        { "https://exa mple.com/a/b.mp3", Route::Invalid, "" },
        { "https://example.com/a\tb.mp3", Route::Invalid, "" },
        { "https://example.com/a\nb.mp3", Route::Invalid, "" },
        { "javascript://example.com/%0aalert(1)", Route::Invalid, "" },
    };

    for (const auto& c : cases)
    {
        const auto routed = routeLink (juce::String::fromUTF8 (c.text));
        EXPECT_EQ (routed.route, c.route) << c.text;
        // For a refusal only the route is checked; whatever link comes back is left open.
        if (c.route != Route::Invalid)
        {
            EXPECT_EQ (routed.link, juce::String::fromUTF8 (c.link)) << c.text;
        }
    }
}

TEST (LinkRouting, HostListsAreLowerCaseWithoutWww)
{
    // The exact counts make this test fail when an entry is added or dropped, so change them
    // together with the lists.
    EXPECT_EQ (mediaExtensions().size(), 13);
    EXPECT_EQ (streamingHosts().size(), 10);
    for (const auto& host : streamingHosts())
    {
        EXPECT_EQ (host, host.toLowerCase());
        EXPECT_FALSE (host.startsWith ("www."));
    }
}

TEST (LinkRouting, StatusWordsForToolLines)
{
    // Several lines fit more than one phrase, so these cases fix which one wins. "[youtube] abc:
    // Downloading webpage" is reading the page, but the same tag with "downloading player API
    // JSON" is locating the video. An empty phrase means the line has nothing to show, as with
    // percentages.
    const std::pair<const char*, const char*> cases[] = {
        { "[Merger] Merging formats into \"x.mkv\"", "Combining sound and picture" },
        { "Deleting original file; Merging formats", "Combining sound and picture" },
        { "[ExtractAudio] Destination: a.m4a", "Finishing up" },
        { "[FixupM4a] Correcting container", "Finishing up" },
        { "[MoveFiles] Moving", "Finishing up" },
        { "  [download] Destination: a.webm", "Downloading" },
        { "[download] 100% of 3.00MiB", "" },
        { "[info] abc: Downloading 1 format(s)", "Locating the video" },
        { "[youtube] abc: Downloading webpage", "Reading the page" },
        { "[generic] EXTRACTING URL: x", "Reading the page" },
        { "[youtube] abc: downloading player API JSON", "Locating the video" },
        { "[jsc] Solving JS challenges", "Locating the video" },
        { "[youtube] abc: nothing to say", "" },
        { "merging formats", "" },
        { "", "" },
    };
    for (const auto& [line, word] : cases)
        EXPECT_EQ (tool::statusWord (line), juce::String (word)) << line;
}

} // namespace
} // namespace orvanthe::links
