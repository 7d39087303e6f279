#include "model/Identifiers.h"

#include <algorithm>

namespace orvanthe
{
namespace
{

int hexValue (juce::juce_wchar c)
{
    if (c >= '0' && c <= '9')
        return (int) (c - '0');
    if (c >= 'a' && c <= 'f')
        return (int) (c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return (int) (c - 'A' + 10);
    return -1;
}

/** The digits of an id among dashes and braces, in one pass over any characters. */
template <typename Characters>
juce::Uuid idFromChars (const Characters& text)
{
    juce::uint8 bytes[16] = {};
    int count = 0;
    for (const auto c : text)
    {
        if (c == '-' || c == '{' || c == '}')
            continue;
        const auto value = hexValue ((juce::juce_wchar) c);
        if (value < 0 || count == 32)
            return juce::Uuid::null();
        bytes[count / 2] = (juce::uint8) (bytes[count / 2] | (count % 2 == 0 ? value << 4 : value));
        ++count;
    }
    return count == 32 ? juce::Uuid (bytes) : juce::Uuid::null();
}

} // namespace

void idToChars (const juce::Uuid& id, char* text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const auto* bytes = id.getRawData();

    for (int i = 0; i < 16; ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *text++ = '-';
        *text++ = digits[bytes[i] >> 4];
        *text++ = digits[bytes[i] & 15];
    }
}

juce::String idToString (const juce::Uuid& id)
{
    char text[37];
    idToChars (id, text);
    text[36] = 0;
    return juce::String (juce::CharPointer_ASCII (text));
}

juce::Uuid idFromString (const juce::String& text)
{
    return idFromChars (text.trim());
}

juce::Uuid idFromUtf8 (std::string_view text)
{
    // Every id the program writes is plain ASCII without white space: no String needed.
    const auto plain = std::all_of (text.begin(), text.end(), [] (char c) { return c > ' ' && (unsigned char) c < 0x80; });
    return plain ? idFromChars (text) : idFromString (juce::String::fromUTF8 (text.data(), (int) text.size()));
}

} // namespace orvanthe
