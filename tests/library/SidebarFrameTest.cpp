/*
 * Builds a Sidebar, a LinkField and a RecordRow over a model and checks their geometry, texts and
 * states without opening a window. The usual path is to change the model, call refresh() and read
 * the component, which takes its state from the model at that point. Search text goes the other
 * way and reaches the model through the message loop, so that test pumps. The recording test uses
 * PlayerHarness instead of SheetModel because it supplies its own recorder source.
 */
#include "SheetModel.h"

#include "library/Sidebar.h"
#include "tests/player/PlayerHarness.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

#include <utility>

namespace orvanthe::test
{
namespace
{

TEST (SidebarFrame, BottomAreaWithAndWithoutTheRecordRow)
{
    SheetModel sheet;
    // The answer may also come after the sidebar is built, either way.
    for (const auto& [recording, answeredLater] : { std::pair { true, false }, { false, false }, { true, true }, { false, true } })
    {
        // For a late answer the constructor is told the opposite, so setRecordingAvailable has to
        // add a missing row or take an existing one away.
        Sidebar sidebar (*sheet.model, answeredLater ? ! recording : recording);
        sidebar.setSize (240, 600);
        if (answeredLater)
            sidebar.setRecordingAvailable (recording);
        ASSERT_EQ (sidebar.recordRow != nullptr, recording);
        if (recording)
        {
            EXPECT_EQ (sidebar.recordRow->getParentComponent(), &sidebar);
        }
        // Header 42, list from 44; 555 px below the header, the bottom area at its end.
        const int bottomTop = 44 + 555 - (recording ? 190 : 140);
        // With recording, bottomTop is 599 - 190 = 409, so the drop zone covers 419 to 477 and the
        // record row 487 to 527. Without it bottomTop is 459. The row and its 10 px gap make up
        // the 50 px by which the link field and the sort button move relative to bottomTop.
        EXPECT_EQ (sidebar.dropzone.getBounds(), juce::Rectangle<int> (11, bottomTop + 10, 218, 58));
        if (recording)
        {
            EXPECT_EQ (sidebar.recordRow->getBounds(), juce::Rectangle<int> (11, bottomTop + 78, 218, 40));
        }
        EXPECT_EQ (sidebar.linkField.getY(), bottomTop + (recording ? 128 : 78));
        EXPECT_EQ (sidebar.sortButton.getBounds(), juce::Rectangle<int> (11, bottomTop + (recording ? 166 : 116), 16, 16));
        EXPECT_EQ (sidebar.countLabel.getRight(), 229);
        // That is 555 - 190 - 1 = 364 px with the record row and 414 without; the last pixel stays
        // free above the bottom area.
        EXPECT_EQ (sidebar.viewport.getBounds(), juce::Rectangle<int> (1, 44, 238, 555 - (recording ? 190 : 140) - 1));

        const int listHeight = sidebar.viewport.getHeight();
        sheet.model->rejectedMessage = "Skipped 2 files.";
        sidebar.refresh();
        EXPECT_EQ (sidebar.viewport.getHeight(), listHeight - 33) << "the message line";
        // The model outlives this pass, so a message left in place would shorten the list in the
        // next case.
        sheet.model->rejectedMessage.reset();
        sidebar.refresh();
    }
}

TEST (SidebarFrame, CountsAndHints)
{
    EXPECT_EQ (Sidebar::countText (0), "0 files");
    EXPECT_EQ (Sidebar::countText (1), "1 file");
    EXPECT_EQ (Sidebar::countText (2), "2 files");
    // A hex escape swallows the hex digits that follow it. "zz" ends the escape, but a query
    // starting with a to f or a digit would need the literal split in two.
    EXPECT_EQ (Sidebar::emptyHint ("zz"), juce::String (juce::CharPointer_UTF8 ("Nothing matches\n\xe2\x80\x9czz\xe2\x80\x9d")));
    EXPECT_EQ (Sidebar::emptyHint ({}), "Drop audio here\nor press Ctrl+O");

    SheetModel sheet;
    sheet.addTrack ("One");
    Sidebar sidebar (*sheet.model, false);
    // The search is set on the model and not typed in the box, so refresh() has to pick it up from
    // there.
    sheet.model->searchText = "nothing like it";
    sidebar.refresh();
    EXPECT_EQ (sidebar.countLabel.text, "1 file") << "the count ignores the search";
    EXPECT_TRUE (sidebar.clearButton.isVisible());
}

TEST (SidebarFrame, SearchKeys)
{
    SheetModel sheet;
    Sidebar sidebar (*sheet.model, false);
    sidebar.setSize (240, 600);
    // true asks for a change notice, which reaches the model during the pump.
    sidebar.searchBox.setText ("bird", true);
    SheetModel::pump();
    EXPECT_EQ (sheet.model->searchText, "bird");

    ASSERT_TRUE (sidebar.searchBox.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    SheetModel::pump();
    EXPECT_EQ (sheet.model->searchText, "bird") << "Return keeps the text";

    ASSERT_TRUE (sidebar.searchBox.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    SheetModel::pump();
    EXPECT_EQ (sheet.model->searchText, "");
    EXPECT_FALSE (sidebar.searchBox.hasKeyboardFocus (true));
}

TEST (LinkFieldMenu, UpdateItemNeedsTheTool)
{
    // Without the tool both halves of the pair change: the text says what is missing and the flag
    // turns false.
    EXPECT_EQ (LinkField::updateItem (true), std::make_pair (juce::String (juce::CharPointer_UTF8 ("Update yt-dlp\xe2\x80\xa6")), true));
    EXPECT_EQ (LinkField::updateItem (false), std::make_pair (juce::String ("yt-dlp not found"), false));
}

TEST (LinkFieldMenu, PasteAndGoSubmitsTheClipboard)
{
    SheetModel sheet;
    LinkField field (*sheet.model);
    // This replaces the content of the machine's real clipboard. The text is refused as a link,
    // yet the box is still emptied.
    juce::SystemClipboard::copyTextToClipboard ("not a link");
    field.pasteAndGo();
    EXPECT_TRUE (field.editor.isEmpty()) << "submitting empties the box";
    // value_or turns a missing message into an empty text, so the check fails normally instead of
    // reading an empty optional.
    EXPECT_EQ (sheet.model->rejectedMessage.value_or (""), "That doesn't look like a link.");
}

TEST (LinkFieldState, BusyShowsTheCancelButton)
{
    SheetModel sheet;
    LinkField field (*sheet.model);
    field.setSize (220, 28);
    // A status text alone makes the field busy. No job runs here, so the test has to clear the
    // status by hand to get the editor back.
    sheet.model->linkStatus = "Contacting the site";
    field.refresh();
    EXPECT_FALSE (field.editor.isVisible());
    EXPECT_TRUE (field.cancelButton.isVisible());
    EXPECT_EQ (field.rail.drawn, -1.0);
    field.cancelButton.onClick();
    // The click raises an atomic flag for a running job to notice.
    EXPECT_TRUE (sheet.model->linkCancel.load());
    sheet.model->linkStatus = {};
    field.refresh();
    EXPECT_TRUE (field.editor.isVisible());
}

TEST (RecordRowText, TimeMeterAndPulse)
{
    // 125.4 s is 2 * 60 + 5 s, with the fraction dropped.
    EXPECT_EQ (RecordRow::timeText (125.4), juce::String (juce::CharPointer_UTF8 ("2:05  \xe2\x80\x94  Stop & Save")));
    // A level above 1 is held to the full width, and 0.5 * 101 = 50.5 comes out as 50.
    EXPECT_EQ (RecordRow::meterWidth (1.7f, 100), 100);
    EXPECT_EQ (RecordRow::meterWidth (0.0f, 100), 0);
    EXPECT_EQ (RecordRow::meterWidth (0.5f, 101), 50);
    EXPECT_EQ (RecordRow::pulse (false, 1234), 1.0f);
    // Steps of 37 ms take 55 samples from 0 to 1998 ms, and each must stay between 0.6 and 1.
    for (juce::uint32 ms = 0; ms < 2000; ms += 37)
    {
        EXPECT_GE (RecordRow::pulse (true, ms), 0.6f);
        EXPECT_LE (RecordRow::pulse (true, ms), 1.0f);
    }
}

TEST (RecordRowState, TimerFollowsARecordingStartedElsewhere)
{
    // Called before the harness builds anything that might look up a user folder.
    isolateUserFolders();
    PlayerHarness harness;
    auto& model = harness.makeModel (std::make_unique<SilentRecorderSource>());
    // Declared after the harness, so the row is destroyed before the model it refers to.
    RecordRow row (model);
    row.setSize (218, 40);
    row.refresh();
    EXPECT_FALSE (row.animating());

    // The recording starts on the model, not through the row, which notices it at the next
    // refresh(). An empty string means that no error came back.
    ASSERT_EQ (model.startSystemRecording(), "");
    row.refresh();
    EXPECT_TRUE (row.animating());
    // A fixed clock holds the brightness still; at another moment the pulse could be as low as 0.6
    // and the red would miss 0xc8.
    row.clock = [] { return 393u; }; // the top of the pulse
    const auto image = row.createComponentSnapshot (row.getLocalBounds());
    EXPECT_NEAR (image.getPixelAt (22, 20).getRed(), 0xc8, 1) << "the dot at full strength";
    // Before any sound: "Waiting for audio…" in the left part, no meter track at the far right.
    EXPECT_FALSE (model.recorder.hasAudio());
    EXPECT_EQ (image.getPixelAt (200, 27), image.getPixelAt (200, 37));

    model.cancelSystemRecording();
    row.refresh();
    EXPECT_FALSE (row.animating());
}

} // namespace
} // namespace orvanthe::test
