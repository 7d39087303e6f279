#include "Hidden.h"
#include "app/MediaKeys.h"
#include "links/FileManagerOpener.h"
#include "model/GLibLibrary.h"
#include "model/Trash.h"
#include "tests/support/FakeXdgOpen.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UserFolders.h"

namespace orvanthe
{
namespace
{

// CTest runs these on a session bus of their own (dbus-run-session), so that only the missing
// library stands between the program and the bus.
TEST (WithoutGio, TheTrashRefusesAndLeavesTheFileWhereItWas)
{
    ORVANTHE_REQUIRE_HIDDEN_LIBRARY();
    ASSERT_EQ (glib::library(), nullptr) << "libgio was not hidden";
    test::isolateUserFolders();

    test::TempFolder folder;
    const auto file = folder / "keep.wav";
    ASSERT_TRUE (file.replaceWithText ("audio"));
    EXPECT_FALSE (moveToTrash (file));
    EXPECT_EQ (file.loadFileAsString(), "audio");
    EXPECT_FALSE (test::trashHome().getChildFile ("Trash").exists());
}

TEST (WithoutGio, NoMediaKeysAreOffered)
{
    ORVANTHE_REQUIRE_HIDDEN_LIBRARY();
    int calls = 0;
    EXPECT_FALSE (MediaKeys::install ([&] (MediaKeys::Command) { ++calls; }));
    // Updating and, further down, uninstalling must also be harmless after an install that was
    // refused.
    MediaKeys::setNowPlaying (true, "Song", "Soloist");

    // The bus itself is asked whether the player's name has an owner, which does not rely on what
    // MediaKeys reports.
    const auto owner = test::runProcess (
        { "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.NameHasOwner", "string:org.mpris.MediaPlayer2.orvanthe" },
        test::processEnvironment(), 10000);
    // A clean exit shows that the bus did answer; without it, a missing name would prove nothing.
    EXPECT_TRUE (owner.finished && owner.exitCode == 0) << owner.output;
    EXPECT_TRUE (owner.output.contains ("boolean false")) << owner.output;

    MediaKeys::uninstall();
    EXPECT_EQ (calls, 0);
}

TEST (WithoutGio, TheFileManagerFallsBackToOpeningTheFolder)
{
    ORVANTHE_REQUIRE_HIDDEN_LIBRARY();
    test::TempFolder temp;
    const test::FakeXdgOpen xdgOpen (temp);
    const auto file = temp / "take.wav";
    ASSERT_TRUE (file.replaceWithText ("RIFF"));

    EXPECT_EQ (links::showInFileManagerNow (file, 10000), links::FileManagerResult::FolderOpened);
    const auto arguments = xdgOpen.calledWith();
    ASSERT_EQ (arguments.size(), 1) << arguments.joinIntoString ("|");
    // The argument is turned from a URL back into a path, so escaped characters in the folder's
    // name don't matter.
    EXPECT_EQ (juce::URL (arguments[0]).getLocalFile(), file.getParentDirectory()) << arguments[0];
}

} // namespace
} // namespace orvanthe
