/*
 * Looks up yt-dlp and its helpers by name, judges whether a file can run, runs it to read its
 * version and installs a chosen copy. Installing joins the other steps: adopt copies the source to
 * a staging name, makes it executable, lets whyItWontRun read its first bytes, lets version start
 * it through runAndRead, and only then moves it into place. whyItWontRun and adopt report trouble
 * as a sentence and success as an empty string; version does the reverse and gives its sentence
 * through a parameter.
 */
#include "links/LinkTool.h"

#include "links/Subprocess.h"
#include "links/Utf8Text.h"
#include "model/Trash.h"

#include <sys/stat.h>
#include <unistd.h>

namespace orvanthe::links::tool
{
bool existsAsFile (const juce::File& file)
{
    return file != juce::File() && file.existsAsFile();
}

namespace
{
bool canExecute (const juce::File& file)
{
    return ::access (file.getFullPathName().toRawUTF8(), X_OK) == 0;
}

juce::String foreignBuild (const juce::String& what)
{
    return what + " Linux needs yt-dlp_linux.";
}
} // namespace

juce::File toolsFolder (const juce::File& libraryRoot)
{
    return libraryRoot.getChildFile ("Tools");
}

juce::File find (const juce::File& libraryRoot, const LinkSettings& settings)
{
    return findBinary ("yt-dlp", libraryRoot, settings);
}

juce::File findFfmpeg (const juce::File& libraryRoot, const LinkSettings& settings)
{
    return findBinary ("ffmpeg", libraryRoot, settings);
}

juce::File findBinary (const juce::String& name, const juce::File& libraryRoot, const LinkSettings& settings)
{
    // The Tools folder comes first, so the program's own copy wins over one installed elsewhere
    // under the same name.
    std::vector<juce::File> folders { toolsFolder (libraryRoot) };
    // A relative entry would name a different folder in every working directory.
    for (const auto& entry : juce::StringArray::fromTokens (settings.searchPath, ":", {}))
        if (entry.startsWithChar ('/'))
            folders.push_back (juce::File (entry));
    folders.insert (folders.end(), settings.helperFolders.begin(), settings.helperFolders.end());

    for (const auto& folder : folders)
        if (const auto candidate = folder.getChildFile (name); existsAsFile (candidate))
            return candidate;
    return {};
}

juce::String whyItWontRun (const juce::File& file)
{
    if (! existsAsFile (file))
        return "The yt-dlp file isn't there any more.";
    if (file.getSize() <= 0)
        return "The yt-dlp file is empty, so the download didn't finish.";

    // 64 bytes cover each test below. The buffer starts as zeros and n counts the bytes really
    // read, so a file shorter than a signature can't match it.
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return "Orvanthe isn't allowed to read the yt-dlp file.";
    unsigned char b[64] = {};
    const int n = std::max (0, in.read (b, (int) sizeof (b)));

    // Leading blanks and letter case are ignored, so "\n<!DOCTYPE html>" is recognised too; "{"
    // catches a JSON reply saved in place of the program.
    const auto text = b[0] == 0 ? juce::String() : textFromUtf8 ((const char*) b, (size_t) n);
    const auto start = text.trimStart().toLowerCase();
    for (const char* page : { "<!doctype", "<html", "<?xml", "{" })
        if (start.startsWith (page))
            return "That file is a web page, not the yt-dlp program, so the download didn't work.";

    const auto is = [&] (std::initializer_list<unsigned char> magic)
    { return n >= (int) magic.size() && std::equal (magic.begin(), magic.end(), b); };
    if (n < 2)
        return foreignBuild ("That file isn't a Linux program.");
    if (is ({ 'P', 'K' }))
        return foreignBuild ("That's the Python version of yt-dlp without its first line, so it can't run.");
    if (is ({ 'M', 'Z' }))
        return foreignBuild ("That's the Windows version of yt-dlp (yt-dlp.exe).");
    if (is ({ 0xCA, 0xFE, 0xBA, 0xBE }) || is ({ 0xBE, 0xBA, 0xFE, 0xCA }) || is ({ 0xCE, 0xFA, 0xED, 0xFE })
        || is ({ 0xCF, 0xFA, 0xED, 0xFE }))
        return foreignBuild ("That's the Mac version of yt-dlp.");
    if (is ({ 0x7F, 'E', 'L', 'F' }))
    {
        // 64-bit, little-endian, machine 62 (x86-64) in the ELF header.
        const bool x86_64 = n >= 20 && b[4] == 2 && b[5] == 1 && b[18] == 62 && b[19] == 0;
        if (! x86_64)
            return foreignBuild ("That yt-dlp is built for another kind of processor and can't run on this computer.");
    }
    else if (! is ({ '#', '!' }))
        return foreignBuild ("That file isn't a Linux program.");

    // Tested last, so a file of the wrong kind is named as such and not as lacking permission. A
    // fresh copy needs makeExecutable before this check.
    if (! canExecute (file))
        return "The yt-dlp file isn't marked as a program Orvanthe can run.";
    return {};
}

juce::String runAndRead (const juce::StringArray& command, const juce::StringArray& environment, int timeoutMs,
    int* exitCode, juce::String* startError)
{
    Subprocess process;
    if (! process.start (command, environment))
    {
        if (startError != nullptr)
            *startError = "The system wouldn't start yt-dlp.";
        return {};
    }

    // Reading while the child runs keeps the pipe from filling up, which would block the child in
    // its write. Once kill has reaped the child, isRunning is false and the loop ends, so the
    // deadline is overrun by little more than one 20 ms wait.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    std::string output;
    while (process.isRunning())
    {
        process.read (output, 4096, 20);
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            process.kill();
    }
    // What the child wrote just before it ended can still be in the pipe.
    while (process.read (output, 4096, 0) > 0)
    {
    }
    // A child killed at the deadline also gives 0 here, so a caller must judge the output as well
    // as the code.
    if (exitCode != nullptr)
        *exitCode = process.exitCode();
    return textFromUtf8 (output);
}

juce::StringArray prepareEnvironment (const juce::File& libraryRoot, const LinkSettings& settings)
{
    auto entries = juce::StringArray::fromTokens (settings.searchPath, ":", {});
    entries.removeEmptyStrings (true);

    // Our folders go behind the search path, so the entries already there keep their priority. A
    // folder that is missing or already listed is not added.
    std::vector<juce::File> candidates { toolsFolder (libraryRoot) };
    candidates.insert (candidates.end(), settings.helperFolders.begin(), settings.helperFolders.end());
    for (const auto& folder : candidates)
        if (folder.isDirectory() && ! entries.contains (folder.getFullPathName()))
            entries.add (folder.getFullPathName());
    return childEnvironment (entries.joinIntoString (":"));
}

juce::String origin (const juce::File& tool, const juce::File& libraryRoot, const LinkSettings& settings)
{
    // Tested before the prefixes, so a library that itself lies under a Linuxbrew prefix still
    // counts its copy as our own.
    if (tool.isAChildOf (toolsFolder (libraryRoot)))
        return "orvanthe";
    const auto path = tool.getFullPathName();
    for (const auto& prefix : settings.brewPrefixes)
        if (path.startsWith (prefix))
            return "homebrew";
    if (path.containsIgnoreCase ("Microsoft/WinGet/"))
        return "winget";
    return "path";
}

juce::String version (const juce::File& tool, const juce::StringArray& environment, juce::String* reason)
{
    // Returns the empty string that stands for failure, so each check can end in one return
    // statement.
    const auto fail = [reason] (const juce::String& why)
    {
        if (reason != nullptr)
            *reason = why;
        return juce::String();
    };
    if (! existsAsFile (tool))
        return fail ("The yt-dlp file isn't there.");

    int code = 1;
    juce::String startError;
    const auto output
        = runAndRead ({ tool.getFullPathName(), "--version" }, environment, 60000, &code, &startError).trim();
    // Must come before the output is judged: when nothing was started, the code is still the 1 set
    // above and says nothing about the tool.
    if (startError.isNotEmpty())
        return fail (startError);

    // Only the first line counts: "1.2.3\nnotice" gives "1.2.3", while "yt-dlp 1.2.3" is turned
    // down for its letters.
    const auto candidate = output.upToFirstOccurrenceOf ("\n", false, false).trim();
    if (code == 0 && candidate.isNotEmpty() && candidate.containsOnly ("0123456789."))
        return candidate;
    if (code != 0 && output.isEmpty())
        return fail ("It stopped straight away without printing anything (exit code " + juce::String (code) + ").");

    // Programs usually print the decisive error last, so the last line that isn't blank is quoted,
    // cut to 200 characters.
    auto lines = juce::StringArray::fromLines (output);
    lines.removeEmptyStrings (true);
    if (! lines.isEmpty())
        return fail ("It said: " + lines[lines.size() - 1].substring (0, 200));
    return fail ("It stopped without saying anything (exit code " + juce::String (code) + ").");
}

void makeExecutable (const juce::File& file)
{
    // A file we can already execute keeps its permission bits as they are.
    if (canExecute (file))
        return;
    struct stat info
    {
    };
    const auto path = file.getFullPathName().toRawUTF8();
    if (::stat (path, &info) == 0)
        ::chmod (path, (info.st_mode & 0666) | 0111);
}

juce::String adopt (const juce::File& source, const juce::File& libraryRoot, const LinkSettings& settings,
    const juce::StringArray& environment, juce::File& installed)
{
    if (! existsAsFile (source))
        return "There's no file there.";

    // The staging file lies in the same folder as the target, so the final move stays on one file
    // system. One left from an interrupted run is removed before the copy.
    const auto tools = toolsFolder (libraryRoot);
    tools.createDirectory();
    const auto target = tools.getChildFile ("yt-dlp");
    const auto staging = tools.getChildFile ("yt-dlp.new");
    staging.deleteFile();
    if (! source.copyFileTo (staging))
    {
        staging.deleteFile();
        return "Couldn't copy " + source.getFileName() + " into Orvanthe's folder.";
    }
    // Has to precede whyItWontRun, which refuses a file without execute permission; downloaded
    // files usually have none.
    makeExecutable (staging);

    // The messages name the file without a browser's ending: "yt-dlp_linux.download" is shown as
    // "yt-dlp_linux".
    const auto fileName = source.getFileName();
    const int cut = fileName.lastIndexOf (".download");
    const auto name = cut >= 0 ? fileName.substring (0, cut) : fileName;

    if (const auto why = whyItWontRun (staging); why.isNotEmpty())
    {
        staging.deleteFile();
        return name + " can't be used. " + why;
    }
    // The first bytes only show the kind of file. Running the staged copy proves that it starts
    // here and answers with a version, while the installed one is still untouched.
    juce::String reason;
    if (version (staging, environment, &reason).isEmpty())
    {
        staging.deleteFile();
        return name + " doesn't run as yt-dlp on this computer. " + reason;
    }
    if (! staging.moveFileTo (target))
    {
        staging.deleteFile();
        return "Couldn't put yt-dlp in place.";
    }

    // When the installed file itself was the source, the path now holds the new copy and must not
    // be removed.
    if (source != target)
    {
        if (source.isAChildOf (tools))
            source.deleteFile();
        else if (source.isAChildOf (settings.downloadsFolder) || fileName.endsWith (".download"))
            moveToTrash (source);
    }
    installed = target;
    return {};
}

} // namespace orvanthe::links::tool
