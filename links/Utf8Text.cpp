/*
 * Repairs bytes from outside into well-formed UTF-8 and cuts names to a byte limit; the functions
 * keep no state between calls.
 */
#include "links/Utf8Text.h"

#include <algorithm>

namespace orvanthe::links
{

juce::String textFromUtf8 (const char* data, size_t size)
{
    static constexpr char replacement[] = "\xEF\xBF\xBD";
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    std::string clean;
    clean.reserve (size);

    for (size_t i = 0; i < size;)
    {
        const unsigned char b = bytes[i];
        size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        // A zero byte is refused because it would end the string early, and the size test keeps
        // the loop below from reading past the data.
        bool valid = length > 0 && b != 0 && i + length <= size;
        uint32_t cp = length == 1 ? b : length == 2 ? (b & 0x1Fu) : length == 3 ? (b & 0x0Fu) : (b & 0x07u);
        for (size_t k = 1; valid && k < length; ++k)
        {
            valid = (bytes[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (bytes[i + k] & 0x3Fu);
        }
        // Overlong forms, surrogates and values beyond Unicode are invalid too.
        static constexpr uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        valid = valid && cp >= smallest[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);

        if (valid)
        {
            clean.append (data + i, length);
            i += length;
        }
        else
        {
            // Skipping a single byte lets a good character after a broken sequence survive: the
            // bytes E2 82 41 become two replacements and an A.
            clean.append (replacement);
            ++i;
        }
    }
    return juce::String::fromUTF8 (clean.data(), (int) clean.size());
}

juce::String fileNameWithinBytes (const juce::String& name, size_t maxBytes)
{
    if (name.getNumBytesAsUTF8() <= maxBytes)
        return name;
    constexpr size_t longestExtension = 13; // the dot and 12 bytes
    const auto dot = name.lastIndexOfChar ('.');
    // A leading dot doesn't start an extension, so .profile is all stem.
    auto extension = dot > 0 ? name.substring (dot) : juce::String();
    if (extension.getNumBytesAsUTF8() > std::min (longestExtension, maxBytes))
        extension = {};

    const auto stem = name.dropLastCharacters (extension.length());
    // The extension's bytes are counted first. With a limit of 9, ééé.mp4 (10 bytes) starts at 4,
    // takes two é to reach 8 and stops, giving éé.mp4.
    size_t used = extension.getNumBytesAsUTF8();
    int kept = 0;
    for (auto c : stem)
    {
        used += juce::CharPointer_UTF8::getBytesRequiredFor (c);
        if (used > maxBytes)
            break;
        ++kept;
    }
    return stem.substring (0, kept) + extension;
}

} // namespace orvanthe::links
