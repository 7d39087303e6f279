#pragma once

#include <juce_core/juce_core.h>
#include <string_view>

namespace orvanthe
{

/** Upper-case 8-4-4-4-12 text of an identifier; always 36 characters. */
juce::String idToString (const juce::Uuid& id);

/** The same 36 characters written into `text`, without a terminating zero. */
void idToChars (const juce::Uuid& id, char* text);

/** Reads an identifier written in any case, with or without braces and dashes
    (anywhere, in any number) and with white space around it. Anything that is not
    exactly 32 hexadecimal digits gives the null id. */
juce::Uuid idFromString (const juce::String& text);

/** idFromString of UTF-8 text. */
juce::Uuid idFromUtf8 (std::string_view text);

/** A record at its defaults but with the null id, made once: making a random id costs more
    than all the rest of a small record, and a library reads and lists thousands of them. */
template <typename Record> const Record& withNullId()
{
    static const Record record = [] {
        Record r;
        r.id = juce::Uuid::null();
        return r;
    }();
    return record;
}

} // namespace orvanthe
