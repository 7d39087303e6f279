/*
 * Runs privateTempFolder against a scratch folder that TMPDIR points to, and checks that it
 * creates, reuses or refuses the per-user folder there. The fixture sets TMPDIR and works out the
 * expected path from the user id before a test body starts. The tests then put things at that path
 * and compare the returned folder, its permission bits and the refusal text.
 */
#include "model/PrivateTempFolder.h"

#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TestFiles.h"

#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanthe
{
namespace
{

class PrivateTempFolderTest : public ::testing::Test
{
protected:
    // Must stay the first member: the TMPDIR override and the expected path are both built from
    // it, and members are initialised in declaration order.
    test::TempFolder base;
    test::ScopedEnvironmentVariable tmpdir { "TMPDIR", base.path().getFullPathName() };
    const juce::File expected = base / ("orvanthe-" + juce::String ((juce::int64) getuid()));

    static mode_t modeOf (const juce::File& f)
    {
        // Zeroed so that a failed lstat yields mode 0, which matches no expected mode. lstat
        // reports on a symlink itself, and the mask drops the file type: 040700 becomes 0700.
        struct stat info
        {
        };
        ::lstat (f.getFullPathName().toRawUTF8(), &info);
        return info.st_mode & 07777;
    }
};

TEST_F (PrivateTempFolderTest, IsCreatedPrivateInTmpdirAndFoundAgain)
{
    juce::String refusal;
    const auto folder = privateTempFolder (&refusal);
    EXPECT_EQ (folder, expected);
    EXPECT_TRUE (refusal.isEmpty());
    ASSERT_TRUE (folder.isDirectory());
    EXPECT_EQ (modeOf (folder), 0700u);

    // A folder of ours left too open is narrowed, and its content kept.
    ASSERT_TRUE (folder.getChildFile ("kept.wav").create());
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (privateTempFolder(), expected);
    EXPECT_EQ (modeOf (folder), 0700u);
    EXPECT_TRUE (folder.getChildFile ("kept.wav").existsAsFile());
}

TEST_F (PrivateTempFolderTest, RelativeTmpdirFallsBackToTmp)
{
    test::ScopedEnvironmentVariable relative ("TMPDIR", "relative/folder");
    EXPECT_EQ (privateTempFolder().getParentDirectory(), juce::File ("/tmp"));
}

TEST_F (PrivateTempFolderTest, RefusesWhatAnotherUserCouldHavePlanted)
{
    const auto elsewhere = base / "elsewhere";
    ASSERT_TRUE (elsewhere.createDirectory());
    ::chmod (elsewhere.getFullPathName().toRawUTF8(), 0755);

    struct Case
    {
        const char* what;
        std::function<bool()> plant;
        const char* reason;
    };
    // The chown case has to stay last: when chown fails, the loop skips the cleanup and the new
    // folder is left at the expected path.
    const Case cases[] = {
        { "symlink to a folder", [&] { return elsewhere.createSymbolicLink (expected, true); },
          "is not a folder of its own" },
        { "plain file", [&] { return expected.replaceWithText ("x"); }, "is not a folder of its own" },
        { "folder of another user",
          [&] {
              return expected.createDirectory()
                  && ::chown (expected.getFullPathName().toRawUTF8(), 1, 1) == 0;
          },
          "belongs to another user" },
    };
    // A round ends by freeing the path for the next case: unlink removes a planted link or file
    // and leaves the link's target alone, rmdir removes an empty folder.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (! c.plant())
        {
            // Giving a folder away needs root.
            std::cout << "[ SKIPPED  ] case '" << c.what << "': cannot be set up as this user\n";
            continue;
        }
        juce::String refusal;
        EXPECT_EQ (privateTempFolder (&refusal), juce::File());
        EXPECT_TRUE (refusal.contains (c.reason)) << refusal;
        EXPECT_TRUE (refusal.endsWithChar ('.'));
        ::unlink (expected.getFullPathName().toRawUTF8());
        ::rmdir (expected.getFullPathName().toRawUTF8());
    }
    EXPECT_EQ (modeOf (elsewhere), 0755u); // never narrowed through the link
}

} // namespace
} // namespace orvanthe
