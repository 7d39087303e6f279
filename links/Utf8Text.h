#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace orvanthe::links
{

/** Text from bytes that are meant to be UTF-8; invalid sequences become U+FFFD, so output or
    input from outside never trips the string class. [[ any_thread ]] */
juce::String textFromUtf8 (const char* data, size_t size);
inline juce::String textFromUtf8 (const std::string& bytes)
{
    return textFromUtf8 (bytes.data(), bytes.size());
}

/** `name` cut between whole characters to at most `maxBytes` bytes of UTF-8, its extension
    (a last dot and at most 12 bytes after it) kept whole. [[ any_thread ]] */
juce::String fileNameWithinBytes (const juce::String& name, size_t maxBytes);

} // namespace orvanthe::links
