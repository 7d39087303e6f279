#pragma once

#include "model/Track.h"

#include <juce_core/juce_core.h>
#include <vector>

namespace orvanthe
{

/** Typed tags, the note search and the library's tag list. Tags keep the case they were
    typed in; matching and removing repeats ignore case. Pure. */
namespace NoteTags
{
/** Splits at commas; each piece trimmed, stripped of leading "#" and trimmed again; empty
    pieces dropped; a piece equal to an earlier one but for case dropped (the first form
    stays). Order of typing kept. */
std::vector<juce::String> parse (const juce::String& text);

/** `query` comes trimmed and lower-cased. Empty matches; else the name containing it, or,
    with leading "#" removed from the query, a tag containing what is left. */
bool matches (const Note& note, const juce::String& query);

/** Every tag of every note, in library, note and tag order, each once ignoring case (the
    first form met stays), sorted ignoring case. */
std::vector<juce::String> collect (const std::vector<Track>& tracks);
} // namespace NoteTags

} // namespace orvanthe
