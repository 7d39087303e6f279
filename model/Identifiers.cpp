#include "model/Identifiers.h"

namespace orvanthe
{

juce::String idToString (const juce::Uuid& id)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const auto* bytes = id.getRawData();

    juce::String text;
    text.preallocateBytes (37);
    for (int i = 0; i < 16; ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text << '-';
        text << digits[bytes[i] >> 4] << digits[bytes[i] & 15];
    }
    return text;
}

juce::Uuid idFromString (const juce::String& text)
{
    const auto digits = text.trim().removeCharacters ("-{}");
    if (digits.length() != 32 || ! digits.containsOnly ("0123456789abcdefABCDEF"))
        return juce::Uuid::null();

    juce::uint8 bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = (juce::uint8) digits.substring (i * 2, i * 2 + 2).getHexValue32();
    return juce::Uuid (bytes);
}

} // namespace orvanthe
