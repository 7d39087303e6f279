/*
 * Turns typed text into tags, tests notes against a search and gathers the tags in use across
 * tracks. Typing and gathering share one rule for repeats: a set of lower-cased forms decides,
 * while the list keeps the spelling met first.
 */
#include "player/NoteTags.h"

#include <algorithm>
#include <set>

namespace orvanthe::NoteTags
{
namespace
{

juce::String withoutLeadingHashes (juce::String text)
{
    while (text.startsWithChar ('#'))
        text = text.substring (1);
    return text;
}

/** Adds `tag` unless a form of it differing only in case is already there. */
void addOnce (std::vector<juce::String>& tags, std::set<juce::String>& seen, const juce::String& tag)
{
    if (seen.insert (tag.toLowerCase()).second)
        tags.push_back (tag);
}

} // namespace

// "#Blues, blues,# bebop," gives "Blues" and "bebop": the second piece repeats the first but for
// case, and the empty one after the last comma is dropped. The second trim removes the space that
// stood behind the hash.
std::vector<juce::String> parse (const juce::String& text)
{
    std::vector<juce::String> tags;
    std::set<juce::String> seen;
    int start = 0;
    for (;;)
    {
        const auto comma = text.indexOfChar (start, ',');
        const auto piece
            = withoutLeadingHashes (text.substring (start, comma < 0 ? text.length() : comma).trim()).trim();
        if (piece.isNotEmpty())
            addOnce (tags, seen, piece);
        // The last piece has no comma after it, so the loop ends only once that piece has been
        // added.
        if (comma < 0)
            return tags;
        start = comma + 1;
    }
}

bool matches (const Note& note, const juce::String& query)
{
    if (query.isEmpty() || note.name.toLowerCase().contains (query))
        return true;

    const auto tagQuery = withoutLeadingHashes (query);
    // A query of hashes alone leaves nothing to look for, and an empty text would be found in
    // every tag.
    return tagQuery.isNotEmpty()
        && std::any_of (note.tags.begin(), note.tags.end(),
            [&] (const juce::String& tag) { return tag.toLowerCase().contains (tagQuery); });
}

std::vector<juce::String> collect (const std::vector<Track>& tracks)
{
    std::vector<juce::String> tags;
    std::set<juce::String> seen;
    for (const auto& track : tracks)
        for (const auto& note : track.licks)
            for (const auto& tag : note.tags)
                addOnce (tags, seen, tag);

    std::stable_sort (tags.begin(), tags.end(),
        [] (const juce::String& x, const juce::String& y) { return x.compareIgnoreCase (y) < 0; });
    return tags;
}

} // namespace orvanthe::NoteTags
