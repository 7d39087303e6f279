/*
 * Downloads one link with yt-dlp and explains the outcome. fetch checks and starts the tool, then
 * feeds its output to a LineReader, which reports progress, notes a cancel and keeps the whole
 * text. Afterwards the file names tell sound from picture, because the output template writes each
 * file's video codec into its name; the chosen files then lose that marker. When the run failed or
 * left no file, explain turns the kept text into a Failure through an ordered table of phrases.
 */
#include "links/ToolRun.h"

#include "engine/VideoAudio.h"
#include "links/LinkTool.h"
#include "links/Subprocess.h"
#include "links/Utf8Text.h"
#include "model/LibraryStore.h"

#include <algorithm>

namespace orvanthe::links::tool
{
namespace
{
// Must match the text in fetch's output template: streamCodec finds the codec behind it, and
// withoutStreamMarker cuts the name off at it.
const juce::String streamMarker = " [zx-stream ";

// The message is the same for each cause; the cause itself goes into the detail. The log stays
// empty because no usable output exists.
Failure wontRun (const juce::String& detail)
{
    Failure failure;
    failure.kind = FailureKind::WontRun;
    failure.message = "Orvanthe couldn't start yt-dlp.";
    failure.detail = detail;
    return failure;
}

bool containsAny (const juce::String& text, std::initializer_list<const char*> needles)
{
    return std::any_of (
        needles.begin(), needles.end(), [&text] (const char* needle) { return text.containsIgnoreCase (needle); });
}

// "Song [zx-stream avc1.4d401f].mp4" gives "avc1.4d401f", and a file with sound alone gives
// "none". The last marker counts, since a title could contain the same text. Empty when there is
// no marker.
juce::String streamCodec (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    const int at = name.lastIndexOf (streamMarker);
    if (at < 0)
        return {};
    return name.substring (at + streamMarker.length()).upToLastOccurrenceOf ("]", false, false);
}

// The picture file to keep: a video format beats any other, then the larger file.
bool betterPicture (const juce::File& candidate, const juce::File& current)
{
    const bool candidateIsVideo = isVideoFile (candidate);
    if (candidateIsVideo != isVideoFile (current))
        return candidateIsVideo;
    // With equal sizes the current file stays, which is the earlier one in fetch's sorted list.
    const auto currentSize = current.getSize();
    return currentSize <= 0 ? candidate.getSize() >= 1 : candidate.getSize() > currentSize;
}

// Splits output into lines as it arrives and turns each into progress.
class LineReader
{
public:
    // Keeps a reference, so the callback must outlive the reader.
    LineReader (const RunProgress& p)
        : progress (p)
    {
    }

    // The complete output, progress lines included, which fetch later hands to explain.
    juce::String whole;
    // Set when the callback returns false and not reset afterwards; the loop in fetch acts on it.
    bool cancelled = false;

    // Handles the complete lines and leaves the unfinished rest in `pending` for the next read.
    // "[download] 4" followed by "2%\n" is thus seen as one line, and a UTF-8 character split
    // between two reads is decoded whole. `final` also takes a last line that has no line break.
    void take (std::string& pending, bool final)
    {
        size_t start = 0;
        for (size_t end; (end = pending.find ('\n', start)) != std::string::npos; start = end + 1)
            line (pending.substr (start, end - start));
        pending.erase (0, start);
        if (final && ! pending.empty())
            line (pending);
        if (final)
            pending.clear();
    }

    // Gives the callback a chance to cancel while the tool prints nothing. A fraction of -1.0
    // means that there is no new figure.
    void silence()
    {
        if (progress && ! progress (-1.0, {}))
            cancelled = true;
    }

private:
    const RunProgress& progress;
    // Both start at -1.0, meaning nothing seen yet; `reported` only grows.
    double previousFraction = -1.0, reported = -1.0;
    int stream = 0;

    void line (std::string bytes)
    {
        while (! bytes.empty() && bytes.back() == '\r')
            bytes.pop_back();
        const auto text = textFromUtf8 (bytes);
        whole << text << "\n";

        // A line with a percentage updates the overall fraction. Another line that isn't blank
        // goes out with -1.0 and its text, so the callback can still show a status.
        if (const auto p = progressFromLine (text))
        {
            // The tool counts each stream from 0 again, so a drop of more than 0.05, such as 1.0
            // to 0.0, marks a new one. Smaller drops are taken as wavering of the same stream.
            if (previousFraction >= 0.0 && *p < previousFraction - 0.05)
                ++stream; // the next stream has started
            previousFraction = *p;
            // At least two streams are assumed: halfway through the first gives 0.5 / 2 * 0.97 =
            // 0.2425, halfway through the second 1.5 / 2 * 0.97 = 0.7275. A third stream would
            // lower the quotient, and the maximum keeps the bar from moving back. The top 0.03 is
            // left for work after the download.
            reported = std::max (reported, std::min (0.97, (*p + stream) / std::max (stream + 1, 2) * 0.97));
            if (progress && ! progress (reported, text))
                cancelled = true;
        }
        else if (const auto trimmed = text.trim(); trimmed.isNotEmpty() && progress && ! progress (-1.0, trimmed))
            cancelled = true;
    }
};
} // namespace

// Needs an `outDir` used for this run alone: a cancel deletes the whole folder, and success
// deletes the files in it that weren't chosen.
std::optional<Failure> fetch (const juce::File& tool, const juce::String& url, const juce::File& outDir,
    const juce::File& ffmpeg, const juce::StringArray& environment, Fetched& fetched, const RunProgress& progress)
{
    if (const auto why = whyItWontRun (tool); why.isNotEmpty())
        return wontRun (why);
    outDir.createDirectory();

    // "--newline" puts each progress update on a line of its own, which LineReader depends on. The
    // comma in the format choice asks for two separate downloads, first a picture and then sound;
    // within each, "/" separates choices tried from left to right. The picture prefers H.264 up to
    // 720 lines and 30 frames, and falls back at the end to a combined file.
    juce::StringArray command { tool.getFullPathName(), "--no-playlist", "--newline", "--progress", "--no-colors",
        "--no-mtime", "--no-part", "-P", outDir.getFullPathName(), "-o", "%(title).120B [zx-stream %(vcodec)s].%(ext)s",
        "-f",
        "bv*[vcodec^=avc1][height<=720][fps<=30]/bv*[vcodec^=avc1][height<=720]/"
        "bv*[vcodec^=avc1]/bv*[ext=mp4]/bv*/b,ba[ext=m4a]/ba[vcodec=none]" };
    if (ffmpeg != juce::File())
        command.addArray ({ "--ffmpeg-location", ffmpeg.getFullPathName() });
    // Whatever the page link says, yt-dlp reads it as a link, never as an option.
    command.addArray ({ "--", url });

    Subprocess process;
    if (! process.start (command, environment))
        return wontRun ("The system wouldn't start yt-dlp.");

    LineReader reader (progress);
    std::string pending;
    for (;;)
    {
        // A cancel is honoured even when the child has just ended, so that the folder is still
        // cleared.
        if (! process.isRunning() && ! reader.cancelled)
            break;
        if (reader.cancelled)
        {
            // The processes are killed before the folder is deleted, so they don't go on writing
            // files into it.
            process.kill();
            outDir.deleteRecursively();
            Failure cancelled;
            cancelled.kind = FailureKind::Cancelled;
            cancelled.message = "Cancelled.";
            return cancelled;
        }
        // A result of 0 means that 50 ms passed without output, or that the pipe is closed, where
        // read sleeps as long. Either way the callback is asked about twenty times a second.
        if (process.read (pending, 4096, 50) == 0)
            reader.silence();
        else
            reader.take (pending, false);
    }
    // The child has ended, but its last lines, often the error itself, may still be in the pipe.
    // They are collected before the final take.
    while (process.read (pending, 4096, 0) > 0)
    {
    }
    reader.take (pending, true);
    const int code = process.exitCode();

    // Files ending in .part or .ytdl are the tool's unfinished downloads and its notes about them,
    // not results.
    juce::Array<juce::File> collected;
    for (const auto& file : outDir.findChildFiles (juce::File::findFiles, false))
        if (file.getFileExtension() != ".part" && file.getFileExtension() != ".ytdl")
            collected.add (file);
    // The order of a folder listing isn't fixed; sorting makes the choice below the same each
    // time.
    std::sort (collected.begin(), collected.end());

    juce::File media, video;
    for (const auto& file : collected)
    {
        // "Song [zx-stream none].m4a" becomes the media, and "Song [zx-stream avc1.4d401f].mp4"
        // competes for the picture.
        if (streamCodec (file) == "none")
            media = file;
        else if (video == juce::File() || betterPicture (file, video))
            video = file;
    }
    // Without a file of sound alone, the best other file, such as a combined one, is the media and
    // there is no separate picture.
    if (media == juce::File())
        std::swap (media, video);

    // Silence together with an error code points to a program that never got going, so it is
    // reported as a failed start and not as a trouble with the link.
    if (code != 0 && reader.whole.trim().isEmpty())
    {
        auto failure
            = wontRun ("It stopped straight away without printing anything (exit code " + juce::String (code) + ").");
        failure.exitCode = code;
        return failure;
    }
    // An error code counts as failure even when a file arrived, and so does a clean exit that left
    // none.
    if (code != 0 || ! existsAsFile (media))
        return explain (reader.whole, code);

    // Done before the renaming, because a leftover file could occupy a name that
    // withoutStreamMarker wants.
    for (const auto& file : collected)
        if (file != media && file != video)
            file.deleteFile();
    // When the plain name is taken or the move fails, the file keeps its marked name, so the
    // returned path is still the existing file. The sound is renamed first and wins if both want
    // the same name.
    const auto rename = [] (const juce::File& file)
    {
        const auto plain = withoutStreamMarker (file);
        return plain != file && file.moveFileTo (plain) ? plain : file;
    };
    fetched.media = rename (media);
    fetched.video = existsAsFile (video) ? rename (video) : juce::File();
    return std::nullopt;
}

// The order of the tests matters: "[download] Destination" comes before the general "[download]",
// and "Downloading webpage" before plain "Downloading". Lines without a status of their own, such
// as percentages, give an empty string.
juce::String statusWord (const juce::String& line)
{
    const auto text = line.trim();
    if (text.startsWith ("[Merger]") || text.contains ("Merging formats"))
        return "Combining sound and picture";
    if (text.startsWith ("[ExtractAudio]") || text.startsWith ("[Fixup") || text.startsWith ("[MoveFiles]"))
        return "Finishing up";
    if (text.startsWith ("[download] Destination"))
        return "Downloading";
    if (text.startsWith ("[download]"))
        return {};
    if (text.startsWith ("[info]"))
        return "Locating the video";
    if (! text.startsWith ("["))
        return {};
    if (text.containsIgnoreCase ("Downloading webpage") || text.containsIgnoreCase ("Extracting URL"))
        return "Reading the page";
    if (text.containsIgnoreCase ("Downloading") || text.containsIgnoreCase ("Solving")
        || text.containsIgnoreCase ("Resolving"))
        return "Locating the video";
    return {};
}

// "[download]  42.5% of 10MiB" gives 0.425. In "[download] Destination: 50% off.mp4" the text
// before the percent sign has letters, so it isn't taken for progress. The 10 below is the length
// of "[download]".
std::optional<double> progressFromLine (const juce::String& line)
{
    const auto trimmed = line.trim();
    if (! trimmed.startsWith ("[download]"))
        return std::nullopt;
    const auto rest = trimmed.substring (10).trim();
    const auto number = rest.upToFirstOccurrenceOf ("%", false, false).trim();
    if (number.isEmpty() || ! number.containsOnly ("0123456789.") || ! rest.containsChar ('%'))
        return std::nullopt;
    return juce::jlimit (0.0, 1.0, number.getDoubleValue() / 100.0);
}

// "Song [zx-stream none].m4a" becomes "Song.m4a"; a name with nothing before the marker becomes
// "download". The file is returned unchanged when it has no marker, when bareChild gives no file
// or when the plain name is already in use.
juce::File withoutStreamMarker (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    const int at = name.lastIndexOf (streamMarker);
    if (at < 0)
        return file;
    auto base = name.substring (0, at).trimEnd();
    if (base.isEmpty())
        base = "download";
    // The title is the site's: joined as a bare name, so a leading "~" is not read as a home folder.
    const auto plain = LibraryStore::bareChild (file.getParentDirectory(), base + file.getFileExtension());
    return plain == juce::File() || plain.exists() ? file : plain;
}

// Searches the whole output, warnings included. Some phrases also fit more exact causes, so
// explain asks here only after its table found nothing.
bool looksStale (const juce::String& output)
{
    return containsAny (output,
        { "Unable to extract", "Sign in to confirm", "HTTP Error 403", "nsig extraction failed",
            "Requested format is not available", "Please report this issue", "Unsupported URL",
            "Precondition check failed", "HTTP Error 429" });
}

juce::String logForReport (const juce::String& output, int maxChars)
{
    // The home folder is shortened to "~" in the lines kept. A home of "/" is left alone, since
    // replacing it would change every slash.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    juce::StringArray kept;
    for (auto line : juce::StringArray::fromLines (output))
        if (! progressFromLine (line))
            kept.add (home.length() > 1 ? line.replace (home, "~") : line);

    auto log = kept.joinIntoString ("\n").trim();
    // The end is kept because the error usually stands there, and the first line, probably cut in
    // the middle, is dropped.
    if (log.length() > maxChars)
        log = log.getLastCharacters (maxChars).fromFirstOccurrenceOf ("\n", false, false);
    return log;
}

Failure explain (const juce::String& output, int exitCode)
{
    Failure failure;
    failure.log = logForReport (output, 16000);
    failure.exitCode = exitCode;
    // With several error lines the last one wins; the 6 skips "ERROR:".
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("ERROR:"))
            failure.detail = line.substring (6).trim();

    struct Rule
    {
        // True searches only the last error line, false the whole output, for hints the tool
        // prints as warnings.
        bool inDetail;
        std::initializer_list<const char*> words;
        FailureKind kind;
        const char* message;
    };
    // The first match wins, so narrow causes precede broad ones: an error with both "Video
    // unavailable" and "not available in your country" is explained by the country. The JavaScript
    // hint comes last, because that warning can accompany an error with a clearer cause.
    static const Rule rules[] = {
        { true, { "not a bot" }, FailureKind::BotCheck,
            "YouTube asked this computer to prove it isn't a bot, so it wouldn't hand the video over. This usually "
            "clears after a while. Until then, you can record it as it plays." },
        { true, { "Private video" }, FailureKind::Unavailable,
            "That video is private, so only its owner can play it." },
        { true, { "confirm your age", "age-restricted", "inappropriate for some users" }, FailureKind::Unavailable,
            "That video is age-restricted, and YouTube only plays it to a signed-in account. You can record it as it "
            "plays instead." },
        { true, { "members-only", "Join this channel", "members on level" }, FailureKind::Unavailable,
            "That video is only for the channel's members. You can record it as it plays instead." },
        { true, { "not available in your country", "geo restrict", "geo-restrict" }, FailureKind::Unavailable,
            "That video isn't available in your country." },
        { true, { "live event will begin", "Premieres in", "This live event" }, FailureKind::Unavailable,
            "That's a live stream or premiere that hasn't started yet." },
        { true,
            { "Video unavailable", "This video is unavailable", "has been removed", "does not exist",
                "HTTP Error 404" },
            FailureKind::Unavailable,
            "That video isn't available. It may have been removed, or the link may be cut short." },
        { true,
            { "urlopen error", "Failed to resolve", "nodename nor servname", "getaddrinfo", "timed out",
                "Connection refused", "Connection reset", "Network is unreachable", "No route to host",
                "name resolution", "Remote end closed", "CERTIFICATE_VERIFY_FAILED", "SSL:" },
            FailureKind::Network, "yt-dlp couldn't reach the site. Check your internet connection, then try again." },
        { true, { "Unsupported URL" }, FailureKind::UnsupportedSite,
            "yt-dlp doesn't know how to read pages from that site." },
        { false, { "No supported JavaScript runtime" }, FailureKind::NeedsJsRuntime,
            "YouTube now expects yt-dlp to have a helper program called deno, and this computer doesn't have one, so "
            "the "
            "video came back with nothing to download. Orvanthe can fetch deno for you (about 40 MB), then try the "
            "link "
            "again." },
    };
    for (const auto& rule : rules)
        if (containsAny (rule.inDetail ? failure.detail : output, rule.words))
        {
            failure.kind = rule.kind;
            failure.message = rule.message;
            return failure;
        }

    // From here on nothing matched the table. The kind stays Other unless the output looks stale,
    // and the last message is for a run that ended with code 0 but left no media.
    if (looksStale (output))
    {
        failure.kind = FailureKind::Stale;
        failure.message = "yt-dlp couldn't read that page. This usually means it needs updating.";
    }
    else if (failure.detail.isNotEmpty())
        failure.message = "yt-dlp couldn't fetch that link.";
    else if (exitCode != 0)
        failure.message = "yt-dlp stopped without saying why (exit code " + juce::String (exitCode) + ").";
    else
        failure.message = "yt-dlp finished, but nothing came down.";
    return failure;
}

} // namespace orvanthe::links::tool
