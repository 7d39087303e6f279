/*
 * Checks two text helpers against tables of cases: one decodes raw bytes as UTF-8, the other
 * shortens a file name to a limit counted in bytes. Each loop prints the row's input when a check
 * fails, so a failing row can be found without a debugger.
 */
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
        // A std::string, because a row may hold a NUL. The last row passes its length, 3, since
        // building from the bare literal would stop after "a".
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

TEST (Utf8Text, FileNamesAreCutBetweenWholeCharactersKeepingTheExtension)
{
    struct Case
    {
        const char* name;
        size_t maxBytes;
        const char* expected;
    };
    // With 11 bytes, ".mp3" takes 4 and leaves 7, room for two 3-byte characters; a limit of 12
    // leaves 8, still two. When the limit is smaller than the extension itself, as for ".mp3" in 2
    // bytes, the name is simply cut.
    const Case cases[] = {
        { "short.mp3", 9, "short.mp3" },
        { "longer.mp3", 9, "longe.mp3" },
        { "\xe6\xbc\xa2\xe6\xbc\xa2\xe6\xbc\xa2.mp3", 11, "\xe6\xbc\xa2\xe6\xbc\xa2.mp3" }, // 3-byte characters
        { "\xe6\xbc\xa2\xe6\xbc\xa2\xe6\xbc\xa2.mp3", 12, "\xe6\xbc\xa2\xe6\xbc\xa2.mp3" },
        { "a\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5.flac", 12, "a\xf0\x9f\x8e\xb5.flac" }, // 4-byte characters
        { "noextension", 5, "noext" },
        { "a.name.after.its.last-dot-that-is-no-extension", 10, "a.name.aft" },
        { "a.name.after.its.last.dot", 10, "a.name.dot" },
        { ".mp3", 2, ".m" },
    };
    for (const auto& c : cases)
    {
        const auto cut = links::fileNameWithinBytes (juce::String::fromUTF8 (c.name), c.maxBytes);
        EXPECT_EQ (cut, juce::String::fromUTF8 (c.expected)) << c.name;
        EXPECT_LE (cut.getNumBytesAsUTF8(), c.maxBytes) << c.name;
    }
}

} // namespace
} // namespace orvanthe
