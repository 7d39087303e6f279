/*
 * Pins down how createFreshFile() claims a name: it creates an empty file at once, numbers on from
 * _2 when the name is taken, and stays in the folder it was given. Each test works in its own
 * temporary folder.
 */
#include "model/FreshFile.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

TEST (FreshFile, ClaimsTheNameThenTheNextFreeNumber)
{
    test::TempFolder folder;
    // The literal is split because the 1 would otherwise be read as part of the hex escape before
    // it.
    const auto name = juce::String::fromUTF8 ("Etude 1.05\xe2\x80\x93"
                                              "1.12");
    const auto first = createFreshFile (folder.path(), name, ".wav");
    const auto second = createFreshFile (folder.path(), name, ".wav");
    ASSERT_TRUE (first.existsAsFile());
    EXPECT_EQ (first.getFileName(), name + ".wav");
    EXPECT_EQ (second.getFileName(), name + "_2.wav");
    EXPECT_EQ (second.getSize(), 0);
}

TEST (FreshFile, NeverReplacesWhatIsThere)
{
    test::TempFolder folder;
    ASSERT_TRUE ((folder / "Recording.wav").replaceWithText ("kept"));
    // The link's target does not exist, yet the name counts as taken. Creating through it would
    // make "elsewhere".
    ASSERT_TRUE ((folder / "elsewhere").createSymbolicLink (folder / "Recording_2.wav", true)); // dangling

    const auto claimed = createFreshFile (folder.path(), "Recording", ".wav");
    EXPECT_EQ (claimed.getFileName(), "Recording_3.wav");
    EXPECT_EQ ((folder / "Recording.wav").loadFileAsString(), "kept");
    EXPECT_FALSE ((folder / "elsewhere").exists());
}

TEST (FreshFile, StaysInsideItsFolder)
{
    test::TempFolder folder;
    const auto inner = folder / "inner";
    ASSERT_TRUE (inner.createDirectory());
    const auto claimed = createFreshFile (inner, "../escape", ".wav");
    EXPECT_EQ (claimed.getParentDirectory(), inner);
    EXPECT_FALSE ((folder / "escape.wav").exists());
    // A missing folder is not created; the result is an empty File.
    EXPECT_EQ (createFreshFile (folder / "missing", "x", ".wav"), juce::File());
}

} // namespace
} // namespace orvanthe
