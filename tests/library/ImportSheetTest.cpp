/*
 * Puts staged files into the model, lets PromptOverlay show them as an ImportSheet, and checks
 * what its primary and cancel actions leave in the library, the Media folder and the staged list.
 * Adding copies each source into Media and makes a track for it; a row leaves the staged list only
 * when its copy succeeds. Sources are small text files, since the copying under test does not
 * depend on their being real sound. The last test covers layout alone.
 */
#include "SheetModel.h"

#include "library/ImportSheet.h"
#include "library/PromptOverlay.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

using test::SheetModel;

// The duration is filled in by hand, because a text file has none to measure.
StagedImport stagedFile (const juce::File& source)
{
    StagedImport item;
    item.source = source;
    item.duration = 12.0;
    return item;
}

// Looks a track up by the name its copy got in Media, and gives null if there is none. The pointer
// leads into the store's track list, so use it only until that list changes.
const Track* trackWithFile (const SheetModel& s, const juce::String& fileName)
{
    for (const auto& track : s.model->store->document().tracks)
        if (track.fileName == fileName)
            return &track;
    return nullptr;
}

TEST (ImportSheet, AddCopiesUnderAFreeNameWithTheInstrumentCapitalised)
{
    SheetModel s;
    auto& model = *s.model;
    // take.wav and take-2.wav are taken before the import, so the next free name for another
    // take.wav is take-3.wav. Their contents differ, which lets the test tell whose bytes ended up
    // there.
    s.media().getChildFile ("take.wav").replaceWithText ("one");
    s.media().getChildFile ("take-2.wav").replaceWithText ("two");
    const auto source = s.temp / "take.wav";
    source.replaceWithText ("three");
    const auto other = s.temp / "solo.wav";
    other.replaceWithText ("four");

    model.stagedImports = std::vector<StagedImport> { stagedFile (source), stagedFile (other) };
    PromptOverlay overlay (model, true);
    overlay.setSize (900, 700);
    overlay.update();
    auto* sheet = dynamic_cast<ImportSheet*> (overlay.sheet.get());
    ASSERT_NE (sheet, nullptr);
    EXPECT_EQ (sheet->primaryButton.text, "Add");
    EXPECT_EQ (sheet->title, "Name these files");
    sheet->rows[0]->titleField.editor.setText ("Take", false);
    // Surrounding spaces are trimmed and each word gets a capital. The second row shows that a
    // hyphen and a slash start a new word just as a space does.
    sheet->rows[0]->instrumentField.editor.setText (" bass guitar ", false);
    sheet->rows[1]->instrumentField.editor.setText ("alto-sax/flute", false);
    sheet->onPrimary();

    EXPECT_FALSE (model.stagedImports.has_value());
    const auto* take = trackWithFile (s, "take-3.wav");
    ASSERT_NE (take, nullptr);
    EXPECT_EQ (take->title, "Take");
    EXPECT_EQ (take->instrument, "Bass Guitar");
    EXPECT_EQ (s.media().getChildFile ("take-3.wav").loadFileAsString(), "three");
    const auto* solo = trackWithFile (s, "solo.wav");
    ASSERT_NE (solo, nullptr);
    EXPECT_EQ (solo->title, "solo") << "an empty title takes the file's name";
    EXPECT_EQ (solo->instrument, "Alto-Sax/Flute");
    EXPECT_TRUE (source.existsAsFile()) << "the user's own file stays";
}

// A source that cannot be copied keeps its staged row (and a temporary excerpt its file), while
// the rest are added: nothing the user recorded or downloaded is lost to a failed copy.
TEST (ImportSheet, AFailedCopyStaysStagedAndKeepsItsTemporaryFile)
{
    SheetModel s;
    auto& model = *s.model;
    const auto excerpts = excerptsFolder();
    // Checked before anything is created or written, because an empty File has no folder to put
    // the excerpts in.
    ASSERT_NE (excerpts, juce::File());
    ASSERT_TRUE (excerpts.createDirectory());
    // The folder is the program's own and not the test's temporary one, so a fresh id in the names
    // keeps them from meeting files already there.
    const auto unique = juce::Uuid().toString();
    const auto copied = excerpts.getChildFile ("copied-" + unique + ".wav");
    const auto blocked = excerpts.getChildFile ("blocked-" + unique + ".wav");
    const auto vanished = s.temp / "vanished.wav";
    copied.replaceWithText ("a");
    blocked.replaceWithText ("b");
    vanished.replaceWithText ("c");

    model.stagedImports = std::vector<StagedImport> { stagedFile (copied), stagedFile (vanished) };
    // Deleted only after it was staged, so the row exists but its copy must fail, while the
    // excerpt next to it can still be added.
    ASSERT_TRUE (vanished.deleteFile());
    PromptOverlay overlay (model, true);
    overlay.setSize (900, 700);
    overlay.update();
    overlay.sheet->onPrimary();
    // This update makes the overlay show the remaining row, so the sheet is fetched only after it.
    overlay.update();

    EXPECT_NE (trackWithFile (s, copied.getFileName()), nullptr);
    EXPECT_FALSE (copied.existsAsFile()) << "a copied excerpt is cleaned up";
    ASSERT_TRUE (model.stagedImports.has_value());
    ASSERT_EQ (model.stagedImports->size(), 1u);
    auto* sheet = dynamic_cast<ImportSheet*> (overlay.sheet.get());
    ASSERT_NE (sheet, nullptr) << "the sheet shows what is left";
    ASSERT_EQ (sheet->rows.size(), 1u);
    EXPECT_EQ (sheet->rows[0]->item.source, vanished);
    // The user is also told of the failure, besides finding the row still there.
    EXPECT_TRUE (model.rejectedMessage.has_value());

    // A file in the Media folder's place makes every copy fail, as a full disk would.
    ASSERT_TRUE (s.media().deleteRecursively());
    // The folder has to be gone first, since a file can't take the name of an existing folder.
    ASSERT_TRUE (s.media().replaceWithText ("in the way"));
    model.stagedImports = std::vector<StagedImport> { stagedFile (blocked) };
    overlay.update();
    overlay.sheet->onPrimary();
    overlay.update();
    EXPECT_TRUE (blocked.existsAsFile()) << "a failed excerpt is never lost";
    ASSERT_TRUE (model.stagedImports.has_value());
    EXPECT_EQ (model.stagedImports->front().source, blocked);

    // Cancelling is the user's own decision to drop the excerpt, so here the temporary file goes,
    // unlike after a failed copy.
    overlay.sheet->onCancel();
    EXPECT_FALSE (blocked.existsAsFile()) << "cancel cleans up the temporary excerpts";
    EXPECT_FALSE (model.stagedImports.has_value());
}

TEST (ImportSheet, AVanishedCompanionVideoLeavesTheAudioOnly)
{
    SheetModel s;
    auto& model = *s.model;
    const auto source = s.temp / "clip.m4a";
    const auto video = s.temp / "clip.mp4";
    source.replaceWithText ("sound");
    video.replaceWithText ("picture");
    auto item = stagedFile (source);
    item.video = video;
    model.stagedImports = std::vector<StagedImport> { item };
    PromptOverlay overlay (model, true);
    overlay.setSize (900, 700);
    overlay.update();
    auto* sheet = dynamic_cast<ImportSheet*> (overlay.sheet.get());
    ASSERT_NE (sheet, nullptr);
    // With a companion video the line names the video and not the sound file, and says that both
    // parts are present.
    EXPECT_EQ (sheet->rows[0]->fileLine(), juce::String (juce::CharPointer_UTF8 ("clip.mp4  \xc2\xb7  audio + video")));

    // The video disappears while the sheet is open. The same row then describes the sound alone,
    // so its line follows the disk and is not fixed when the sheet is built.
    ASSERT_TRUE (video.deleteFile());
    EXPECT_EQ (sheet->rows[0]->fileLine(), "clip.m4a");
    sheet->onPrimary();
    const auto* track = trackWithFile (s, "clip.m4a");
    ASSERT_NE (track, nullptr);
    // The track must not name a video that was never copied; the sound is still imported.
    EXPECT_TRUE (track->videoFileName.isEmpty());
}

TEST (ImportSheet, SevenRowsScrollAndOneRowDoesNot)
{
    SheetModel s;
    auto& model = *s.model;
    for (const int count : { 1, 7 })
    {
        std::vector<StagedImport> items;
        // These files are never written, as the layout depends only on the number of rows.
        for (int i = 0; i < count; ++i)
            items.push_back (stagedFile (s.temp / ("f" + juce::String (i) + ".wav")));
        model.stagedImports = items;
        PromptOverlay overlay (model, true);
        overlay.setSize (900, 1000);
        overlay.update();
        auto* sheet = dynamic_cast<ImportSheet*> (overlay.sheet.get());
        ASSERT_NE (sheet, nullptr);
        SCOPED_TRACE (count);
        // A row is 74 high. One row is below the minimum of 120, so the body is padded to that;
        // seven rows need 7 * 74 = 518 and are cut off at 420, leaving 98 to scroll.
        EXPECT_EQ (sheet->bodyHeight(), count == 1 ? 120 : 420);
        EXPECT_EQ (sheet->viewport.getHeight(), count == 1 ? 120 : 420);
        // The 8 pixels lost with seven rows make room for the vertical scroll bar.
        EXPECT_EQ (sheet->content.getWidth(), count == 1 ? 558 : 550);
        EXPECT_EQ (sheet->content.getHeight(), count == 1 ? 120 : 518);
        // The seventh row starts at 74 * 6 = 444, below the visible 420, so it is reached only by
        // scrolling.
        EXPECT_EQ (
            sheet->rows.back()->getBounds(), juce::Rectangle<int> (0, 74 * (count - 1), sheet->content.getWidth(), 74));
        const auto& row = *sheet->rows.front();
        // Fields are placed from the right edge, with a margin of 18 and a gap of 8. At a width of
        // 550 the instrument field starts at 422 and the soloist field ends at 414, so both move
        // left when the scroll bar appears.
        EXPECT_EQ (row.instrumentField.getBounds(), juce::Rectangle<int> (row.getWidth() - 18 - 110, 28, 110, 36));
        EXPECT_EQ (row.soloistField.getRight(), row.getWidth() - 18 - 110 - 8);
        EXPECT_EQ (row.titleField.getX(), 18);
    }
}

} // namespace
} // namespace orvanthe
