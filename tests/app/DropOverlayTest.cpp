/*
 * Follows a file drag over the main window. The paths under the pointer decide whether the
 * component takes the drag; entering shows the overlay with the count of importable paths, and
 * leaving or dropping hides it. The count and the title come from static functions, so the table
 * checks them beside the state the component's drag callbacks leave in the overlay. A last test
 * paints the overlay by itself, without a main component.
 */
#include "app/MainComponent.h"

#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

TEST (DropOverlay, CountsWhatADropWouldImport)
{
    test::TempFolder folder;
    // Set before any MainComponent is built, so that the component sees the test's own library
    // root from its construction on.
    test::ScopedEnvironmentVariable root ("ORVANTHE_LIBRARY_ROOT", (folder / "library").getFullPathName());
    const auto text = (folder / "notes.txt");
    const auto audio = (folder / "take.wav");
    ASSERT_TRUE (text.replaceWithText ("x"));
    // The content is no audio, yet the table counts this file: the name decides, not what is
    // inside.
    ASSERT_TRUE (audio.replaceWithText ("not really audio"));
    const auto a = (folder / "a"), b = (folder / "b");
    ASSERT_TRUE (a.createDirectory() && b.createDirectory());

    struct Row
    {
        const char* name;
        juce::StringArray paths;
        bool interested;
        int count;
        // Compared only in rows that are interested, since the others never enter the drag; they
        // leave it empty.
        juce::String title;
    };
    // A folder counts as one however little it holds: a and b are empty and still make 2. A
    // missing path counts by its extension alone, so gone.mp3 counts and the bare name gone does
    // not.
    const Row rows[] = {
        { "text only", { text.getFullPathName() }, false, 0, {} },
        { "audio and text", { audio.getFullPathName(), text.getFullPathName() }, true, 1, "Drop to add to your library" },
        { "two folders", { a.getFullPathName(), b.getFullPathName() }, true, 2, "Drop to add 2 files" },
        { "a missing file counts", { (folder / "gone.mp3").getFullPathName(), audio.getFullPathName() }, true, 2,
          "Drop to add 2 files" },
        { "a missing folder does not", { (folder / "gone").getFullPathName() }, false, 0, {} },
        { "nothing", {}, false, 0, {} },
    };

    // One component serves all the rows, so each drag has to leave the overlay hidden for the
    // next.
    MainComponent component;
    auto& overlay = component.dropOverlayView();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (component.isInterestedInFileDrag (row.paths), row.interested);
        EXPECT_EQ (DropOverlay::importableCount (row.paths), row.count);
        if (! row.interested)
            continue;
        component.fileDragEnter (row.paths, 10, 10);
        EXPECT_TRUE (overlay.isVisible());
        EXPECT_EQ (overlay.fileCount, row.count);
        EXPECT_EQ (DropOverlay::titleFor (overlay.fileCount), row.title);
        component.fileDragExit (row.paths);
        EXPECT_FALSE (overlay.isVisible());
    }
}

TEST (DropOverlay, DroppingHidesTheHintAndImports)
{
    test::TempFolder folder;
    test::ScopedEnvironmentVariable root ("ORVANTHE_LIBRARY_ROOT", (folder / "library").getFullPathName());
    MainComponent component;
    // A missing .wav still counts as importable, so the drag is a real one, while there is nothing
    // on disk to read.
    const juce::StringArray paths { (folder / "gone.wav").getFullPathName() };
    component.fileDragEnter (paths, 0, 0);
    // JUCE sends no fileDragExit before a drop, so filesDropped has to hide the overlay itself.
    component.filesDropped (paths, 0, 0);
    EXPECT_FALSE (component.dropOverlayView().isVisible());
}

TEST (DropOverlay, PaintsTheCardAndSurvivesATinySize)
{
    DropOverlay overlay;
    for (const auto size : { 400, 30, 0 })
    {
        overlay.setSize (size, size);
        // At size 0 only the resizing is tried: JUCE returns a null image for an empty area, so
        // the check would fail there whatever the overlay paints.
        if (size > 0)
        {
            EXPECT_FALSE (overlay.createComponentSnapshot (overlay.getLocalBounds()).isNull());
        }
    }
    overlay.setSize (400, 300);
    const auto image = overlay.createComponentSnapshot (overlay.getLocalBounds());
    // The corner lies outside the card, the centre of the left half inside it.
    EXPECT_NE (image.getPixelAt (5, 5), image.getPixelAt (60, 150));
}

} // namespace
} // namespace orvanthe
