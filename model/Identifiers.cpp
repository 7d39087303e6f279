#include "model/Identifiers.h"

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
    // Ids are read by the thousand when a library loads: one pass, no temporary strings.
    const auto trimmed = text.trim();
    juce::uint8 bytes[16] = {};
    int count = 0;
    for (const auto c : trimmed)
    {
        if (c == '-' || c == '{' || c == '}')
            continue;
        const auto value = hexValue (c);
        if (value < 0 || count == 32)
            return juce::Uuid::null();
        bytes[count / 2] = (juce::uint8) (bytes[count / 2] | (count % 2 == 0 ? value << 4 : value));
        ++count;
    }
    return count == 32 ? juce::Uuid (bytes) : juce::Uuid::null();
}

} // namespace orvanthe
