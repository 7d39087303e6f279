#pragma once

#include "links/HttpStream.h"

#include <functional>
#include <memory>

namespace orvanthe::links
{

/** Receives the fraction 0..1 of a download (0 while the length is unknown); false cancels. */
using DownloadProgress = std::function<bool (double)>;

/** Opens `url` with a GET (15 s to connect, at most 8 redirects) and waits for the response:
    the final status code goes to `status`, the headers to `headers`. No stream when no response
    came. `secureOnly` admits HTTPS alone (and plain HTTP to loopback addresses). Blocks; call it
    on a worker. [[ any_thread ]] */
std::unique_ptr<HttpStream> open (
    const juce::String& url, int& status, juce::StringPairArray& headers, bool secureOnly = false);

/** Copies the rest of `in` into `dest` (its folder is created, an older file replaced), calling
    `progress` (may be empty) after every read. "" when the whole body arrived, else a sentence
    for the user; then no file is left behind, also after a transfer that broke off or fell short
    of its announced length. Blocks. [[ any_thread ]] */
juce::String copyToFile (HttpStream& in, const juce::File& dest, const DownloadProgress& progress);

/** open, a status check, then copyToFile: "" or a sentence for the user. Blocks. [[ any_thread ]] */
juce::String downloadToFile (
    const juce::String& url, const juce::File& dest, const DownloadProgress& progress, bool secureOnly = false);

} // namespace orvanthe::links
