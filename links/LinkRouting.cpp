/*
 * Decides how a pasted link is to be handled, by its text alone and without any network access.
 * The text is trimmed, given a scheme if it has none, and cut into host and path. Streaming
 * services go to Record whatever their path, and Direct is given only to a path that ends in a
 * media extension. Text that is no web link returns a default RoutedLink.
 */
#include "links/LinkRouting.h"

namespace orvanthe::links
{

// Lower case and without dots, because routeLink looks up a lower-cased extension in this form.
const juce::StringArray& mediaExtensions()
{
    static const juce::StringArray list { "mp3", "m4a", "aac", "wav", "aif", "aiff", "flac",
                                          "caf", "ogg", "oga", "mp4", "mov", "m4v" };
    return list;
}

const juce::StringArray& streamingHosts()
{
    static const juce::StringArray list {
        "open.spotify.com", "spotify.com",       // Spotify: web player, main domain
        "music.apple.com",                       // Apple Music
        "tidal.com", "listen.tidal.com",         // Tidal: main domain, web player
        "deezer.com",                            // Deezer
        "music.amazon.com", "music.amazon.co.uk",// Amazon Music: US and UK
        "qobuz.com", "play.qobuz.com"            // Qobuz: main domain, web player
    };
    return list;
}

namespace
{
    /** The link without its "?" query and "#" fragment. */
    juce::String withoutQueryAndFragment (const juce::String& link)
    {
        const auto end = link.indexOfAnyOf ("?#");
        return end < 0 ? link : link.substring (0, end);
    }

    bool isStreamingHost (const juce::String& host)
    {
        for (const auto& known : streamingHosts())
            if (host == known || host.endsWith ("." + known))
                return true;
        return false;
    }
}

RoutedLink routeLink (const juce::String& text)
{
    RoutedLink result;
    auto link = text.trim();
    if (link.containsAnyOf (" \t\r\n"))
        return result;

    if (! link.contains ("://"))
    {
        if (! link.contains (".") || link.startsWith ("."))
            return result;
        link = "https://" + link;
    }

    // Always found, since the text contains "://" by now.
    const auto colon = link.indexOfChar (':');
    const auto scheme = link.substring (0, colon);
    if (scheme.isEmpty() || ! scheme.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-."))
        return result;
    const auto lowerScheme = scheme.toLowerCase();
    if (lowerScheme != "http" && lowerScheme != "https")
        return result;

    // Drops the query so that its slashes and dots cannot pass for part of the path. `colon` stays
    // valid in the shorter text because the accepted scheme holds no "?" or "#".
    const auto bare = withoutQueryAndFragment (link);
    auto hostStart = colon + 1;
    while (hostStart < bare.length() && bare[hostStart] == '/')
        ++hostStart;
    auto hostEnd = hostStart;
    // Stopping at ":" leaves out the port, so "example.com:8080" is compared as "example.com".
    while (hostEnd < bare.length() && bare[hostEnd] != '/' && bare[hostEnd] != ':')
        ++hostEnd;
    auto host = bare.substring (hostStart, hostEnd).toLowerCase();
    if (host.isEmpty() || ! host.contains ("."))
        return result;
    if (host.startsWith ("www."))
        host = host.substring (4);

    // Set only after every refusal, and with the query and original letter case kept.
    result.link = link;
    if (isStreamingHost (host))
    {
        result.route = Route::Record;
        return result;
    }

    const auto slash = bare.indexOfChar (hostEnd, '/');
    const auto subPath = slash < 0 ? juce::String() : bare.substring (slash + 1);
    if (! subPath.contains ("/") || subPath.endsWith ("/"))
    {
        result.route = Route::Page;
        return result;
    }

    const auto dot = subPath.lastIndexOfChar ('.');
    // "a/b.MP3" gives "mp3" and goes to Direct. A dot in a folder does no harm: "v1.2/track" gives
    // "2/track", which is no known extension.
    const auto extension = (dot < 0 ? subPath : subPath.substring (dot + 1)).toLowerCase();
    result.route = mediaExtensions().contains (extension) ? Route::Direct : Route::Page;
    return result;
}

} // namespace orvanthe::links
