/*
 * Puts prompts straight on a real PlayerModel, calls update() and reads the kind and sheet the
 * overlay then holds. Cancelling a sheet clears its prompt in the model, and the next update()
 * moves the overlay on to the prompt of lower rank or hides it. A sheet that should survive an
 * update is marked beforehand, since a rebuilt one comes back without the mark. The last test
 * needs a display for focus and pixels; the others run without a window.
 */
#include "SheetModel.h"

#include "look/Theme.h"
#include "library/ImportSheet.h"
#include "library/InfoSheet.h"
#include "library/NamePrompt.h"
#include "library/PromptOverlay.h"
#include "model/Identifiers.h"
#include "tests/support/GuiTesting.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

using test::SheetModel;

// The path need not exist, as no test here reads the file. The id stays as StagedImport makes it,
// and the overlay's key is built from such ids.
StagedImport staged (const juce::String& title)
{
    StagedImport item;
    item.source = juce::File ("/nowhere/" + title + ".wav");
    item.title = title;
    item.duration = 61.0;
    return item;
}

TEST (PromptOverlay, TheHigherPromptShowsFirstThenTheLower)
{
    SheetModel s;
    auto& model = *s.model;
    PromptOverlay overlay (model, true);
    overlay.setSize (800, 600);
    // The group prompt is set before the info prompt, yet the info sheet shows first, so a
    // first-come rule would fail here.
    model.groupPrompt = GroupPrompt { std::nullopt, "Group 1" };
    PlayerModel::InfoPrompt info;
    info.trackId = s.addTrack ("Blue Train");
    info.title = "Blue Train";
    model.infoPrompt = info;

    overlay.update();
    EXPECT_EQ (overlay.kind, PromptOverlay::Kind::EditInfo);
    ASSERT_NE (dynamic_cast<InfoSheet*> (overlay.sheet.get()), nullptr);
    EXPECT_TRUE (overlay.isVisible());

    overlay.sheet->onCancel();
    overlay.update();
    EXPECT_EQ (overlay.kind, PromptOverlay::Kind::GroupName);
    auto* names = dynamic_cast<NamePrompt*> (overlay.sheet.get());
    ASSERT_NE (names, nullptr);
    // A prompt without an id (std::nullopt) asks for the name of a new group, hence this title;
    // the prompt's text prefills the field.
    EXPECT_EQ (names->title, "New Group");
    EXPECT_EQ (names->nameField.editor.getText(), "Group 1");

    // names points into overlay.sheet, so it must not be used after the next update(), which drops
    // that sheet.
    names->onCancel();
    overlay.update();
    EXPECT_EQ (overlay.kind, PromptOverlay::Kind::None);
    EXPECT_EQ (overlay.sheet, nullptr);
    EXPECT_FALSE (overlay.isVisible());
}

TEST (PromptOverlay, UnrelatedChangesKeepTheSheetAndItsText)
{
    SheetModel s;
    auto& model = *s.model;
    PromptOverlay overlay (model, true);
    overlay.setSize (800, 600);
    model.groupPrompt = GroupPrompt { std::nullopt, "Group 1" };
    overlay.update();
    auto* shown = dynamic_cast<NamePrompt*> (overlay.sheet.get());
    ASSERT_NE (shown, nullptr);
    shown->nameField.editor.setText ("Horns", true);
    test::mark (*shown);

    // None of these changes touches a prompt. The broadcast and the pump let the model's listeners
    // run before update() is called directly as well.
    model.searchText = "anything";
    model.setPlayhead (3.0);
    model.sendChangeMessage();
    SheetModel::pump();
    overlay.update();
    // This has to be an ASSERT: if the sheet had been replaced, shown would dangle on the next
    // line. The mark also catches a new sheet that happens to land at the old address.
    ASSERT_TRUE (test::isMarked (*overlay.sheet));
    EXPECT_EQ (shown->nameField.editor.getText(), "Horns");
}

TEST (PromptOverlay, NewStagedIdsRebuildTheImportSheet)
{
    SheetModel s;
    auto& model = *s.model;
    PromptOverlay overlay (model, true);
    overlay.setSize (800, 600);
    const auto first = staged ("first");
    model.stagedImports = std::vector<StagedImport> { first };
    // An info prompt waits too, and the import sheet still comes first: staged imports rank above
    // it, as it ranks above the group name.
    model.infoPrompt = PlayerModel::InfoPrompt {};
    overlay.update();
    EXPECT_EQ (overlay.kind, PromptOverlay::Kind::NameImports);
    // With one import the key is its id and a semicolon. A second import changes the key, and so
    // the later update() rebuilds the sheet.
    EXPECT_EQ (overlay.stagedKey, idToString (first.id) + ";");
    auto* sheet = dynamic_cast<ImportSheet*> (overlay.sheet.get());
    ASSERT_NE (sheet, nullptr);
    sheet->rows[0]->titleField.editor.setText ("typed", true);
    test::mark (*sheet);

    overlay.update();
    ASSERT_TRUE (test::isMarked (*overlay.sheet)) << "the same staged ids keep the sheet";

    const auto second = staged ("second");
    model.stagedImports = std::vector<StagedImport> { first, second };
    overlay.update();
    // The old sheet is gone, so the pointer is fetched again. The typed title went with it, and
    // row 0 starts from the item's title once more.
    sheet = dynamic_cast<ImportSheet*> (overlay.sheet.get());
    ASSERT_NE (sheet, nullptr);
    ASSERT_EQ (sheet->rows.size(), 2u);
    EXPECT_EQ (sheet->rows[0]->titleField.editor.getText(), "first") << "fresh rows";
    EXPECT_EQ (sheet->rows[1]->item.id, second.id);
}

TEST (PromptOverlay, CentresTheSheetAndShrinksItInAShortWindow)
{
    SheetModel s;
    auto& model = *s.model;
    PromptOverlay overlay (model, true);
    model.infoPrompt = PlayerModel::InfoPrompt {};
    overlay.setSize (801, 600);
    overlay.update();
    ASSERT_NE (overlay.sheet, nullptr);
    // (801 - 360) / 2 is 220.5 and (600 - 321) / 2 is 139.5; both drop to the lower whole pixel.
    // The height is the 225 px body plus the 96 px frame, 44 above the body and 52 below it.
    EXPECT_EQ (overlay.sheet->getBounds(), juce::Rectangle<int> (220, 139, 360, 225 + 96));

    overlay.setSize (300, 200);
    // The height is held to 200 - 40 = 160, which leaves 20 px above and below. The width is not
    // reduced: (300 - 360) / 2 = -30, so the sheet hangs over each side by 30 px. Resizing alone
    // lays it out, without an update().
    EXPECT_EQ (overlay.sheet->getBounds(), juce::Rectangle<int> (-30, 20, 360, 160));
    EXPECT_EQ (overlay.sheet->primaryButton.getBottom(), 160 - 18) << "the buttons stay at the bottom";
}

TEST (PromptOverlay, LinkToolKindWaitsForItsSheet)
{
    SheetModel s;
    auto& model = *s.model;
    PromptOverlay overlay (model, true);
    model.linkToolPrompt = PlayerModel::LinkToolPrompt {};
    // chooseKind is static and needs just the model, so the ranking is checked without building a
    // sheet. The note group prompt then wins although the link tool prompt is still set.
    EXPECT_EQ (PromptOverlay::chooseKind (model).first, PromptOverlay::Kind::LinkTool);
    model.noteGroupPrompt = GroupPrompt {};
    EXPECT_EQ (PromptOverlay::chooseKind (model).first, PromptOverlay::Kind::NoteGroupName);
}

// The overlay over a panel, on a real window: the panel is dimmed, the sheet sits on top with
// the keyboard focus, and a click on the dimmed area changes nothing.
TEST (PromptOverlay, DimsTheWindowUnderTheSheet)
{
    if (! test::ensureDisplay())
        GTEST_SKIP() << "no display";
    // This flag is shared by the whole program, so it is fixed before colours are compared.
    Theme::darkMode = false;
    SheetModel s;
    auto& model = *s.model;

    struct Panel : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
    };
    juce::Component root;
    Panel panel;
    root.setSize (800, 500);
    PromptOverlay overlay (model, true);
    root.addAndMakeVisible (panel);
    // Added hidden, because update() makes the overlay visible once a prompt is set.
    root.addChildComponent (overlay);
    panel.setBounds (root.getLocalBounds());
    overlay.setBounds (root.getLocalBounds());
    root.addToDesktop (0);
    root.setVisible (true);

    model.groupPrompt = GroupPrompt { juce::Uuid(), "Horns" };
    overlay.update();
    SheetModel::pump (100);
    ASSERT_NE (overlay.sheet, nullptr);
    EXPECT_TRUE (overlay.sheet->hasKeyboardFocus (true));

    // (5, 5) lies outside the centred sheet. The prompt stays in the model, so the following
    // update() must keep a sheet.
    overlay.mouseDown (test::mouseEvent (overlay, { 5.0f, 5.0f }));
    overlay.update();
    EXPECT_NE (overlay.sheet, nullptr);

    const auto image = root.createComponentSnapshot (root.getLocalBounds());
    const auto dim = image.getPixelAt (5, 5);
    // The grey 0x17 covers white at 0x40 of 0xff, about a quarter: 255 * 191 / 255 + 23 * 64 / 255
    // is about 197. The tolerance of 2 absorbs rounding in the blend.
    const auto expected = juce::Colours::white.overlaidWith (juce::Colour (0x40171717u));
    EXPECT_NEAR (dim.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (dim.getBlue(), expected.getBlue(), 2);
    EXPECT_EQ (image.getPixelAt (250, 195), Theme::surface()) << "the sheet lies above the dimming";
    root.removeFromDesktop();
}

} // namespace
} // namespace orvanthe
