#include "links/HttpDownload.h"

#include <algorithm>
#include <vector>

namespace orvanthe::links
{

std::unique_ptr<HttpStream> open (const juce::String& url, int& status, juce::StringPairArray& headers, bool secureOnly)
{
    HttpRequest request;
    request.url = url;
    request.secureOnly = secureOnly;
    auto stream = std::make_unique<HttpStream> (request);
    if (! stream->open())
        return nullptr;
    status = stream->status();
    headers = stream->headers();
    return stream;
}

juce::String copyToFile (HttpStream& in, const juce::File& dest, const DownloadProgress& progress)
{
    dest.getParentDirectory().createDirectory();
    dest.deleteFile();

    const auto failWith = [&dest] (std::unique_ptr<juce::FileOutputStream>& out, const juce::String& sentence)
    {
        out.reset();
        dest.deleteFile();
        return sentence;
    };

    auto out = std::make_unique<juce::FileOutputStream> (dest, 32768);
    if (! out->openedOk())
        return failWith (out, "Couldn't write the download.");

    const juce::int64 total = in.getTotalLength();
    std::vector<char> buffer (65536);
    juce::int64 copied = 0;
    while (! in.isExhausted())
    {
        const int n = in.read (buffer.data(), (int) buffer.size());
        if (n <= 0)
            continue;
        if (! out->write (buffer.data(), (size_t) n))
            return failWith (out, "Couldn't write the download.");
        copied += n;
        if (progress && ! progress (total > 0 ? std::min (1.0, (double) copied / (double) total) : 0.0))
            return failWith (out, "Cancelled.");
    }

    out->flush();
    const bool written = out->getStatus().wasOk();
    if (in.failure().isNotEmpty() || (total > 0 && copied < total))
        return failWith (out, "The download broke off before the whole file arrived.");
    if (! written)
        return failWith (out, "Couldn't write the download.");
    if (copied == 0)
        return failWith (out, "That link had nothing in it.");
    return {};
}

juce::String downloadToFile (
    const juce::String& url, const juce::File& dest, const DownloadProgress& progress, bool secureOnly)
{
    int status = 0;
    juce::StringPairArray headers;
    const auto stream = open (url, status, headers, secureOnly);
    if (stream == nullptr)
        return "Couldn't reach that link.";
    if (status >= 400)
        return "That link answered with an error (" + juce::String (status) + ").";
    return copyToFile (*stream, dest, progress);
}

} // namespace orvanthe::links
