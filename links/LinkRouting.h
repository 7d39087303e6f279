#pragma once

#include <juce_core/juce_core.h>

namespace orvanthe::links
{

/** The four ways a pasted link can go. */
enum class Route : int
{
    Invalid = 0, // refused: not a usable http or https link
    Direct = 1,  // names a media file: downloaded over HTTP
    Page = 2,    // a web page: handed to yt-dlp
    Record = 3   // a music-streaming service: recorded while it plays
};

struct RoutedLink
{
    Route route = Route::Invalid;
    /** The trimmed text, with "https://" in front when it named no scheme; what every route gets. */
    juce::String link;
};

/** File extensions (lower case, no dot) that mark a link to a media file. */
const juce::StringArray& mediaExtensions();
/** Hosts (lower case, no "www.") of the music-streaming services, whose links carry no media. */
const juce::StringArray& streamingHosts();

/** Classifies the text of the link field. Pure; any thread. */
RoutedLink routeLink (const juce::String& text);

} // namespace orvanthe::links
