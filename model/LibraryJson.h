#pragma once

#include "model/LibraryDocument.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace orvanthe::json
{

/** Every reading error; the store catches it and takes the failure path. */
struct ReadError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Readers of one key. The key counts as absent when `value` is not an object, the key is
// missing or its value is null; absent keys give the fallback. Wrong types raise ReadError.
juce::String str (const nlohmann::json& value, const char* key, const juce::String& fallback);
double num (const nlohmann::json& value, const char* key, double fallback);
/** Integers as they are, floats truncated toward zero, booleans as 0/1; a number outside
    the range of int is an error rather than an undefined conversion. */
int integer (const nlohmann::json& value, const char* key, int fallback);
bool boolean (const nlohmann::json& value, const char* key, bool fallback);
std::optional<double> optionalNum (const nlohmann::json& value, const char* key);
/** Absent and required raises; absent and not required gives a new id; the null id raises. */
juce::Uuid uuid (const nlohmann::json& value, const char* key, bool required);

/** Present but not an array raises "expected array at key: " + key. */
const nlohmann::json* arrayAt (const nlohmann::json& value, const char* key);

template <typename ElementReader>
auto array (const nlohmann::json& value, const char* key, ElementReader&& read)
{
    std::vector<decltype (read (value))> result;
    if (const auto* elements = arrayAt (value, key))
    {
        result.reserve (elements->size());
        for (const auto& element : *elements)
            result.push_back (read (element));
    }
    return result;
}

ItemGroup groupFromJson (const nlohmann::json& value);
Track trackFromJson (const nlohmann::json& value);

nlohmann::json toJson (const ItemGroup& group);
nlohmann::json toJson (const Track& track);

/** The whole document from the text of "library.json". Throws on any error; nothing of a
    partly read document escapes. */
LibraryDocument parseDocument (const std::string& text);

/** The text of "library.json": keys in byte order, two-space indent, no final line break.
    Never throws on content: invalid UTF-8 is replaced. */
std::string writeDocument (const LibraryDocument& document);

} // namespace orvanthe::json
