/*
 * Downloads a link into a file and picks the name to save it under. A request first becomes an
 * open HttpStream, or a sentence for the user, and the body is then copied in blocks under a size
 * ceiling. One progress callback serves both stages: it is polled with -1 while the transfer waits
 * and given a fraction after each block. Failures travel as sentences, with an empty string for
 * success.
 */
#include "links/HttpDownload.h"

#include "links/Utf8Text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace orvanthe::links
{
namespace
{
// What the file system takes (255) less room for the "-2" or " (2)" that staging and the library add.
constexpr size_t nameBytes = 240;

juce::String sentenceFor (HttpStream::Ending ending, const juce::String& otherwise)
{
    if (ending == HttpStream::Ending::cancelled)
        return "Cancelled.";
    if (ending == HttpStream::Ending::stalled)
        return "The site stopped sending.";
    return otherwise;
}

// The link's last path segment, its %-escapes read as UTF-8 (a NUL or a broken sequence becomes U+FFFD).
juce::String lastSegment (const juce::String& url)
{
    // Cuts the query and fragment first, since a "/" inside them would otherwise be taken for the
    // last separator.
    const auto end = url.indexOfAnyOf ("?#");
    const auto segment
        = (end < 0 ? url : url.substring (0, end)).fromLastOccurrenceOf ("/", false, false).toStdString();
    std::string bytes;
    for (size_t i = 0; i < segment.size(); ++i)
    {
        // Gives -1 past the end as well as for a non-hex character, so a cut-off escape such as
        // "%4" at the end is kept literally.
        const auto digit = [&segment] (size_t at) {
            return at < segment.size() ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) segment[at])
                                       : -1;
        };
        if (segment[i] == '%' && digit (i + 1) >= 0 && digit (i + 2) >= 0)
        {
            // "%20" gives 2 * 16 + 0 = 32, a space. Bytes are gathered before decoding because one
            // UTF-8 character may span several escapes.
            bytes += (char) (digit (i + 1) * 16 + digit (i + 2));
            i += 2;
        }
        else
            bytes += segment[i];
    }
    return textFromUtf8 (bytes);
}

juce::String safeDownloadName (const juce::String& wanted)
{
    static const juce::String refused = []
    {
        juce::String characters ("\"#@,;:<>*^|?\\/\x7f");
        for (juce::juce_wchar c = 1; c < 0x20; ++c)
            characters += juce::String::charToString (c);
        return characters;
    }();
    const auto name = wanted.removeCharacters (refused).trimCharactersAtStart (".").trim();
    // A name such as "..." loses all its characters above and becomes "download".
    return name.isEmpty() ? juce::String ("download") : fileNameWithinBytes (name, nameBytes);
}
} // namespace

std::function<bool()> stopFor (const DownloadProgress& progress)
{
    // Holds its own copy of the callback. An empty callback never stops the transfer; otherwise a
    // false answer to -1 does.
    return [progress] { return progress && ! progress (-1.0); };
}

// Fails on no response and on status 400 or above. A 3xx that was not followed still yields a
// stream, and `error` is left untouched on success.
std::unique_ptr<HttpStream> open (HttpRequest request, juce::String& error)
{
    auto stream = std::make_unique<HttpStream> (std::move (request));
    if (! stream->open())
        error = sentenceFor (stream->ending(), "Couldn't reach that link.");
    else if (stream->status() >= 400)
        error = "That link answered with an error (" + juce::String (stream->status()) + ").";
    else
        return stream;
    return nullptr;
}

juce::String copyToFile (
    HttpStream& in, const juce::File& dest, const DownloadProgress& progress, juce::int64 ceilingBytes)
{
    dest.getParentDirectory().createDirectory();
    // juce::FileOutputStream appends to an existing file, so an older one must go first.
    dest.deleteFile();

    const auto failWith = [&dest] (std::unique_ptr<juce::FileOutputStream>& out, const juce::String& sentence)
    {
        // Closes the stream before deleting, as its destructor may still flush buffered bytes.
        // `out` may be null here when no file was opened yet.
        out.reset();
        dest.deleteFile();
        return sentence;
    };
    const auto tooLarge
        = "The download is larger than " + juce::File::descriptionOfSizeInBytes (ceilingBytes) + ", so it was stopped.";

    std::unique_ptr<juce::FileOutputStream> out;
    const juce::int64 total = in.getTotalLength();
    // An unknown length is -1 and passes; the check inside the loop then enforces the ceiling.
    if (total > ceilingBytes)
        return failWith (out, tooLarge);

    out = std::make_unique<juce::FileOutputStream> (dest, 32768);
    if (! out->openedOk())
        return failWith (out, "Couldn't write the download.");

    std::vector<char> buffer (65536);
    juce::int64 copied = 0;
    while (! in.isExhausted())
    {
        const int n = in.read (buffer.data(), (int) buffer.size());
        // A read without bytes is no verdict in itself: isExhausted ends the loop, and ending() is
        // judged after it.
        if (n <= 0)
            continue;
        // Tested before writing, so the file never exceeds the ceiling: with 60 bytes copied and a
        // ceiling of 100, a block of 50 is refused.
        if (copied + n > ceilingBytes)
            return failWith (out, tooLarge);
        if (! out->write (buffer.data(), (size_t) n))
            return failWith (out, "Couldn't write the download.");
        copied += n;
        if (progress && ! progress (total > 0 ? std::min (1.0, (double) copied / (double) total) : 0.0))
            return failWith (out, "Cancelled.");
    }

    // Up to 32768 bytes may still sit in the stream's buffer, so a full disk can show only here.
    // The status must be read after this flush.
    out->flush();
    const bool written = out->getStatus().wasOk();
    // A transfer that failed is reported ahead of a write error. The length is compared too, so a
    // body shorter than announced fails even if the ending is complete.
    if (in.ending() != HttpStream::Ending::complete || (total > 0 && copied < total))
        return failWith (out, sentenceFor (in.ending(), "The download broke off before the whole file arrived."));
    if (! written)
        return failWith (out, "Couldn't write the download.");
    if (copied == 0)
        return failWith (out, "That link had nothing in it.");
    return {};
}

juce::String downloadToFile (const juce::String& url, const juce::File& dest, const DownloadProgress& progress,
    juce::int64 ceilingBytes, bool secureOnly)
{
    HttpRequest request;
    request.url = url;
    request.secureOnly = secureOnly;
    request.stop = stopFor (progress);
    juce::String error;
    // `error` is filled exactly when no stream comes back, so the null test below decides which of
    // the two is meaningful.
    const auto stream = open (std::move (request), error);
    return stream == nullptr ? error : copyToFile (*stream, dest, progress, ceilingBytes);
}

juce::String downloadName (const juce::StringPairArray& headers, const juce::String& url)
{
    juce::String name;
    const auto disposition = headers.getValue ("Content-Disposition", {});
    if (disposition.contains ("filename="))
    {
        // From `attachment; filename="a b.mp3"; size=9` this takes `"a b.mp3"` with its quotes,
        // which the loops below strip.
        name = disposition.fromFirstOccurrenceOf ("filename=", false, false)
                   .upToFirstOccurrenceOf (";", false, false)
                   .trim();
        for (auto quote : { "\"", "'" })
            if (name.startsWith (quote))
                name = name.substring (1);
        for (auto quote : { "\"", "'" })
            if (name.endsWith (quote))
                name = name.dropLastCharacters (1);
    }
    // Also reached when the header named a file but nothing was left of it after the quotes.
    if (name.isEmpty())
        name = lastSegment (url);
    return safeDownloadName (name);
}

} // namespace orvanthe::links
