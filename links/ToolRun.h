#pragma once

#include "links/ToolFailure.h"

#include <functional>
#include <optional>

namespace orvanthe::links::tool
{

/** Receives (fraction 0..0.97, the line) for yt-dlp's progress lines, (-1, the trimmed line) for
    its other lines and (-1, "") after every 50 ms of silence; false cancels the run. */
using RunProgress = std::function<bool (double, const juce::String&)>;

/** Runs yt-dlp once on a web page link, downloading a picture stream and a sound stream into
    `outDir`, with `environment` as the child's environment. On success returns nothing and fills
    `fetched` (the files renamed without their stream marker, everything else in `outDir`
    deleted); otherwise the failure, explained. A cancelled run kills yt-dlp with everything it
    started and deletes `outDir`. `ffmpeg` may be empty, `progress` too. Blocks for the whole
    run; `progress` is called on the calling thread. [[ worker ]] */
std::optional<Failure> fetch (const juce::File& tool, const juce::String& url, const juce::File& outDir,
    const juce::File& ffmpeg, const juce::StringArray& environment, Fetched& fetched, const RunProgress& progress);

/** The fraction of a "[download]  42.0% of ..." line; nothing for any other line. */
std::optional<double> progressFromLine (const juce::String& line);

/** The name in the file's folder that it should have without its " [zx-stream ...]" marker; the
    file itself when that name is taken. */
juce::File withoutStreamMarker (const juce::File& file);

/** The status word the link field shows for one of yt-dlp's lines (other than progress
    lines): "" when the line says nothing worth showing. */
juce::String statusWord (const juce::String& line);

/** True when the output reads like a yt-dlp too old for the site. */
bool looksStale (const juce::String& output);

/** The output without progress lines, the home folder shown as "~", at most `maxChars`
    characters ending with the output's end and starting with a whole line. */
juce::String logForReport (const juce::String& output, int maxChars);

/** The failure that yt-dlp's output and exit code describe. */
Failure explain (const juce::String& output, int exitCode);

} // namespace orvanthe::links::tool
