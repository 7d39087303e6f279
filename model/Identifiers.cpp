#include "model/Identifiers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

namespace orvanthe
{
namespace
{

constexpr std::int8_t notHex = -1, separator = -2;

/** Digit values of the characters an id may hold; dashes and braces only separate. */
constexpr auto hexValues = [] {
    std::array<std::int8_t, 128> values {};
    for (auto& v : values)
        v = notHex;
    for (int i = 0; i < 10; ++i)
        values[(size_t) ('0' + i)] = (std::int8_t) i;
    for (int i = 0; i < 6; ++i)
        values[(size_t) ('a' + i)] = values[(size_t) ('A' + i)] = (std::int8_t) (10 + i);
    values['-'] = values['{'] = values['}'] = separator;
    return values;
}();

/** The digits of an id among dashes and braces, in one pass over any characters. A table
    rather than comparisons: a large library reads thousands of ids at start. */
template <typename Characters>
juce::Uuid idFromChars (const Characters& text)
{
    juce::uint8 bytes[16] = {};
    int count = 0;
    for (const auto c : text)
    {
        const auto code = (std::uint32_t) (std::make_unsigned_t<std::decay_t<decltype (c)>>) c;
        const auto value = code < hexValues.size() ? hexValues[code] : notHex;
        if (value == separator)
            continue;
        if (value == notHex || count == 32)
            return juce::Uuid::null();
        bytes[count / 2] = (juce::uint8) ((bytes[count / 2] << 4) | value);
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
