/*
 * Drives the delete and naming prompts as a user would, without a window, and checks their texts
 * and their effect on the model. A request sets a pending value in the model,
 * PromptOverlay::update turns that value into a sheet, and the sheet's onPrimary or onCancel acts
 * on the model and clears the value. Because the overlay follows the model only when update is
 * called, the tests call it after each change and fetch the sheet afresh before using it.
 */
#include "SheetModel.h"

#include "library/ConfirmPrompt.h"
#include "library/NamePrompt.h"
#include "library/PromptOverlay.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

using test::SheetModel;

// Closes the body of every track deletion, and stands alone when there are no titles.
const juce::String sentence = "This removes the track and moves Orvanthe's audio copy to the Trash. "
                              "Files you originally dragged in are not touched.";

TEST (ConfirmPrompt, DeleteTextsForOneAndSeveralTracks)
{
    // Built from UTF-8 bytes, because a plain juce::String literal is expected to hold ASCII only.
    const auto ellipsis = juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    EXPECT_EQ (ConfirmPrompt::deleteTracksBody ({ "A" }), "A\n\n" + sentence);
    EXPECT_EQ (ConfirmPrompt::deleteTracksBody ({ "A", "B", "C" }), "A, B, C\n\n" + sentence);
    // At most three titles are named. Three appear in full, while five give the first three and an
    // ellipsis.
    EXPECT_EQ (ConfirmPrompt::deleteTracksBody ({ "A", "B", "C", "D", "E" }), "A, B, C" + ellipsis + "\n\n" + sentence);
    // With no titles the blank line goes as well, so the body does not start with an empty
    // paragraph.
    EXPECT_EQ (ConfirmPrompt::deleteTracksBody ({}), sentence);
    EXPECT_EQ (ConfirmPrompt::deleteNoteBody ("Riff 1"),
        juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x9cRiff 1\xe2\x80\x9d will be removed from this track.\n\n"
                                              "The audio is untouched, and Ctrl+Z brings the note back.")));
}

TEST (ConfirmPrompt, BodyHeightFollowsTheText)
{
    ConfirmPrompt prompt ("Delete this note?", "One\n\nTwo", "Delete", {}, {});
    EXPECT_EQ (prompt.primaryButton.text, "Delete");
    EXPECT_EQ (prompt.cancelButton.text, "Cancel");
    // The text is measured at a width of 324 and rounded up to whole pixels, with 4 more added, so
    // changing the body's width or font changes this height.
    EXPECT_EQ (prompt.bodyHeight(), (int) std::ceil (bodyTextHeight ("One\n\nTwo", 324.0f)) + 4);
}

TEST (ConfirmPrompt, DeletingTracksThroughTheOverlay)
{
    SheetModel s;
    auto& model = *s.model;
    std::vector<juce::Uuid> ids;
    for (const auto* title : { "A", "B", "C", "D", "E" })
        ids.push_back (s.addTrack (title));
    PromptOverlay overlay (model, true);
    overlay.setSize (800, 600);

    model.requestDelete ({ ids[0] });
    overlay.update();
    // The cast gives null both when no sheet is shown and when it is of another type, so the check
    // below covers both.
    auto* prompt = dynamic_cast<ConfirmPrompt*> (overlay.sheet.get());
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->title, "Delete from library and disk?");
    EXPECT_EQ (prompt->primaryButton.text, "Move Copy to Trash");
    EXPECT_EQ (prompt->body, "A\n\n" + sentence);
    // Cancelling clears the request but leaves the sheet in the overlay until the next update,
    // after which the old prompt pointer must not be used.
    prompt->onCancel();
    EXPECT_FALSE (model.pendingDelete.has_value());
    EXPECT_EQ (model.store->document().tracks.size(), 5u);
    overlay.update();
    EXPECT_EQ (overlay.sheet, nullptr);

    model.requestDelete ({ ids.begin(), ids.end() });
    overlay.update();
    prompt = dynamic_cast<ConfirmPrompt*> (overlay.sheet.get());
    ASSERT_NE (prompt, nullptr);
    EXPECT_TRUE (prompt->body.startsWith ("A, B, C"));
    prompt->onPrimary();
    EXPECT_TRUE (model.store->document().tracks.empty());
    ASSERT_FALSE (model.undoSteps.empty());
    // Five deletions make one undo step with the count in its label, so one undo is meant to cover
    // them all.
    EXPECT_EQ (model.undoSteps.back().label, "delete of 5 tracks");
    overlay.update();
    EXPECT_EQ (overlay.kind, PromptOverlay::Kind::None);
}

TEST (ConfirmPrompt, DeletingANoteThroughTheOverlay)
{
    SheetModel s;
    auto& model = *s.model;
    const auto note = test::makeNote ("Riff 1", {});
    const auto id = s.addTrack ("Track", { note });
    model.select (id, false);
    // The note is made the active one first, so that the check after the deletion can show that
    // the model does not keep the id of a note that is gone.
    model.activeNoteId = note.id;
    model.requestDeleteNote (note);
    PromptOverlay overlay (model, true);
    overlay.update();
    auto* prompt = dynamic_cast<ConfirmPrompt*> (overlay.sheet.get());
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->title, "Delete this note?");
    EXPECT_EQ (prompt->body, ConfirmPrompt::deleteNoteBody ("Riff 1"));
    prompt->onPrimary();
    EXPECT_FALSE (model.pendingNoteDelete.has_value());
    EXPECT_FALSE (model.activeNoteId.has_value());
    EXPECT_TRUE (s.track (id).licks.empty());
}

TEST (NamePrompt, GroupNamesCommittedAndCancelled)
{
    SheetModel s;
    auto& model = *s.model;
    const auto a = s.addTrack ("A");
    const auto b = s.addTrack ("B");
    model.sidebarSelection = { a, b };
    PromptOverlay overlay (model, true);
    overlay.setSize (800, 600);

    // The prompt offers a name by itself: with no groups yet, the field starts as "Group 1".
    model.promptNewGroup ({ a, b });
    overlay.update();
    auto* prompt = dynamic_cast<NamePrompt*> (overlay.sheet.get());
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->title, "New Group");
    EXPECT_EQ (prompt->width, 320);
    EXPECT_EQ (prompt->nameField.editor.getText(), "Group 1");
    // False keeps the editor from sending a change message; onPrimary still picks up the new text
    // from the field.
    prompt->nameField.editor.setText ("Horns", false);
    prompt->onPrimary();
    ASSERT_EQ (model.store->document().groups.size(), 1u);
    // A copy, not a reference, so it stays usable for the rename request whatever happens to the
    // store's list.
    const auto group = model.store->document().groups.front();
    EXPECT_EQ (group.name, "Horns");
    EXPECT_EQ (group.trackIDs, (std::vector<juce::Uuid> { a, b }));
    overlay.update();

    model.promptRenameGroup (group);
    overlay.update();
    prompt = dynamic_cast<NamePrompt*> (overlay.sheet.get());
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->title, "Rename Group");
    prompt->nameField.editor.setText ("Reeds", false);
    // The new text is in the field but was not committed, so the group must still be called Horns
    // afterwards.
    prompt->onCancel();
    EXPECT_FALSE (model.groupPrompt.has_value());
    EXPECT_EQ (model.store->document().groups.front().name, "Horns");
}

TEST (NamePrompt, NoteGroupNamesCommittedAndCancelled)
{
    SheetModel s;
    auto& model = *s.model;
    const auto riff = test::makeNote ("Riff", {});
    const auto id = s.addTrack ("Track", { riff });
    model.select (id, false);
    model.noteSelection = { riff.id };
    PromptOverlay overlay (model, true);
    overlay.setSize (800, 600);

    // The prompt is set directly in the model. Its empty first field makes the overlay show the
    // title for a new group, not for a rename.
    model.noteGroupPrompt = GroupPrompt { std::nullopt, "" };
    overlay.update();
    auto* prompt = dynamic_cast<NamePrompt*> (overlay.sheet.get());
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->title, "New Note Group");
    prompt->onCancel();
    EXPECT_FALSE (model.noteGroupPrompt.has_value());
    EXPECT_TRUE (s.track (id).noteGroups.empty());

    model.noteGroupPrompt = GroupPrompt { std::nullopt, "" };
    overlay.update();
    prompt = dynamic_cast<NamePrompt*> (overlay.sheet.get());
    ASSERT_NE (prompt, nullptr);
    // Spaces around the name are trimmed before the group is stored, so " Licks " becomes "Licks".
    prompt->nameField.editor.setText (" Licks ", false);
    prompt->onPrimary();
    EXPECT_FALSE (model.noteGroupPrompt.has_value());
    ASSERT_EQ (s.track (id).noteGroups.size(), 1u);
    EXPECT_EQ (s.track (id).noteGroups.front().name, "Licks");
}

} // namespace
} // namespace orvanthe
