/*
 * Checks that the carried typefaces hold a glyph for each drawable character in the string
 * literals of the program's own sources. literalsOf scans a source as text, counting lines as it
 * goes; it sends the bodies of ordinary literals through unescape and keeps raw string bodies as
 * they stand. The first test pins that scanner on a small temporary file, because the second
 * trusts its output: it walks the source folders and asks the typeface of each weight about each
 * character found. A fixed list of code points is checked as well, independent of the scan.
 */
#include "look/CarriedTypeface.h"

#include <OrvantheResources.h>
#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

struct Literal
{
    juce::String file;
    int line = 0;
    juce::String text;
};

/** Appends the UTF-8 bytes of a code point. */
void appendUtf8 (juce::MemoryBlock& out, juce::uint32 cp)
{
    const auto text = juce::String::charToString ((juce::juce_wchar) cp).toStdString();
    out.append (text.data(), text.size());
}

/** The bytes of a literal's body with its escapes resolved. */
juce::String unescape (const std::string& body)
{
    // Bytes are gathered first and decoded as UTF-8 only at the end, since one character can be
    // spelled over several escapes: \xe2\x80\xa6 is three bytes but a single U+2026.
    juce::MemoryBlock out;
    for (size_t i = 0; i < body.size(); ++i)
    {
        auto c = body[i];
        // A backslash that is the last byte has nothing to escape and is copied like any other
        // character.
        if (c != '\\' || i + 1 >= body.size())
        {
            out.append (&c, 1);
            continue;
        }
        const auto e = body[++i];
        // Reads up to maxDigits hex digits from after i and leaves i on the last one used, so the
        // outer loop's increment steps past it. It stops early at the first character that is not
        // a hex digit, and gives 0 if there is none.
        const auto hexRun = [&] (size_t maxDigits)
        {
            juce::uint32 v = 0;
            size_t n = 0;
            while (n < maxDigits && i + 1 < body.size() && std::isxdigit ((unsigned char) body[i + 1]))
                v = v * 16 + (juce::uint32) juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) body[++i]),
                ++n;
            return v;
        };
        switch (e)
        {
            case 'x':
            {
                // Two digits make one byte; whatever follows them is read as further text.
                const auto byte = (char) hexRun (2);
                out.append (&byte, 1);
                break;
            }
            case 'u':
                appendUtf8 (out, hexRun (4));
                break;
            case 'U':
                appendUtf8 (out, hexRun (8));
                break;
            case 'n':
                c = '\n';
                out.append (&c, 1);
                break;
            case 't':
                c = '\t';
                out.append (&c, 1);
                break;
            case 'r':
                c = '\r';
                out.append (&c, 1);
                break;
            default:
                if (e >= '0' && e <= '7')
                {
                    // An octal escape has at most three digits, the first of which is already in
                    // e. For \101 the value goes 1, 8, 65, which is 'A'.
                    int v = e - '0';
                    for (int n = 0; n < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7'; ++n)
                        v = v * 8 + (body[++i] - '0');
                    c = (char) v;
                }
                else
                    c = e; // \\ \" \' \? and the rare control escapes, which are not drawn
                out.append (&c, 1);
        }
    }
    return juce::String::fromUTF8 (static_cast<const char*> (out.getData()), (int) out.getSize());
}

/** Every string literal of a C++ source, comments and character literals skipped. */
std::vector<Literal> literalsOf (const juce::File& file)
{
    const auto source = file.loadFileAsString().toStdString();
    std::vector<Literal> result;
    int line = 1;
    // The order of the branches matters: comments are tried before quotes, so a quote in a comment
    // opens nothing, and raw strings before plain ones. A branch that consumes text leaves i on
    // the last character it used, because the loop adds one.
    for (size_t i = 0; i < source.size(); ++i)
    {
        const auto c = source[i];
        if (c == '\n')
            ++line;
        else if (source.compare (i, 2, "//") == 0)
        {
            // Stops just before the newline so that the first branch still sees and counts it.
            while (i + 1 < source.size() && source[i + 1] != '\n')
                ++i;
        }
        else if (source.compare (i, 2, "/*") == 0)
        {
            // A block comment that is never closed runs to the end of the source. Its newlines are
            // counted here, as i jumps over them.
            const auto end = source.find ("*/", i + 2);
            const auto stop = end == std::string::npos ? source.size() : end + 2;
            line += (int) std::count (source.begin() + (long) i, source.begin() + (long) stop, '\n');
            i = stop - 1;
        }
        else if (c == 'R' && i + 1 < source.size() && source[i + 1] == '"'
            && (i == 0 || ! (std::isalnum ((unsigned char) source[i - 1]) || source[i - 1] == '_')
                || source[i - 1] == '8' || source[i - 1] == 'L' || source[i - 1] == 'u' || source[i - 1] == 'U'))
        {
            const auto open = source.find ('(', i + 2);
            if (open == std::string::npos)
                break;
            const auto closing = ")" + source.substr (i + 2, open - i - 2) + "\"";
            const auto end = source.find (closing, open);
            const auto stop = end == std::string::npos ? source.size() : end;
            const auto body = source.substr (open + 1, stop - open - 1);
            // Stored before the newlines of the body are added to line, so a raw string is
            // reported at the line where it opens.
            result.push_back ({ file.getFileName(), line, juce::String::fromUTF8 (body.data(), (int) body.size()) });
            line += (int) std::count (body.begin(), body.end(), '\n');
            i = std::min (source.size(), stop + closing.size()) - 1;
        }
        else if (c == '\'' && ! (i > 0 && std::isxdigit ((unsigned char) source[i - 1])))
        {
            // A quote right after a hex digit does not get here: it is taken for a digit
            // separator, as in 1'000.
            for (++i; i < source.size() && source[i] != '\'' && source[i] != '\n'; ++i)
                if (source[i] == '\\')
                    ++i;
        }
        else if (c == '"')
        {
            std::string body;
            for (++i; i < source.size() && source[i] != '"' && source[i] != '\n'; ++i)
            {
                // Both halves of an escape are copied, so \" does not end the literal; unescape
                // resolves the pair afterwards.
                if (source[i] == '\\' && i + 1 < source.size())
                    body += source[i++];
                body += source[i];
            }
            result.push_back ({ file.getFileName(), line, unescape (body) });
        }
    }
    return result;
}

TEST (GlyphCoverageTest, ScannerReadsEscapesAndSkipsComments)
{
    const auto file = juce::File::createTempFile (".cpp");
    // Four literals should come out. The two in comments must not, the quote in '"' must not open
    // a string, and the separator in 1'000 must not open a character literal, which would swallow
    // the last string on that line.
    file.replaceWithText ("// \"in a comment\"\n"
                          "auto a = \"x\\u266d\"; /* \"no\" */ char q = '\"';\n"
                          "auto b = juce::CharPointer_UTF8 (\"\\xe2\\x80\\xa6\\n\");\n"
                          "auto c = R\"raw(\"\\u)raw\"; int n = 1'000; auto d = \"\\\"\";\n");
    const auto found = literalsOf (file);
    // Deleted before the assertions, as a failing ASSERT leaves the test at once.
    file.deleteFile();

    ASSERT_EQ (found.size(), 4u);
    EXPECT_EQ (found[0].text, juce::String (juce::CharPointer_UTF8 ("x\xe2\x99\xad")));
    EXPECT_EQ (found[0].line, 2);
    EXPECT_EQ (found[1].text, juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6\n")));
    EXPECT_EQ (found[2].text, "\"\\u");
    EXPECT_EQ (found[3].text, "\"");
    EXPECT_EQ (found[3].line, 4);
}

// JUCE 7 on Linux has no glyph fallback, so every character that the program's code can give
// the interface to draw must be in a face the program carries, in each weight.
TEST (GlyphCoverageTest, EveryInterfaceTextIsInTheCarriedFaces)
{
    struct Weight
    {
        const char* name;
        const char* data;
        int size;
    };
    const Weight weights[] = {
        { "Regular", OrvantheRes::JetBrainsMonoRegular_ttf, OrvantheRes::JetBrainsMonoRegular_ttfSize },
        { "Medium", OrvantheRes::JetBrainsMonoMedium_ttf, OrvantheRes::JetBrainsMonoMedium_ttfSize },
        { "Bold", OrvantheRes::JetBrainsMonoBold_ttf, OrvantheRes::JetBrainsMonoBold_ttfSize },
    };
    // Kept in the same order as weights, so that index w also names the weight in a failure
    // message.
    std::vector<juce::ReferenceCountedObjectPtr<CarriedTypeface>> faces;
    for (const auto& w : weights)
        faces.push_back (new CarriedTypeface (
            w.data, (size_t) w.size, OrvantheRes::DejaVuSans_ttf, (size_t) OrvantheRes::DejaVuSans_ttfSize));

    const juce::File root (ORVANTHE_SOURCE_DIR);
    int literals = 0;
    // The views and the shell draw their own texts; the player model, the library store and the
    // link import produce the messages they show.
    for (const auto* folder : { "look", "app", "views", "library", "player", "model", "links" })
        for (const auto& entry :
            juce::RangedDirectoryIterator (root.getChildFile (folder), true, "*.cpp;*.h", juce::File::findFiles))
            for (const auto& literal : literalsOf (entry.getFile()))
            {
                ++literals;
                for (auto t = literal.text.getCharPointer(); ! t.isEmpty();)
                {
                    const auto c = t.getAndAdvance();
                    // Control characters such as \n and \t have no glyph to look for.
                    if (c < 0x20 || c == 0x7f)
                        continue;
                    for (size_t w = 0; w < faces.size(); ++w)
                        EXPECT_TRUE (faces[w]->covers (c))
                            << literal.file << ":" << literal.line << " U+"
                            << juce::String::toHexString ((int) c).paddedLeft ('0', 4).toUpperCase() << " in "
                            << weights[w].name;
                }
            }
    // A wrong root folder would yield no literals and let the loops above pass without checking
    // anything.
    EXPECT_GT (literals, 0);

    // The characters the design is known to draw.
    for (const auto c : { 0x266d, 0x266f, 0xa2, 0x2192, 0x2026, 0xd7, 0x2212, 0x263c, 0x263d })
        for (size_t w = 0; w < faces.size(); ++w)
            EXPECT_TRUE (faces[w]->covers ((juce::juce_wchar) c)) << std::hex << c << " in " << weights[w].name;
}

} // namespace
} // namespace orvanthe
