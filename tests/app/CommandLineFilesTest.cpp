/*
 * Checks the two steps from command-line text to files to import: splitting the text at blanks
 * outside double quotes, then resolving each name against a folder and keeping what exists there.
 */
#include "app/CommandLineFiles.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

TEST (CommandLineFiles, TokensKeepQuotedBlanksTogether)
{
    // Two spaces, a tab and a CR LF pair each separate only once, so a run of blanks gives no
    // empty token, and the quotes themselves are dropped.
    const auto tokens = CommandLineFiles::tokens ("a.wav  \"/music/two words.mp3\"\tb.flac\r\n\"x y\"");
    EXPECT_EQ (tokens, juce::StringArray ({ "a.wav", "/music/two words.mp3", "b.flac", "x y" }));
    EXPECT_TRUE (CommandLineFiles::tokens (" \t\n").isEmpty());
}

TEST (CommandLineFiles, ExistingPathsMakeTheImportList)
{
    test::TempFolder temp;
    const auto wav = temp / "take one.wav";
    // Arguments that come as a list are taken whole: quotes, a tab or a newline in a name must not
    // split it again.
    const auto odd = temp / "it's \"odd\"\tname\n.wav";
    // JUCE takes a path that starts with ~ as one under the home folder; the leading ./ keeps this
    // file in the temporary folder.
    const auto tilde = temp.path().getChildFile ("./~notes.wav");
    const auto folder = temp / "Album";
    ASSERT_TRUE (wav.create() && odd.create() && tilde.create());
    ASSERT_TRUE (folder.createDirectory());

    // Eight arguments give five files in the order given. The empty one and the two missing ones
    // drop out, and the last resolves through Album/.. to the first file again, which stays as a
    // duplicate.
    const juce::StringArray arguments { "take one.wav", odd.getFullPathName(), "missing.wav", "", "~notes.wav", "Album",
        "/no/such/folder", "./Album/../take one.wav" };
    const auto files = CommandLineFiles::existing (arguments, temp.path());
    EXPECT_EQ (files, (std::vector<juce::File> { wav, odd, tilde, folder, wav }));

    // The joined form a framework hands over: quoted blanks survive, missing names drop out.
    const auto fromText
        = CommandLineFiles::existing (CommandLineFiles::tokens ("\"take one.wav\" missing.wav Album"), temp.path());
    EXPECT_EQ (fromText, (std::vector<juce::File> { wav, folder }));
}

} // namespace
} // namespace orvanthe
