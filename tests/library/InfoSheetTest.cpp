/*
 * Checks the track info sheet by building it the way the application does: a prompt is set on the
 * model, the overlay creates the sheet, and the test edits its fields and calls its callbacks.
 * Results are read back from the stored track, not from the sheet. The last test paints single
 * swatches into images and compares pixels.
 */
#include "SheetModel.h"

#include "look/Theme.h"
#include "library/InfoSheet.h"
#include "library/PromptOverlay.h"
#include "tests/support/GuiTesting.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

using test::SheetModel;

struct InfoFixture
{
    InfoFixture()
    {
        id = s.addTrack ("Giant Steps");
        s.model->store->update (id,
            [] (Track& t)
            {
                t.soloist = "Coltrane";
                t.instrument = "Tenor Sax";
                t.year = 1960;
                t.colorLabel = 2;
            });
        s.model->promptEditInfo (s.track (id));
        overlay.setSize (800, 600);
        overlay.update();
        sheet = dynamic_cast<InfoSheet*> (overlay.sheet.get());
    }

    // The overlay is constructed from s.model, so s has to be declared before it. The sheet
    // pointer owns nothing; it is null when the overlay holds another kind of sheet, which is why
    // the tests assert it first.
    SheetModel s;
    juce::Uuid id;
    PromptOverlay overlay { *s.model, true };
    InfoSheet* sheet = nullptr;
};

TEST (InfoSheet, ShowsThePromptAndSavesTheYearByTable)
{
    // Outer spaces are dropped, and text that isn't a whole unsigned number clears the year: "59a"
    // turns the stored 1960 into no year instead of keeping 1960 or saving 59.
    const std::pair<const char*, std::optional<int>> cases[] = {
        { "1959", 1959 },
        { " 1959 ", 1959 },
        { "59a", std::nullopt },
        { "-1959", std::nullopt },
        { "1959.5", std::nullopt },
        { "", std::nullopt },
    };
    // Saving closes the prompt and changes the track, so each case needs a fresh fixture.
    for (const auto& [text, year] : cases)
    {
        InfoFixture f;
        ASSERT_NE (f.sheet, nullptr);
        EXPECT_EQ (f.sheet->songField.editor.getText(), "Giant Steps");
        EXPECT_EQ (f.sheet->yearField.editor.getText(), "1960");
        EXPECT_EQ (f.sheet->colour, 2);
        f.sheet->yearField.editor.setText (text, false);
        f.sheet->onPrimary();
        EXPECT_EQ (f.s.track (f.id).year, year) << text;
        EXPECT_FALSE (f.s.model->infoPrompt.has_value());
    }
}

TEST (InfoSheet, ABlankSongKeepsTheTitleAndUndoRestoresAllFive)
{
    InfoFixture f;
    ASSERT_NE (f.sheet, nullptr);
    f.sheet->songField.editor.setText ("   ", false);
    f.sheet->soloistField.editor.setText (" Someone ", false);
    f.sheet->instrumentField.editor.setText ("alto sax", false);
    f.sheet->yearField.editor.setText ("1961", false);
    // The swatch index is the colour label itself, so index 0 saves label 0.
    f.sheet->swatches[0]->onClick();
    EXPECT_TRUE (f.sheet->swatches[0]->selected);
    EXPECT_FALSE (f.sheet->swatches[2]->selected);
    f.sheet->onPrimary();

    auto saved = f.s.track (f.id);
    EXPECT_EQ (saved.title, "Giant Steps");
    EXPECT_EQ (saved.soloist, "Someone");
    EXPECT_EQ (saved.instrument, "Alto Sax");
    EXPECT_EQ (saved.year, 1961);
    EXPECT_EQ (saved.colorLabel, 0);

    // A single undo has to bring back all five fields, so the save must count as one step.
    f.s.model->undoLast();
    saved = f.s.track (f.id);
    EXPECT_EQ (saved.title, "Giant Steps");
    EXPECT_EQ (saved.soloist, "Coltrane");
    EXPECT_EQ (saved.instrument, "Tenor Sax");
    EXPECT_EQ (saved.year, 1960);
    EXPECT_EQ (saved.colorLabel, 2);
}

TEST (InfoSheet, CancelLeavesTheTrackAndSwatchesAreNamed)
{
    InfoFixture f;
    ASSERT_NE (f.sheet, nullptr);
    EXPECT_EQ (f.sheet->swatches[0]->getTooltip(), "No colour");
    EXPECT_EQ (f.sheet->swatches[3]->getTooltip(), "gold");
    EXPECT_EQ (f.sheet->bodyHeight(), 225);
    EXPECT_EQ (f.sheet->swatches[8]->getBounds().getX() - f.sheet->swatches[0]->getBounds().getX(), 8 * 24);

    f.sheet->songField.editor.setText ("Other", false);
    f.sheet->onCancel();
    EXPECT_FALSE (f.s.model->infoPrompt.has_value());
    EXPECT_EQ (f.s.track (f.id).title, "Giant Steps");
}

TEST (SwatchButton, PaintsTheLabelAndTheSelection)
{
    SwatchButton gold (3), none (0);
    for (auto* swatch : { &gold, &none })
        swatch->setSize (18, 18);
    gold.selected = true;
    EXPECT_EQ (test::snapshot (gold).getPixelAt (9, 9), juce::Colour (0xffe9b424));
    EXPECT_EQ (test::snapshot (gold).getPixelAt (0, 9), Theme::ink()) << "selected: a 2 px outline in ink";
    const auto crossed = test::snapshot (none);
    // Pixel (5, 5) lies on the line from top left to bottom right. Its plain surface colour shows
    // that the stroke through the centre runs the other way.
    EXPECT_EQ (crossed.getPixelAt (5, 5), Theme::surface());
    EXPECT_NE (crossed.getPixelAt (9, 9), Theme::surface()) << "the diagonal of no colour";

    // The hover shows inside the swatch's bounds: its outline darkens to the ink.
    EXPECT_EQ (crossed.getPixelAt (0, 9), Theme::line());
    none.hover = true;
    EXPECT_EQ (test::snapshot (none).getPixelAt (0, 9), Theme::ink());
}

} // namespace
} // namespace orvanthe
