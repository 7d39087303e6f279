/*
 * Exercises moveToTrash on real files: one call that succeeds, checked through the trashed copy
 * and its info file, and three that must return false. The refusal test swaps the Trash folder for
 * a plain file and swaps it back at the end.
 */
#include "model/Trash.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

TEST (Trash, MovesTheFileAndWritesItsRestoreInformation)
{
    const auto home = test::trashHome();
    test::TempFolder folder;
    // The random part keeps a copy left by another run from matching. The space matters too: the
    // info file must hold it escaped, as in take%20.
    const auto file = folder / ("take " + juce::Uuid().toString() + ".wav");
    ASSERT_TRUE (file.replaceWithText ("audio"));

    ASSERT_TRUE (moveToTrash (file));

    EXPECT_FALSE (file.exists());
    EXPECT_EQ (test::trashedCopy (file).loadFileAsString(), "audio");
    const auto info = test::trashInfo (file).loadFileAsString();
    EXPECT_TRUE (info.startsWith ("[Trash Info]")) << info;
    EXPECT_TRUE (info.contains ("Path=")) << info;
    EXPECT_TRUE (info.contains ("DeletionDate=")) << info;
    EXPECT_TRUE (info.contains (juce::URL::addEscapeChars (file.getFileName(), false))) << info;
}

TEST (Trash, ARefusalLeavesTheFileWhereItWas)
{
    // A plain file where the Trash folder belongs: GIO cannot make its Trash and refuses.
    const auto trash = test::trashHome().getChildFile ("Trash");
    const auto aside = test::trashHome().getChildFile ("Trash aside");
    // An existing Trash folder is kept under another name, since the plain file needs its path.
    if (trash.isDirectory())
    {
        ASSERT_TRUE (trash.moveFileTo (aside));
    }
    ASSERT_TRUE (trash.replaceWithText ("in the way"));

    test::TempFolder folder;
    const auto file = folder / "keep.wav";
    ASSERT_TRUE (file.replaceWithText ("audio"));
    EXPECT_FALSE (moveToTrash (file));
    EXPECT_EQ (file.loadFileAsString(), "audio");

    EXPECT_FALSE (moveToTrash (folder / "never there.wav"));
    EXPECT_FALSE (moveToTrash (juce::File()));

    trash.deleteFile();
    if (aside.isDirectory())
        aside.moveFileTo (trash);
}

} // namespace
} // namespace orvanthe
