#pragma once

#include "links/HttpDownload.h"
#include "links/LinkSettings.h"

namespace orvanthe::links::tool
{

/** The worker halves of the link-tool set-up: fetching yt-dlp, fetching the JavaScript runtime
    deno, and updating yt-dlp. Each blocks until done and returns "" or a sentence for the user.
    Downloaded programs come over HTTPS only (plain HTTP to loopback alone) and are checked
    against the checksums their release publishes before anything makes them executable or runs
    them. Temporary files live in the Tools folder only while a call runs. [[ worker ]] */

/** The Linux build of yt-dlp and the list of checksums beside it in its release. */
inline constexpr const char* toolAsset = "yt-dlp_linux";
inline constexpr const char* toolChecksums = "SHA2-256SUMS";
/** The Linux build of deno; its checksum lies in asset + ".sha256sum". */
inline constexpr const char* runtimeAsset = "deno-x86_64-unknown-linux-gnu.zip";

/** The progress callback for a set-up download: false (stop) as soon as `stop` says so;
    otherwise `post` receives the whole percentage (the fraction × 100, truncated) on the first
    call and then at most every 200 ms; a wait (-1) posts nothing. Both functions run on the
    downloading thread. */
DownloadProgress throttledProgress (std::function<bool()> stop, std::function<void (int percent)> post);

/** Downloads yt-dlp into Tools/"yt-dlp_linux.download", checks it and adopts it as Tools/"yt-dlp".
    `progress` may cancel (the sentence then begins "Couldn't download yt-dlp: "). */
juce::String downloadTool (const juce::File& libraryRoot, const LinkSettings& settings,
    const juce::StringArray& environment, const DownloadProgress& progress);

/** Downloads deno's zip, checks it, unpacks its "deno" and installs it as Tools/"deno" once it
    answers "--version" with "deno ...". */
juce::String downloadRuntime (const juce::File& libraryRoot, const LinkSettings& settings,
    const juce::StringArray& environment, const DownloadProgress& progress);

/** Updates `tool`: "brew upgrade yt-dlp" under a Linuxbrew prefix, else "yt-dlp -U". Runs to its
    end (at most 180 s). "" when it updated or was up to date, else a sentence beginning
    "Update failed" or "yt-dlp isn't". */
juce::String update (const juce::File& tool, const LinkSettings& settings, const juce::StringArray& environment);

/** The lower-case hexadecimal SHA-256 checksum of `asset` in a published list (lines
    "<hex>  <name>", or one bare "<hex>"); "" when the list does not name it. */
juce::String publishedChecksum (const std::string& list, const juce::String& asset);

/** The lower-case hexadecimal SHA-256 of a file's content; "" when it cannot be read. */
juce::String sha256OfFile (const juce::File& file);

} // namespace orvanthe::links::tool
