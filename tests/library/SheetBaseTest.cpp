/*
 * Checks how a SheetBase shares its area among title, body and two buttons, and how Return and
 * Escape reach its actions, with a small sheet that records the body area it is given. Setting the
 * size runs the layout at once, so the rectangles can be read right after it. Keys take two
 * routes: straight into keyPressed, or from a real window through the focused editor that was
 * wired to the sheet. The remaining tests cover a captioned field, whose selection follows the
 * focus.
 */
#include "library/SheetBase.h"
#include "look/AppFonts.h"
#include "library/LabelledField.h"
#include "library/SheetKeys.h"
#include "tests/support/GuiTesting.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

// Supplies just a body and its height; the title, the buttons and the key handling come from
// SheetBase.
struct ProbeSheet : SheetBase
{
    ProbeSheet (const juce::String& primaryText = "Save")
        : SheetBase ("Probe", 300)
    {
        primaryButton.text = primaryText;
        addAndMakeVisible (field);
        SheetKeys::wire (field.editor, *this);
    }
    void layoutBody (juce::Rectangle<int> area) override
    {
        body = area;
        // The field takes at most 36 px. A shorter body gives it what is there, down to 0 when the
        // sheet has no room.
        field.setBounds (area.withHeight (std::min (area.getHeight(), 36)));
    }
    int bodyHeight() const override { return 40; }

    // The area last passed to layoutBody, kept for comparison with the table.
    juce::Rectangle<int> body;
    LabelledField field { "name" };
};

// Measures the text at run time because font widths differ between machines. A text of 20.3 px,
// for example, gives 21 + 16 = 37.
int textButtonWidth (const juce::String& text)
{
    return (int) std::ceil (AppFonts::font (10, AppFonts::Weight::Medium).getStringWidthFloat (text)) + 16;
}

// Gives posted focus and text messages 20 ms to be handled before the next check.
void pump()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

TEST (SheetBase, LaysOutTitleBodyAndButtonsByTable)
{
    const int pw = textButtonWidth ("Save");
    const int cw = textButtonWidth ("Cancel");
    struct Case
    {
        int w, h;
        juce::Rectangle<int> primary, cancel, body;
    };
    // The margin is 18 px, so at width 300 the buttons end at 282, with 8 px between them. At
    // height 200 they start at 200 - 18 - 22 = 160, and the body runs from 44 to 148, 12 px above
    // them. At 96 the body has shrunk to nothing. At 60 the 26 px reserved for the title exceed
    // the 24 between the margins, so the buttons collapse at 42. At 36 and below nothing is left,
    // and the rectangles stay empty at (18, 18) instead of going negative.
    const Case cases[] = {
        { 300, 200, { 282 - pw, 160, pw, 22 }, { 282 - pw - 8 - cw, 160, cw, 22 }, { 18, 44, 264, 104 } },
        { 300, 96, { 282 - pw, 56, pw, 22 }, { 282 - pw - 8 - cw, 56, cw, 22 }, { 18, 44, 264, 0 } },
        { 300, 60, { 282 - pw, 42, pw, 0 }, { 282 - pw - 8 - cw, 42, cw, 0 }, { 18, 42, 264, 0 } },
        { 36, 36, { 18, 18, 0, 0 }, { 18, 18, 0, 0 }, { 18, 18, 0, 0 } },
        { 20, 10, { 18, 18, 0, 0 }, { 18, 18, 0, 0 }, { 18, 18, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        ProbeSheet sheet;
        sheet.setSize (c.w, c.h);
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        EXPECT_EQ (sheet.primaryButton.getBounds(), c.primary);
        EXPECT_EQ (sheet.cancelButton.getBounds(), c.cancel);
        EXPECT_EQ (sheet.body, c.body);
        EXPECT_GE (sheet.field.editor.getHeight(), 0);
    }
}

TEST (SheetBase, APrimaryWiderThanTheSheetLeavesCancelNoRoom)
{
    ProbeSheet sheet ("A very long primary label that cannot fit in this sheet at all");
    sheet.setSize (120, 200);
    // The primary button gets its space first: 120 - 2 * 18 = 84 px, less than its label needs, so
    // nothing remains for Cancel.
    EXPECT_EQ (sheet.primaryButton.getBounds(), juce::Rectangle<int> (18, 160, 84, 22));
    EXPECT_EQ (sheet.cancelButton.getWidth(), 0);
    EXPECT_TRUE (sheet.primaryButton.toggled);
}

TEST (SheetBase, ReturnAndEscapeOnTheSheetRunTheActions)
{
    ProbeSheet sheet;
    int primary = 0, cancel = 0;
    // onPrimary is still empty here. Calling an empty std::function throws, so the sheet has to
    // check it first, and it reports the key as handled all the same.
    EXPECT_TRUE (sheet.keyPressed (juce::KeyPress (juce::KeyPress::returnKey))) << "consumed while empty";
    sheet.onPrimary = [&] { ++primary; };
    sheet.onCancel = [&] { ++cancel; };

    EXPECT_TRUE (sheet.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (sheet.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // With a modifier the sheet declines the key, so it can travel on to a parent, and the
    // counters stay at 1.
    EXPECT_FALSE (sheet.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (sheet.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (sheet.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (primary, 1);
    EXPECT_EQ (cancel, 1);

    // The buttons run the same callbacks as the keys, which takes both counts from 1 to 2.
    sheet.primaryButton.onClick();
    sheet.cancelButton.onClick();
    EXPECT_EQ (primary, 2);
    EXPECT_EQ (cancel, 2);
}

// Needs a window: the keys travel from the focused field up to the sheet, as the window system's do.
TEST (SheetBase, ReturnAndEscapeInAWiredFieldActOnceWithinTheKey)
{
    if (! test::ensureDisplay())
        GTEST_SKIP() << "no display";
    ProbeSheet sheet;
    sheet.setBounds (10, 10, 300, 200);
    sheet.addToDesktop (0);
    sheet.setVisible (true);
    // The editor must hold the focus, because the window hands a key to the focused component
    // first and then to its parents.
    sheet.field.editor.grabKeyboardFocus();
    int primary = 0, cancel = 0, answered = 0;
    // Assigned after wiring: the sheet looks the actions up when the key arrives.
    sheet.onPrimary = [&] { ++primary; };
    sheet.onCancel = [&] { ++cancel; };
    sheet.onAnswered = [&] { ++answered; };

    ASSERT_TRUE (sheet.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (primary, 1) << "before any message: a key typed next must find the sheet answered";
    EXPECT_EQ (answered, 1);
    // A second run of the action, posted as a message, would come out here; the count has to stay
    // at 1.
    pump();
    EXPECT_EQ (primary, 1);
    EXPECT_EQ (cancel, 0);

    ASSERT_TRUE (sheet.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    pump();
    EXPECT_EQ (primary, 1);
    EXPECT_EQ (cancel, 1);
    // Either answer is reported: one call for Return and one for Escape.
    EXPECT_EQ (answered, 2);
    EXPECT_TRUE (sheet.field.editor.isEmpty()) << "the keys left no trace in the field";
    sheet.removeFromDesktop();
}

TEST (LabelledField, CaptionAboveTheEditor)
{
    LabelledField field ("Title");
    field.setSize (200, 36);
    // Of 36 px the caption takes 14 and the editor the other 22. At 10 px not even the caption
    // fits, so the editor ends at 0 and not at -4.
    EXPECT_EQ (field.editor.getBounds(), juce::Rectangle<int> (0, 14, 200, 22));
    field.setSize (200, 10);
    EXPECT_EQ (field.editor.getHeight(), 0);
    EXPECT_EQ (field.editor.getLeftIndent(), 6);
    EXPECT_EQ (field.editor.getTopIndent(), 3);
}

// Needs a window: the focus moves between real editors.
TEST (LabelledField, AFieldThatLosesTheFocusDropsItsSelection)
{
    if (! test::ensureDisplay())
        GTEST_SKIP() << "no display";
    juce::Component sheet;
    LabelledField song ("Song"), soloist ("Soloist");
    sheet.addAndMakeVisible (song);
    sheet.addAndMakeVisible (soloist);
    sheet.setBounds (10, 10, 200, 80);
    song.setBounds (0, 0, 200, 36);
    soloist.setBounds (0, 40, 200, 36);
    song.editor.setText ("Giant Steps", false);
    soloist.editor.setText ("Coltrane", false);
    sheet.addToDesktop (0);
    sheet.setVisible (true);

    // The selection may settle in a posted message, so each grab is followed by a pump before the
    // selection is read.
    song.editor.grabKeyboardFocus();
    pump();
    EXPECT_EQ (song.editor.getHighlightedText(), "Giant Steps");
    soloist.editor.grabKeyboardFocus();
    pump();
    EXPECT_EQ (soloist.editor.getHighlightedText(), "Coltrane");
    EXPECT_TRUE (song.editor.getHighlightedRegion().isEmpty()) << "only the focused field shows a selection";

    song.editor.grabKeyboardFocus();
    pump();
    EXPECT_EQ (song.editor.getHighlightedText(), "Giant Steps") << "coming back selects the whole text again";
    EXPECT_TRUE (soloist.editor.getHighlightedRegion().isEmpty());
    sheet.removeFromDesktop();
}

} // namespace
} // namespace orvanthe
