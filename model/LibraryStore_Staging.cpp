/*
 * Turns files and folders into staged imports: expand replaces a folder by the supported files
 * below it, then stageImports passes each file to the inspector and puts it among the accepted or
 * the rejected. None of this edits the document. The last two functions are separate helpers, for
 * the spelling of an instrument and for a free name in the Media folder.
 */
#include "model/LibraryStore.h"

#include <algorithm>

namespace orvanthe
{

const std::set<juce::String>& LibraryStore::supportedExtensions()
{
    // Lower case and without the dot, because isSupportedFile looks them up in that form.
    static const std::set<juce::String> extensions { "mp3", "m4a", "aac", "wav", "aif", "aiff", "flac", "caf" };
    return extensions;
}

bool LibraryStore::isSupportedFile (const juce::File& file)
{
    const auto name = file.getFileName();
    const auto dot = name.lastIndexOfChar ('.');
    // Only the text after the last dot counts: "Take.One.MP3" is looked up as "mp3", while a name
    // without a dot is refused.
    return dot >= 0 && supportedExtensions().count (name.substring (dot + 1).toLowerCase()) > 0;
}

std::vector<juce::File> LibraryStore::expand (const std::vector<juce::File>& files)
{
    std::vector<juce::File> result;
    for (const auto& file : files)
    {
        // Skipped without a trace: a missing file does not show up among the rejected names
        // either.
        if (file.getFullPathName().isEmpty() || ! file.exists())
            continue;

        if (! file.isDirectory())
        {
            // Not checked for its extension, so that stageImports can report an unsupported file
            // that was named directly. Unsupported files inside a folder are left out silently.
            result.push_back (file);
            continue;
        }

        // noCycles: a link back up the tree must not make the walk endless.
        std::vector<juce::File> found;
        for (const auto& entry : juce::RangedDirectoryIterator (file, true, "*", juce::File::findFiles,
                                                                juce::File::FollowSymlinks::noCycles))
            if (isSupportedFile (entry.getFile()))
                found.push_back (entry.getFile());

        // By full path, code point by code point, so upper case comes before lower case.
        std::sort (found.begin(), found.end(), [] (const juce::File& x, const juce::File& y) {
            return x.getFullPathName().compare (y.getFullPathName()) < 0;
        });
        // Sorting is done per folder, so the order of the arguments is kept, and a file reached
        // twice is listed twice.
        result.insert (result.end(), found.begin(), found.end());
    }
    return result;
}

LibraryStore::Staging LibraryStore::stageImports (
    const std::vector<juce::File>& files, const std::function<bool()>& shouldStop) const
{
    Staging staging;
    for (const auto& file : expand (files))
    {
        if (shouldStop && shouldStop())
            break;
        const auto info = isSupportedFile (file) ? inspector (file) : std::nullopt;
        if (! info)
        {
            staging.rejected.push_back (file.getFileName());
            continue;
        }

        StagedImport staged;
        staged.source = file;
        staged.title = info->title.value_or (file.getFileNameWithoutExtension());
        staged.soloist = info->artist.value_or (juce::String());
        staged.duration = info->duration;
        staging.accepted.push_back (std::move (staged));
    }
    return staging;
}

juce::String LibraryStore::capitalisedInstrument (const juce::String& text)
{
    juce::String result;
    bool startOfWord = true;
    // Only the first letter of each word changes: " tenor sax/alto-flute" becomes "Tenor
    // Sax/Alto-Flute".
    for (auto c : text.trim())
    {
        result << juce::String::charToString (startOfWord ? juce::CharacterFunctions::toUpperCase (c) : c);
        startOfWord = c == ' ' || c == '-' || c == '/';
    }
    return result;
}

juce::File LibraryStore::availableDestination (const juce::String& fileName) const
{
    const auto dot = fileName.lastIndexOfChar ('.');
    const auto base = dot >= 0 ? fileName.substring (0, dot) : fileName;
    const auto extension = dot >= 0 ? fileName.substring (dot) : juce::String();

    auto candidate = bareChild (mediaFolder(), fileName);
    // A name that is not bare gives an empty File, which does not exist, so the loop ends at once
    // and that empty File is returned.
    for (int n = 2; candidate.exists(); ++n)
        candidate = bareChild (mediaFolder(), base + "-" + juce::String (n) + extension);
    return candidate;
}

} // namespace orvanthe
