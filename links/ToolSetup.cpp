/*
 * Fetches yt-dlp and deno from their releases and updates a yt-dlp that is already installed. Both
 * fetches go through fetchVerified, which downloads to a temporary file and compares it with the
 * published checksum; only a matching file goes on to adopt, or to unpacking and a trial run.
 * Stages report by string, where empty means success, so each starts only after the one before
 * returned empty. Cancellation travels the other way, as a false from the progress callback.
 */
#include "links/ToolSetup.h"

#include "links/LinkTool.h"
#include "links/Utf8Text.h"

#include <juce_cryptography/juce_cryptography.h>

#include <vector>

namespace orvanthe::links::tool
{
namespace
{
// "" when `file` has the checksum that the list at `listUrl` publishes for `asset`, else a sentence.
juce::String verify (
    const juce::File& file, const juce::String& listUrl, const juce::String& asset, const DownloadProgress& progress)
{
    // The progress callback also serves as this request's stop test, so the user can cancel while
    // the list is being fetched.
    HttpRequest request;
    request.url = listUrl;
    request.secureOnly = true;
    request.stop = stopFor (progress);
    HttpStream stream (request);
    std::string list;
    if (! stream.open() || stream.status() >= 400 || ! stream.readAll (list, 1 << 20))
        return stream.ending() == HttpStream::Ending::cancelled
            ? "Cancelled."
            : "Couldn't fetch the checksum its release publishes, so it wasn't used.";

    // The empty test has to stay beside the comparison: sha256OfFile returns an empty string for
    // an unreadable file, which would equal an empty expected checksum and pass as a match.
    const auto expected = publishedChecksum (list, asset);
    if (expected.isEmpty() || sha256OfFile (file) != expected)
        return "The file that came down doesn't match the checksum its release publishes, so it wasn't used.";
    return {};
}

// Downloads a release asset into `download` and checks it; "" or a sentence.
juce::String fetchVerified (const juce::String& base, const juce::String& asset, const juce::String& listName,
    const juce::File& download, const LinkSettings& settings, const DownloadProgress& progress)
{
    auto error = downloadToFile (base + asset, download, progress, settings.downloadCeilingBytes, true);
    if (error.isEmpty())
        error = verify (download, base + listName, asset, progress);
    if (error.isNotEmpty())
        download.deleteFile();
    return error;
}

// Tools/"deno.new" from the archive's entry "deno"; "" or a sentence. Deletes the archive.
juce::String unpackRuntime (const juce::File& archive, const juce::File& unpacked)
{
    juce::String error;
    {
        juce::ZipFile zip (archive);
        const juce::ZipFile::ZipEntry* entry = nullptr;
        for (int i = 0; i < zip.getNumEntries() && entry == nullptr; ++i)
            if (zip.getEntry (i)->filename == "deno")
                entry = zip.getEntry (i);

        if (entry == nullptr)
            error = "The deno download wasn't the zip it should be.";
        else
        {
            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (*entry));
            juce::FileOutputStream out (unpacked, 16384);
            std::vector<char> buffer (8192);
            juce::int64 copied = 0;
            while (in != nullptr && out.openedOk() && ! in->isExhausted())
            {
                const int n = in->read (buffer.data(), (int) buffer.size());
                if (n <= 0)
                    break;
                out.write (buffer.data(), (size_t) n);
                copied += n;
            }
            // Buffered bytes are written out here, so that a full disk shows in getStatus before
            // the result is judged; an entry that gave no bytes counts as a failure too.
            out.flush();
            if (in == nullptr || ! out.openedOk() || ! out.getStatus().wasOk() || copied == 0)
                error = "Couldn't unpack deno into Orvanthe's folder.";
        }
    }
    archive.deleteFile();
    if (error.isNotEmpty())
        unpacked.deleteFile();
    return error;
}
} // namespace

DownloadProgress throttledProgress (std::function<bool()> stop, std::function<void (int percent)> post)
{
    // The start value lies so far back that the first call passes the 200 ms test. The stop test
    // comes before the wait test, so a wait of -1 can still be cancelled. For example 0.427 posts
    // 42, and a call 150 ms later posts nothing, so a download's last percentage may go unposted.
    return [stop = std::move (stop), post = std::move (post), lastPost = -1.0e9] (double fraction) mutable
    {
        if (stop())
            return false;
        if (fraction < 0.0)
            return true;
        if (const auto now = juce::Time::getMillisecondCounterHiRes(); now - lastPost > 200.0)
        {
            lastPost = now;
            post ((int) (fraction * 100.0));
        }
        return true;
    };
}

juce::String downloadTool (const juce::File& libraryRoot, const LinkSettings& settings,
    const juce::StringArray& environment, const DownloadProgress& progress)
{
    const auto download = toolsFolder (libraryRoot).getChildFile (juce::String (toolAsset) + ".download");
    if (const auto error
        = fetchVerified (settings.toolReleaseBase, toolAsset, toolChecksums, download, settings, progress);
        error.isNotEmpty())
        return "Couldn't download yt-dlp: " + error;

    juce::File installed;
    const auto result = adopt (download, libraryRoot, settings, environment, installed);
    download.deleteFile(); // adopt leaves its source behind when it refuses it
    return result;
}

juce::String downloadRuntime (const juce::File& libraryRoot, const LinkSettings& settings,
    const juce::StringArray& environment, const DownloadProgress& progress)
{
    const auto tools = toolsFolder (libraryRoot);
    tools.createDirectory();
    const auto download = tools.getChildFile (juce::String (runtimeAsset) + ".download");
    if (const auto error = fetchVerified (settings.runtimeReleaseBase, runtimeAsset,
            juce::String (runtimeAsset) + ".sha256sum", download, settings, progress);
        error.isNotEmpty())
        return "Couldn't download deno: " + error;

    // The new program is unpacked and tried under a second name, so an installed deno stays in
    // place until the new one has answered.
    const auto final = tools.getChildFile ("deno");
    const auto unpacked = tools.getChildFile ("deno.new");
    // FileOutputStream appends to an existing file, so a leftover would end up in front of the new
    // program's bytes.
    unpacked.deleteFile();
    if (const auto error = unpackRuntime (download, unpacked); error.isNotEmpty())
        return error;
    makeExecutable (unpacked);

    if (const auto why = whyItWontRun (unpacked); why.isNotEmpty())
    {
        unpacked.deleteFile();
        return "deno can't be used. " + why.replace ("yt-dlp", "deno");
    }

    // Starts as a failure, so a run that sets no exit code isn't taken for a good one.
    int code = 1;
    juce::String startError;
    const auto output
        = runAndRead ({ unpacked.getFullPathName(), "--version" }, environment, 60000, &code, &startError);
    if (startError.isEmpty() && code == 0 && output.trimStart().startsWith ("deno "))
    {
        if (unpacked.moveFileTo (final))
            return {};
        unpacked.deleteFile();
        return "Couldn't put deno in place.";
    }
    unpacked.deleteFile();
    return "deno doesn't run on this computer. "
        + (startError.isNotEmpty() ? startError.replace ("yt-dlp", "deno")
                                   : "It stopped with exit code " + juce::String (code) + ".");
}

juce::String update (const juce::File& tool, const LinkSettings& settings, const juce::StringArray& environment)
{
    if (! existsAsFile (tool))
        return "yt-dlp isn't installed.";

    juce::StringArray command { tool.getFullPathName(), "-U" };
    const auto path = tool.getFullPathName();
    // The first matching prefix decides. The brew beside the tool is preferred, so /x/bin/yt-dlp
    // is upgraded by /x/bin/brew; when there is none, the bare name is passed on to be found at
    // start.
    for (const auto& prefix : settings.brewPrefixes)
        if (path.startsWith (prefix))
        {
            const auto brew = tool.getSiblingFile ("brew");
            command = { existsAsFile (brew) ? brew.getFullPathName() : "brew", "upgrade", "yt-dlp" };
            break;
        }

    int code = 1;
    juce::String startError;
    const auto output = runAndRead (command, environment, 180000, &code, &startError).trim();
    if (startError.isNotEmpty())
        return "Update failed: " + startError;

    auto lines = juce::StringArray::fromLines (output);
    lines.removeEmptyStrings (true);
    const auto last = lines.isEmpty() ? juce::String() : lines[lines.size() - 1];
    // A non-zero exit still counts as success when the output says there was nothing to do.
    // Otherwise the last non-blank line is quoted as the reason.
    if (code != 0 && ! output.containsIgnoreCase ("up to date") && ! output.containsIgnoreCase ("already"))
        return "Update failed: " + (last.isEmpty() ? juce::String ("no details") : last);
    return {};
}

juce::String publishedChecksum (const std::string& list, const juce::String& asset)
{
    for (const auto& line : juce::StringArray::fromLines (textFromUtf8 (list)))
    {
        auto tokens = juce::StringArray::fromTokens (line, " \t", {});
        tokens.removeEmptyStrings();
        // Indexing a StringArray past its end gives an empty string, so blank and one-word lines
        // need no size test first.
        const auto hex = tokens[0].toLowerCase();
        const auto name = tokens[1].trimCharactersAtStart ("*");
        // A checksum standing alone on its line fits whichever asset is asked for, while a line
        // with a name must match it exactly: *yt-dlp_linux matches yt-dlp_linux once the star is
        // gone, but yt-dlp_linux.zip doesn't. The first fitting line wins.
        if (hex.length() == 64 && hex.containsOnly ("0123456789abcdef")
            && ((tokens.size() == 1 && asset.isNotEmpty()) || (tokens.size() == 2 && name == asset)))
            return hex;
    }
    return {};
}

juce::String sha256OfFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};
    // JUCE's hash asks for 64 bytes at a time, each a system call of its own unbuffered.
    juce::BufferedInputStream buffered (in, 65536);
    const juce::SHA256 digest (buffered);
    // A read error ends the hashing early and leaves the digest of only part of the file, so the
    // status is checked afterwards.
    return in.getStatus().wasOk() ? digest.toHexString() : juce::String();
}

} // namespace orvanthe::links::tool
