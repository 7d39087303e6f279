/*
 * Tests how the note sheet suggests tags and inserts a chosen one. Two tables cover the text rules
 * without any component; the other tests open the sheet through the overlay and look at its chips,
 * its closing and its focus. Typed text reaches the chips through the message loop, so the tests
 * pump it before looking at rebuilt chips.
 */
#include "SheetModel.h"

#include "library/NotePromptSheet.h"
#include "library/PromptOverlay.h"
#include "tests/support/GuiTesting.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

using test::SheetModel;

TEST (NotePromptSheet, SuggestionsByTable)
{
    // Only the text after the last comma is matched, anywhere in a tag and ignoring case, outer
    // spaces and a leading #: "  #AL " finds "ballad". Tags already entered are left out, and so
    // is one typed in full, which is why "#BLUES" yields nothing.
    const std::vector<juce::String> library { "ballad", "blues", "ii-v" };
    const std::pair<const char*, std::vector<juce::String>> cases[] = {
        { "ii-V, bl", { "blues" } },
        { "bl", { "blues" } },
        { "", { "ballad", "blues", "ii-v" } },
        { "#BLUES", {} },
        { "blues, ", { "ballad", "ii-v" } },
        { "b", { "ballad", "blues" } },
        { "  #AL ", { "ballad" } },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (NotePromptSheet::suggestionsFor (library, text), expected) << text;
}

TEST (NotePromptSheet, AChosenTagReplacesTheFragmentByTable)
{
    // The chosen tag replaces what follows the last comma and adds ", " for the next one. Earlier
    // text stays as typed: "a,b,c" with "swing" becomes "a,b, swing, ".
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "ii-V, bl", "blues", "ii-V, blues, " },
        { "bl", "blues", "blues, " },
        { "", "blues", "blues, " },
        { "ii-V,   ", "blues", "ii-V, blues, " },
        { "a,b,c", "swing", "a,b, swing, " },
    };
    for (const auto& [text, tag, expected] : cases)
        EXPECT_EQ (NotePromptSheet::textWithTag (text, tag), juce::String (expected)) << text;
}

struct NoteFixture
{
    explicit NoteFixture (const juce::StringArray& libraryTags)
    {
        // The tags go onto a note of an existing track, which is where the sheet's suggestions
        // come from.
        s.addTrack ("Blues Walk", { test::makeNote ("Riff", libraryTags) });
        s.model->notePrompt = PlayerModel::NotePrompt { std::nullopt, "New riff", "" };
        overlay.setSize (800, 600);
        overlay.update();
        sheet = dynamic_cast<NotePromptSheet*> (overlay.sheet.get());
    }

    // Chips that don't fit stay in the list but are hidden, so they are filtered out here.
    std::vector<juce::String> visibleChips() const
    {
        std::vector<juce::String> tags;
        for (const auto& chip : sheet->suggestions)
            if (chip->isVisible())
                tags.push_back (chip->tag);
        return tags;
    }

    SheetModel s;
    PromptOverlay overlay { *s.model, true };
    NotePromptSheet* sheet = nullptr;
};

TEST (NotePromptSheet, ChipsBeyondTheSecondRowAreHidden)
{
    juce::StringArray tags;
    // Starting at 10 keeps all numbers at two digits, so alphabetical and numerical order agree.
    for (int i = 0; i < 20; ++i)
        tags.add ("tag-number-" + juce::String (i + 10));
    NoteFixture f (tags);
    ASSERT_NE (f.sheet, nullptr);
    EXPECT_EQ (f.sheet->title, "Add Note");
    EXPECT_EQ (f.sheet->suggestions.size(), 20u);
    const auto shown = f.visibleChips();
    ASSERT_GT (shown.size(), 2u);
    EXPECT_LT (shown.size(), 20u);
    EXPECT_EQ (shown.front(), "tag-number-10");

    // A change in y marks a new row, whose first chip must start at the left margin.
    int rows = 0, lastY = -1;
    for (const auto& chip : f.sheet->suggestions)
        if (chip->isVisible() && chip->getY() != lastY)
        {
            ++rows;
            lastY = chip->getY();
            EXPECT_EQ (chip->getX(), 18);
        }
    EXPECT_EQ (rows, 2);

    // Passing true announces the change as typing would; the chips follow once the message loop
    // has run.
    f.sheet->tagsField.editor.setText ("number-2", true);
    SheetModel::pump();
    EXPECT_EQ (f.sheet->suggestions.size(), 10u) << "tag-number-20 to tag-number-29";
    EXPECT_EQ (f.visibleChips().front(), "tag-number-20");
}

TEST (NotePromptSheet, SaveAndCancelGoThroughThePrompt)
{
    NoteFixture f ({ "blues" });
    ASSERT_NE (f.sheet, nullptr);
    f.sheet->nameField.editor.setText ("   ", false);
    f.sheet->onPrimary();
    EXPECT_FALSE (f.s.model->notePrompt.has_value()) << "a blank name closes the sheet";

    f.s.model->notePrompt = PlayerModel::NotePrompt { std::nullopt, "x", "" };
    f.overlay.update();
    ASSERT_NE (f.overlay.sheet, nullptr);
    // Goes through the overlay, because f.sheet was taken from the first sheet.
    f.overlay.sheet->onCancel();
    EXPECT_FALSE (f.s.model->notePrompt.has_value());
}

// Needs a window: the chip's click must leave the keyboard focus in the tags field.
TEST (NotePromptSheet, AChipClickKeepsTheFocusInTheTagsField)
{
    if (! test::ensureDisplay())
        GTEST_SKIP() << "no display";
    NoteFixture f ({ "ballad", "blues", "ii-v" });
    ASSERT_NE (f.sheet, nullptr);
    // Keyboard focus requires a native window, so the overlay becomes one until the end of the
    // test.
    f.overlay.addToDesktop (0);
    f.overlay.setVisible (true);
    auto& tags = f.sheet->tagsField.editor;
    tags.setText ("ii-V, bl", true);
    tags.grabKeyboardFocus();
    SheetModel::pump (100);
    ASSERT_EQ (f.visibleChips(), std::vector<juce::String> { "blues" });
    ASSERT_TRUE (tags.hasKeyboardFocus (false));

    // A real click through the window, so the component's own focus handling takes part.
    auto& chip = *f.sheet->suggestions.front();
    EXPECT_FALSE (chip.getMouseClickGrabsKeyboardFocus());
    auto* peer = f.overlay.getPeer();
    ASSERT_NE (peer, nullptr);
    // The window belongs to the overlay, so the chip's centre has to be converted to overlay
    // coordinates.
    const auto at = f.overlay.getLocalPoint (&chip, chip.getLocalBounds().getCentre()).toFloat();
    const auto now = juce::Time::getMillisecondCounter();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier,
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
    // No button held means release; the same position 50 ms later completes the click.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now + 50);
    EXPECT_EQ (tags.getText(), "ii-V, blues, ");
    EXPECT_TRUE (tags.hasKeyboardFocus (false));
    // The caret belongs at the end with nothing selected, so that further typing adds a tag and
    // doesn't overwrite the text.
    EXPECT_EQ (tags.getCaretPosition(), tags.getTotalNumChars());
    EXPECT_TRUE (tags.getHighlightedRegion().isEmpty());

    // The pump rebuilds the chips, so the chip reference must not be used after it.
    SheetModel::pump (100);
    EXPECT_EQ (f.visibleChips(), (std::vector<juce::String> { "ballad" })) << "rebuilt without the tag just added";
    f.overlay.removeFromDesktop();
}

} // namespace
} // namespace orvanthe
