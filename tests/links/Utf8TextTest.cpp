#include "links/Utf8Text.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

TEST (Utf8Text, KeepsValidTextAndReplacesEveryInvalidByte)
{
    struct Case
    {
        std::string bytes;
        const char* expected;
    };
    const Case cases[] = {
        { "plain", "plain" },
        { "caf\xc3\xa9 \xe2\x99\xaf \xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xe2\x99\xaf \xf0\x9f\x8e\xb5" },
        { "caf\xe9!", "caf\xef\xbf\xbd!" }, // Latin-1
        { "\x80x", "\xef\xbf\xbdx" }, // lone continuation byte
        { "ab\xe2\x99", "ab\xef\xbf\xbd\xef\xbf\xbd" }, // cut short at the end
        { "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd" }, // overlong "/"
        { "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" }, // surrogate
        { std::string ("a\0b", 3),
            "a\xef\xbf\xbd"
            "b" }, // NUL would end the text
    };
    for (const auto& c : cases)
        EXPECT_EQ (links::textFromUtf8 (c.bytes), juce::String::fromUTF8 (c.expected)) << c.bytes;
}

} // namespace
} // namespace orvanthe
