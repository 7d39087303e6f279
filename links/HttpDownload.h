#pragma once

#include "links/HttpStream.h"

#include <functional>
#include <memory>

namespace orvanthe::links
{

/** Receives the fraction 0..1 of a download (0 while the length is unknown), or -1 while the
    transfer waits for bytes (at least every 100 ms, so a cancel needs no byte to arrive); false
    cancels. */
using DownloadProgress = std::function<bool (double)>;

/** The stop function of a transfer that `progress` (may be empty) can cancel. */
std::function<bool()> stopFor (const DownloadProgress& progress);

/** Makes the request and waits for the response. The stream when the server answered with a
    success (its status and headers on it); else none, and `error` says why for the user:
    "Couldn't reach that link.", "The site stopped sending.", "Cancelled." or "That link
    answered with an error (404).". Blocks; call it on a worker. [[ any_thread ]] */
std::unique_ptr<HttpStream> open (HttpRequest request, juce::String& error);

/** Copies the rest of `in` into `dest` (its folder is created, an older file replaced), calling
    `progress` (may be empty) after every read, and stops at `ceilingBytes`. "" when the whole
    body arrived, else a sentence for the user; then no file is left behind, also after a
    transfer that broke off, stalled, was cancelled or fell short of its announced length.
    Blocks. [[ any_thread ]] */
juce::String copyToFile (
    HttpStream& in, const juce::File& dest, const DownloadProgress& progress, juce::int64 ceilingBytes);

/** open with a GET of `url` (`secureOnly` admits HTTPS alone, and plain HTTP to loopback
    addresses), then copyToFile: "" or a sentence for the user. Blocks. [[ any_thread ]] */
juce::String downloadToFile (const juce::String& url, const juce::File& dest, const DownloadProgress& progress,
    juce::int64 ceilingBytes, bool secureOnly = false);

/** The bare name a download is saved under: the server's (Content-Disposition "filename="),
    else the link's last path segment, made safe: no separators, no control characters, none
    of the characters other systems refuse, no leading dots, at most 240 bytes of UTF-8 with
    its extension kept (the file system takes 255; the rest leaves room for the numbers that
    staging and the library add), "download" when nothing is left. [[ any_thread ]] */
juce::String downloadName (const juce::StringPairArray& headers, const juce::String& url);

} // namespace orvanthe::links
