/*
 * Drives the note list of a selected track without a real mouse: fixtures fill a model, build a
 * panel, a note row or a group header over it, and call the mouse and key handlers directly. The
 * handlers write to the model or its document, and the tests read the result there. The panel
 * shows a change only after refresh(), which the tests call themselves. Work that runs later, such
 * as search text reaching the model or a header's delayed toggle, needs the message loop, so those
 * tests pump it before they look.
 */
#include "SheetModel.h"

#include "library/NoteGroupHeaderRow.h"
#include "library/NoteRow.h"
#include "library/NotesPanel.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/GuiTesting.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

using test::makeNote;
using test::mouseEvent;
using test::SheetModel;

// Reports a drag that ends at p and began 20 px higher. The final true is what marks the mouse as
// moved since the press; with false the event would look like a click.
juce::MouseEvent draggedEvent (juce::Component& c, juce::Point<float> p)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, p.translated (0, -20), now, 1, true };
}

const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

/** A selected track with `count` notes named n0, n1, ... and a panel 260 x 300 over it. */
struct PanelFixture
{
    // The panel member is built before this body runs, over a model that has no track yet. The
    // closing refresh() is therefore what creates the rows, and it has to come after the selection
    // and the bounds.
    explicit PanelFixture (int count)
    {
        std::vector<Note> notes;
        for (int i = 0; i < count; ++i)
        {
            auto n = makeNote ("n" + juce::String (i), {});
            n.a = i;
            n.b = i + 1.0;
            notes.push_back (n);
        }
        trackId = sheet.addTrack ("Take", notes);
        sheet.model->selectedTrackID = trackId;
        panel.setBounds (0, 0, 260, 300);
        panel.refresh();
    }

    // Returns a reference into the live document, so edits made through the store show up in it at
    // once.
    const std::vector<Note>& notes() { return sheet.model->store->document().tracks[0].licks; }

    // The order of these members matters: the panel is constructed with the model inside sheet, so
    // sheet has to be built first and destroyed last.
    SheetModel sheet;
    juce::Uuid trackId;
    NotesPanel panel { *sheet.model };
};

// The mark sits on the row object itself, so a row that was rebuilt no longer has it. Renaming
// note 1 also replaces row 0: a change renews the whole list, and pointers to rows don't survive
// such a refresh.
TEST (NotesPanel, AnUnchangedRefreshKeepsTheRowObjects)
{
    PanelFixture f (3);
    ASSERT_EQ (f.panel.rows.size(), 3u);
    test::mark (*f.panel.rows[0]);
    f.panel.refresh();
    EXPECT_TRUE (test::isMarked (*f.panel.rows[0]));

    f.sheet.model->store->document().tracks[0].licks[1].name = "renamed";
    f.panel.refresh();
    EXPECT_FALSE (test::isMarked (*f.panel.rows[0]));
    EXPECT_EQ (f.panel.list.contentHeight, 3 * 38);
}

// Twenty rows of 38 px make 760 px, more than the 300 px panel, so the list scrolls and gives up 8
// px of width.
TEST (NotesPanel, TheActiveNoteIsCentredOnlyWhenItChanges)
{
    PanelFixture f (20);
    const auto viewportHeight = f.panel.viewport.getHeight();
    f.sheet.model->activeNoteId = f.notes()[15].id;
    f.panel.refresh();
    // Row 15 starts at 570 and its middle is at 589; taking off half the viewport centres it. With
    // a viewport of at most 300 px this stays below the scroll limit of 760 less its height, so no
    // clamping disturbs the sum.
    EXPECT_EQ (f.panel.viewport.getViewPositionY(), 15 * 38 + 19 - viewportHeight / 2);
    EXPECT_EQ (f.panel.list.getWidth(), f.panel.viewport.getWidth() - 8);

    // Scrolls away by hand and then forces a rebuild with an edit. The active note is still the
    // same, so the list must not jump back to it.
    f.panel.viewport.setViewPosition (0, 0);
    f.sheet.model->store->document().tracks[0].licks[0].name = "edited";
    f.panel.refresh();
    EXPECT_EQ (f.panel.viewport.getViewPositionY(), 0);
}

// Without a search the count is the plain total; with one it reads found / total. The clear button
// then appears, and the search field's width is 260 - 57 = 203.
TEST (NotesPanel, CountAndHints)
{
    PanelFixture f (3);
    EXPECT_EQ (f.panel.countText(), "3");
    EXPECT_EQ (f.panel.summaryText(), "3 notes across 1 track");
    f.sheet.model->noteSearchText = "  zzz ";
    f.panel.refresh();
    EXPECT_EQ (f.panel.countText(), "0 / 3");
    EXPECT_TRUE (f.panel.clearButton.isVisible());
    EXPECT_EQ (f.panel.searchField.getBounds().getWidth(), 260 - 57);

    PanelFixture one (1);
    EXPECT_EQ (one.panel.summaryText(), "1 note across 1 track");
    // One row of 38 px doesn't fill the viewport, so the list is stretched to its height. The
    // empty area then still belongs to the list, whose mouseUp clears the selection there. Nothing
    // scrolls, so the 8 px stay with the list.
    EXPECT_EQ (one.panel.list.getHeight(), one.panel.viewport.getHeight());
    EXPECT_EQ (one.panel.list.getWidth(), one.panel.viewport.getWidth());
}

TEST (NotesPanel, EscapeClearsTheSearchReturnKeepsIt)
{
    PanelFixture f (3);
    f.panel.searchField.setText ("n1", true);
    // The field reports its new text through the message loop; without this pump the model would
    // still hold the old search.
    SheetModel::pump (30);
    EXPECT_EQ (f.sheet.model->noteSearchText, "n1");
    f.panel.searchField.onReturnKey();
    EXPECT_EQ (f.panel.searchField.getText(), "n1");
    f.panel.searchField.onEscapeKey();
    SheetModel::pump (30);
    EXPECT_TRUE (f.sheet.model->noteSearchText.isEmpty());
    f.panel.refresh();
    EXPECT_EQ (f.panel.rows.size(), 3u);
}

// Three releases that must leave the selection alone come first: a right click, the end of a drag,
// and a click at y = 10, which is on row 0. They share one check, since any of them clearing it
// would leave the set empty. The point below the rows is at 2 * 38 + 5 = 81, five pixels under the
// last row.
TEST (NotesPanel, OnlyAPlainClickBelowTheRowsClearsTheSelection)
{
    PanelFixture f (2);
    auto& model = *f.sheet.model;
    model.noteSelection = { f.notes()[0].id };
    const juce::Point<float> below (20.0f, 2.0f * 38.0f + 5.0f);

    f.panel.list.mouseUp (mouseEvent (f.panel.list, below, rightButton));
    f.panel.list.mouseUp (draggedEvent (f.panel.list, below));
    f.panel.list.mouseUp (mouseEvent (f.panel.list, { 20.0f, 10.0f }));
    EXPECT_EQ (model.noteSelection.size(), 1u);

    f.panel.list.mouseUp (mouseEvent (f.panel.list, below));
    EXPECT_TRUE (model.noteSelection.empty());
}

// Shift selects the range between the anchor and the clicked note, in either direction, and leaves
// the anchor in place; without an anchor it selects just the clicked note and makes it the anchor.
// Ctrl toggles one note and moves the anchor to it, even when that note has just been deselected.
// Notes in a collapsed group are left out of a range, so 0 to 3 gives {0, 3} when 1 and 2 are
// folded away.
TEST (NoteRow, SelectionByTable)
{
    struct Case
    {
        const char* what;
        std::optional<int> anchor;
        bool collapsedGroup;
        int clicked;
        juce::ModifierKeys mods;
        std::set<int> expected;
        std::optional<int> expectedAnchor;
    };
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const Case cases[] = {
        { "shift, no anchor", std::nullopt, false, 2, shift, { 2 }, 2 },
        { "shift from anchor", 0, false, 3, shift, { 0, 1, 2, 3 }, 0 },
        { "shift upwards", 3, false, 1, shift, { 1, 2, 3 }, 3 },
        { "shift across a collapsed group", 0, true, 3, shift, { 0, 3 }, 0 },
        { "ctrl adds", 0, false, 2, ctrl, { 0, 2 }, 2 },
        { "ctrl removes the anchor", 0, false, 0, ctrl, {}, 0 },
    };

    for (const auto& c : cases)
    {
        PanelFixture f (4);
        auto& model = *f.sheet.model;
        std::vector<juce::Uuid> ids;
        for (const auto& n : f.notes())
            ids.push_back (n.id);
        // The panel isn't refreshed after this, so the row must work out the range from the
        // document and not from the rows on screen.
        if (c.collapsedGroup)
        {
            ItemGroup group;
            group.trackIDs = { ids[1], ids[2] };
            group.collapsed = true;
            model.store->document().tracks[0].noteGroups.push_back (group);
        }
        if (c.anchor)
        {
            model.noteAnchor = ids[(size_t) *c.anchor];
            model.noteSelection = { ids[(size_t) *c.anchor] };
        }

        NoteRow row (model, f.notes()[(size_t) c.clicked], false);
        row.setBounds (0, 0, 200, 38);
        row.mouseUp (mouseEvent (row, { 50.0f, 10.0f }, c.mods));

        // The table uses indexes because the ids are new for each fixture; they are translated
        // here before the comparison.
        std::set<juce::Uuid> expected;
        for (auto i : c.expected)
            expected.insert (ids[(size_t) i]);
        EXPECT_EQ (model.noteSelection, expected) << c.what;
        EXPECT_EQ (model.noteAnchor, c.expectedAnchor ? std::optional<juce::Uuid> (ids[(size_t) *c.expectedAnchor])
                                                       : std::nullopt)
            << c.what;
    }
}

// The button shows only for the active note, with both loop ends set, a range that differs from
// the note's own and a loop that is long enough. The limit lies between 0.04 and 0.05 s: 1.0 to
// 1.04 is refused, 1.0 to 1.05 accepted. The "same range" row depends on makeNote giving a note
// from 1 to 2.
TEST (NoteRow, UpdateRuleByTable)
{
    struct Case
    {
        const char* what;
        bool active;
        std::optional<double> a, b;
        bool expected;
    };
    const Case cases[] = {
        { "moved loop", true, 1.5, 3.0, true },
        { "not the active note", false, 1.5, 3.0, false },
        { "same range", true, 1.0, 2.0, false },
        { "too short", true, 1.0, 1.04, false },
        { "no loop end", true, 1.0, std::nullopt, false },
        { "just long enough", true, 1.0, 1.05, true },
    };
    for (const auto& c : cases)
    {
        SheetModel sheet;
        const auto note = makeNote ("n", {});
        sheet.addTrack ("T", { note });
        sheet.model->loopA = c.a;
        sheet.model->loopB = c.b;
        if (c.active)
            sheet.model->activeNoteId = note.id;
        NoteRow row (*sheet.model, note, false);
        row.setBounds (0, 0, 200, 38);
        row.refreshUpdateButton();
        EXPECT_EQ (row.updateButton.isVisible(), c.expected) << c.what;
    }
}

// Flattens a menu into strings so that order, separators and disabled entries can be compared in
// one go. The iterator isn't asked to descend, so a submenu such as "Add to Group" appears as its
// title alone.
juce::StringArray menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        // A separator or custom entry is recognised before its text is used, as it may have none
        // worth comparing.
        const auto& item = it.getItem();
        if (item.isSeparator)
            texts.add ("-");
        else if (item.customComponent != nullptr)
            texts.add ("swatches");
        else
            texts.add (item.text + (item.isEnabled ? "" : " (off)"));
    }
    return texts;
}

// The clicked note belongs to Riffs and to a selection of two, so the menu offers both removal
// from that group and a new group for 2 notes. The loop is only 0.01 s long, and the update entry
// is expected to be off.
TEST (NoteRow, MenuForASelectionInAGroup)
{
    PanelFixture f (3);
    auto& model = *f.sheet.model;
    const auto ids = std::vector<juce::Uuid> { f.notes()[0].id, f.notes()[1].id };
    ItemGroup riffs;
    riffs.name = "Riffs";
    riffs.trackIDs = { ids[0] };
    ItemGroup other;
    other.name = "Other";
    model.store->document().tracks[0].noteGroups = { riffs, other };
    model.noteSelection = { ids[0], ids[1] };
    model.loopA = 1.0;
    model.loopB = 1.01;

    NoteRow row (model, f.notes()[0], true);
    const juce::StringArray expected { "swatches", "-", "New Group from Selection (2)", "Add to Group",
                                       juce::String::fromUTF8 ("Remove from \xe2\x80\x9cRiffs\xe2\x80\x9d"), "-", "Loop",
                                       "Update Note to This Loop (off)", juce::String::fromUTF8 ("Edit Note\xe2\x80\xa6"),
                                       juce::String::fromUTF8 ("Edit Track Info\xe2\x80\xa6"),
                                       juce::String::fromUTF8 ("Save as New Track\xe2\x80\xa6"), "-", "Delete" };
    EXPECT_EQ (menuTexts (row.buildMenu()), expected);

    // With no track selected there is no group to add to, and saving as a new track is switched
    // off. Note 2 lies outside the selection of 0 and 1, and its entry carries no count;
    // contains() compares whole strings, so "(2)" would not match.
    model.selectedTrackID.reset();
    const auto noTrack = menuTexts (NoteRow (model, f.notes()[2], false).buildMenu());
    EXPECT_TRUE (noTrack.contains ("New Group from Selection"));
    EXPECT_FALSE (noTrack.contains ("Add to Group"));
    EXPECT_TRUE (noTrack.contains (juce::String::fromUTF8 ("Save as New Track\xe2\x80\xa6 (off)")));
}

// A click can't know whether a second one will follow, so the header waits before it toggles. The
// first half shows that the toggle is late but does come; the second shows that a double click
// cancels it and opens the rename prompt.
TEST (NoteGroupHeaderRow, ASingleClickCollapsesLaterADoubleClickRenames)
{
    PanelFixture f (2);
    auto& model = *f.sheet.model;
    ItemGroup group;
    group.name = "Riffs";
    group.trackIDs = { f.notes()[0].id };
    model.store->document().tracks[0].noteGroups = { group };

    {
        NoteGroupHeaderRow header (model, group);
        header.mouseUp (mouseEvent (header, { 30.0f, 10.0f }));
        SheetModel::pump (100);
        EXPECT_FALSE (f.sheet.track (f.trackId).noteGroups[0].collapsed);
        // The toggle waits out the double-click time; a loaded machine may run it late.
        EXPECT_TRUE (test::dispatchUntil ([&] { return f.sheet.track (f.trackId).noteGroups[0].collapsed; }, 10000));
    }

    // This header takes the group from the document, where it is now collapsed. If the pending
    // toggle still ran, it would open the group again, so a value that stays true proves the
    // cancellation.
    NoteGroupHeaderRow header (model, f.sheet.track (f.trackId).noteGroups[0]);
    header.mouseUp (mouseEvent (header, { 30.0f, 10.0f }));
    header.mouseDoubleClick (mouseEvent (header, { 30.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    // The wait has to be longer than the delay; a shorter one would pass even with the toggle
    // still pending.
    SheetModel::pump (NoteGroupHeaderRow::toggleDelayMs + 200);
    EXPECT_TRUE (f.sheet.track (f.trackId).noteGroups[0].collapsed);
    ASSERT_TRUE (model.noteGroupPrompt.has_value());
    EXPECT_EQ (model.noteGroupPrompt->name, "Riffs");
}

// The header is destroyed while its toggle is still pending. The group itself remains in the
// document, so a callback that outlived the row would show up as a collapsed group.
TEST (NoteGroupHeaderRow, TheDelayedToggleOutlivesNoRow)
{
    PanelFixture f (1);
    ItemGroup group;
    group.trackIDs = { f.notes()[0].id };
    f.sheet.model->store->document().tracks[0].noteGroups = { group };
    {
        NoteGroupHeaderRow header (*f.sheet.model, group);
        header.mouseUp (mouseEvent (header, { 30.0f, 10.0f }));
    }
    SheetModel::pump (NoteGroupHeaderRow::toggleDelayMs + 200);
    EXPECT_FALSE (f.sheet.track (f.trackId).noteGroups[0].collapsed);
}

} // namespace
} // namespace orvanthe
