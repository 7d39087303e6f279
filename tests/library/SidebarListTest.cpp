#include "SheetModel.h"

#include "look/Theme.h"
#include "library/GroupHeaderRow.h"
#include "library/SidebarList.h"
#include "library/SidebarRow.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/GuiTesting.h"

#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

/** A library of five tracks: A and B in group G1, C in group G2, D and E in no group. */
struct ListFixture : ::testing::Test
{
    ListFixture()
    {
        for (const auto* title : { "A", "B", "C", "D", "E" })
            ids.push_back (sheet.addTrack (title));
        g1.name = "One";
        g1.trackIDs = { ids[0], ids[1] };
        g2.name = "Two";
        g2.trackIDs = { ids[2] };
        store().document().groups = { g1, g2 };
        parent.setSize (240, 400);
        parent.addAndMakeVisible (list);
        list.setSize (240, 400);
        list.rebuild();
    }

    LibraryStore& store() { return *sheet.model->store; }

    std::vector<juce::String> order() const
    {
        std::vector<juce::String> titles;
        for (const auto& t : sheet.model->store->document().tracks)
            titles.push_back (t.title);
        return titles;
    }

    std::vector<juce::Uuid> members (const juce::Uuid& group) const
    {
        for (const auto& g : sheet.model->store->document().groups)
            if (g.id == group)
                return g.trackIDs;
        return {};
    }

    /** Drops after computing the slots the list would measure. */
    void drop (SidebarDragItem item, int insertion)
    {
        const auto travelling = SidebarDrop::travellingIds (list.items, item);
        const auto moved =
            item.kind == SidebarDragItem::Kind::Track ? sheet.model->actionTargets (item.id) : std::set<juce::Uuid> {};
        SidebarDrop::applyDrop (store(), list.items, travelling, item, insertion, moved);
    }

    SheetModel sheet;
    std::vector<juce::Uuid> ids;
    ItemGroup g1, g2;
    juce::Component parent;
    SidebarList list { *sheet.model };
};

TEST_F (ListFixture, RowsFollowGroupsAndKeepTheirComponentsWhileEqual)
{
    // G1, A, B, G2, C, D, E
    ASSERT_EQ (list.rows.size(), 7u);
    EXPECT_NE (dynamic_cast<GroupHeaderRow*> (list.rows[0].get()), nullptr);
    EXPECT_EQ (list.contentHeight, 2 * 24 + 5 * 36);
    EXPECT_EQ (list.rowTop[ids[2]], 24 + 72 + 24);

    test::mark (*list.rows[1]);
    store().document().tracks[0].lastPosition = 12.0; // not drawn
    list.rebuild();
    EXPECT_TRUE (test::isMarked (*list.rows[1]));

    for (auto& t : store().document().tracks)
        t.duration = std::numeric_limits<double>::quiet_NaN();
    list.rebuild();
    test::mark (*list.rows[1]);
    list.rebuild();
    EXPECT_TRUE (test::isMarked (*list.rows[1])) << "unreadable durations count as equal";

    store().document().tracks[0].title = "A2";
    list.rebuild();
    EXPECT_FALSE (test::isMarked (*list.rows[1]));
    test::mark (*list.rows[1]);
    store().document().tracks[0].licks.push_back (makeNote ("n", {}));
    list.rebuild();
    EXPECT_FALSE (test::isMarked (*list.rows[1]));
}

TEST_F (ListFixture, HeaderTooltipsCountTracks)
{
    EXPECT_EQ (GroupHeaderRow::tooltipFor (1), juce::String (juce::CharPointer_UTF8 ("1 track \xc2\xb7 double-click to rename")));
    EXPECT_EQ (GroupHeaderRow::tooltipFor (0), juce::String (juce::CharPointer_UTF8 ("0 tracks \xc2\xb7 double-click to rename")));
    EXPECT_EQ (dynamic_cast<GroupHeaderRow*> (list.rows[3].get())->getTooltip(), GroupHeaderRow::tooltipFor (1));
}

TEST_F (ListFixture, EmptyLibraryFillsItsParent)
{
    store().document().tracks.clear();
    store().document().groups.clear();
    list.rebuild();
    EXPECT_TRUE (list.rows.empty());
    EXPECT_EQ (list.contentHeight, 0);
    EXPECT_EQ (list.getHeight(), parent.getHeight());
}

TEST_F (ListFixture, AFirstBuildMakesTheRowsBelowTheScreenAfterThePaint)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        GTEST_SKIP() << "no display to measure a screen by";
    for (int i = 0; i < 200; ++i)
        sheet.addTrack ("T" + juce::String (i));
    SidebarList first { *sheet.model };
    parent.addAndMakeVisible (first);
    first.setSize (240, 400);
    first.rebuild (true);

    // G1, A, B, G2, C, then 202 tracks in no group: the whole height from the start, the rows
    // that a screen can show at once, and no more.
    ASSERT_EQ (first.items.size(), 207u);
    EXPECT_EQ (first.contentHeight, 2 * 24 + 205 * 36);
    EXPECT_EQ (first.getHeight(), first.contentHeight);
    ASSERT_LT (first.rows.size(), first.items.size());
    ASSERT_FALSE (first.rows.empty());
    EXPECT_GE (first.rows.back()->getBottom(), display->totalArea.getHeight());
    EXPECT_LT (first.rows.back()->getY(), display->totalArea.getHeight());

    // A refresh before the paint changes nothing; the paint brings the rest.
    test::mark (*first.rows[0]);
    first.rebuild();
    EXPECT_TRUE (test::isMarked (*first.rows[0]));
    first.createComponentSnapshot (first.getLocalBounds().withHeight (400));
    ASSERT_TRUE (dispatchUntil ([&] { return first.rows.size() == first.items.size(); }));
    EXPECT_TRUE (test::isMarked (*first.rows[0]));
    for (size_t i = 0; i < first.items.size(); ++i)
        EXPECT_EQ (first.rows[i]->getY(), first.rowTop[SidebarDrop::rowId (first.items[i])]) << "row " << i;
}

TEST_F (ListFixture, RowStatesPaintTheirWash)
{
    auto& model = *sheet.model;
    model.selectedTrackID = ids[3];
    model.sidebarSelection = { ids[4] };
    auto probe = [] (juce::Component& row) {
        const auto image = row.createComponentSnapshot (row.getLocalBounds());
        return image.getPixelAt (row.getWidth() / 2, 2);
    };
    auto* current = list.rows[5].get();
    auto* selected = list.rows[6].get();
    EXPECT_EQ (probe (*current), Theme::selected());
    const auto wash = Theme::surface().overlaidWith (Theme::selected().withAlpha ((juce::uint8) 0x73));
    const auto washed = probe (*selected);
    EXPECT_NEAR (washed.getRed(), wash.getRed(), 1);
    EXPECT_NEAR (washed.getGreen(), wash.getGreen(), 1);
    EXPECT_NEAR (washed.getBlue(), wash.getBlue(), 1);
    EXPECT_EQ (probe (*list.rows[4].get()), Theme::surface());
}

TEST_F (ListFixture, MissingTrackWithNotesDrawsTheMarks)
{
    store().document().tracks[3].licks.push_back (makeNote ("n", {}));
    store().document().tracks[3].title = "X";
    list.rebuild();
    auto& row = *list.rows[5];
    const auto plain = row.createComponentSnapshot (row.getLocalBounds());
    sheet.model->missingTracks = { ids[3] };
    const auto missing = row.createComponentSnapshot (row.getLocalBounds());
    int differing = 0;
    for (int x = 10; x < 80; ++x)
        for (int y = 5; y < 18; ++y)
            differing += plain.getPixelAt (x, y) != missing.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 0) << "muted title and the \"!\" mark";
    EXPECT_EQ (dynamic_cast<SidebarRow*> (list.rows[1].get())->inGroup, true);
    EXPECT_EQ (dynamic_cast<SidebarRow*> (list.rows[5].get())->inGroup, false);
}

TEST (SidebarDropGeometry, DragThresholdIsFourPixelsRounded)
{
    const struct
    {
        float dx, dy;
        bool drags;
    } cases[] { { 3.0f, 0.0f, false }, { 3.4f, 0.0f, false }, { 3.5f, 0.0f, true }, { 0.0f, 4.0f, true },
        { 2.0f, 2.0f, false }, { 3.0f, 3.0f, true } };
    for (const auto& c : cases)
        EXPECT_EQ (SidebarDrop::dragStarts ({ 10.0f, 10.0f }, { 10.0f + c.dx, 10.0f + c.dy }), c.drags)
            << c.dx << ", " << c.dy;
}

TEST_F (ListFixture, SlotsLeaveOutTheDraggedBlock)
{
    // Drag D (top 168, 36 high): the rows below it move up by its height.
    const auto travelling = SidebarDrop::travellingIds (list.items, { SidebarDragItem::Kind::Track, ids[3] });
    const auto slots = SidebarDrop::slotsFor (list.items, list.rowTop, list.rowHeight, travelling);
    EXPECT_EQ (slots.boundaries, (std::vector<float> { 12.0f, 42.0f, 78.0f, 108.0f, 138.0f, 210.0f - 36.0f }));
    EXPECT_EQ (slots.homeSlot, 5);
    EXPECT_FLOAT_EQ (slots.blockHeight, 36.0f);
    EXPECT_EQ (SidebarDrop::insertionAt (slots.boundaries, 0.0f), 0);
    EXPECT_EQ (SidebarDrop::insertionAt (slots.boundaries, 42.0f), 1);
    EXPECT_EQ (SidebarDrop::insertionAt (slots.boundaries, 500.0f), 6);

    // Insertion 1: the rows from A to C slide down; E stays.
    EXPECT_FLOAT_EQ (SidebarDrop::shiftOf (slots, ids[0], 1), 36.0f);
    EXPECT_FLOAT_EQ (SidebarDrop::shiftOf (slots, g1.id, 1), 0.0f);
    EXPECT_FLOAT_EQ (SidebarDrop::shiftOf (slots, ids[4], 1), 0.0f);

    // A group carries its listed tracks.
    const auto group = SidebarDrop::travellingIds (list.items, { SidebarDragItem::Kind::Group, g1.id });
    EXPECT_EQ (group, (std::set<juce::Uuid> { g1.id, ids[0], ids[1] }));
}

TEST_F (ListFixture, TrackDropsRewriteOrderAndGroups)
{
    // Rows without D: G1 A B G2 C E (slots 0..6).
    const auto d = SidebarDragItem { SidebarDragItem::Kind::Track, ids[3] };

    drop (d, 1); // just below G1's header
    EXPECT_EQ (members (g1.id), (std::vector<juce::Uuid> { ids[0], ids[1], ids[3] }));
    EXPECT_EQ (order(), (std::vector<juce::String> { "D", "A", "B", "C", "E" }));
    list.rebuild();

    // Top slot: out of every group, to the end of the order since the first row is a header.
    drop (d, 0);
    EXPECT_EQ (members (g1.id), (std::vector<juce::Uuid> { ids[0], ids[1] }));
    EXPECT_EQ (order().back(), "D");
    list.rebuild();

    // Just above G2's header: the group above (through B), placed before C in the order.
    drop (d, 3);
    // Before a header there is no track to land before: the end of the order, shown last in G1.
    EXPECT_EQ (members (g1.id).back(), ids[3]);
    EXPECT_EQ (order().back(), "D");
}

TEST_F (ListFixture, EmptiedGroupDisappearsAndMultiSelectionMovesTogether)
{
    sheet.model->sidebarSelection = { ids[2], ids[4] };
    // Drag C with E selected, drop below D (rows without C: G1 A B G2 D E; slot 5 = after D).
    drop ({ SidebarDragItem::Kind::Track, ids[2] }, 5);
    EXPECT_EQ (store().document().groups.size(), 1u) << "G2 lost its only track";
    EXPECT_EQ (order(), (std::vector<juce::String> { "A", "B", "D", "C", "E" }));
}

TEST_F (ListFixture, AnchorSkipsSelectedRowBelowTheSlot)
{
    sheet.model->sidebarSelection = { ids[3], ids[4] };
    // Rows without D: G1 A B G2 C E; slot 5 puts E below the slot, itself moved.
    drop ({ SidebarDragItem::Kind::Track, ids[3] }, 5);
    EXPECT_EQ (order(), (std::vector<juce::String> { "A", "B", "C", "D", "E" }));
    EXPECT_EQ (members (g2.id), (std::vector<juce::Uuid> { ids[2], ids[3], ids[4] }));
}

TEST_F (ListFixture, FlatSearchListJoinsTheGroupOfTheTrackAbove)
{
    sheet.model->searchText = "";
    std::vector<SidebarRowItem> flat;
    for (const auto& t : store().document().tracks)
        flat.push_back ({ SidebarRowItem::Kind::Track, {}, t, std::nullopt });
    // Drag E below C (rows without E: A B C D; slot 3).
    const SidebarDragItem e { SidebarDragItem::Kind::Track, ids[4] };
    SidebarDrop::applyDrop (store(), flat, { ids[4] }, e, 3, { ids[4] });
    EXPECT_EQ (members (g2.id), (std::vector<juce::Uuid> { ids[2], ids[4] }));
    EXPECT_EQ (order(), (std::vector<juce::String> { "A", "B", "C", "E", "D" }));
}

TEST_F (ListFixture, GroupDropsMoveAmongGroups)
{
    const SidebarDragItem two { SidebarDragItem::Kind::Group, g2.id };
    drop (two, 0); // above G1's header
    ASSERT_EQ (store().document().groups.size(), 2u);
    EXPECT_EQ (store().document().groups[0].id, g2.id);
    list.rebuild();
    // Rows without G2 and C: G1 A B D E; slot 4 is among tracks: last group.
    drop (two, 4);
    EXPECT_EQ (store().document().groups[1].id, g2.id);
    EXPECT_EQ (order(), (std::vector<juce::String> { "A", "B", "C", "D", "E" }));
}

TEST_F (ListFixture, ClicksSelect)
{
    auto& model = *sheet.model;
    list.trackClicked (ids[0], {});
    EXPECT_EQ (model.sidebarSelection, (std::set<juce::Uuid> { ids[0] }));
    EXPECT_EQ (model.selectedTrackID, ids[0]);

    list.trackClicked (ids[3], juce::ModifierKeys::commandModifier);
    EXPECT_EQ (model.sidebarSelection, (std::set<juce::Uuid> { ids[0], ids[3] }));
    EXPECT_EQ (model.sidebarAnchor, ids[3]);
    list.trackClicked (ids[3], juce::ModifierKeys::commandModifier);
    EXPECT_EQ (model.sidebarAnchor, ids[3]) << "removing leaves the anchor";

    // A shift range over a collapsed G2 skips C.
    store().document().groups[1].collapsed = true;
    list.rebuild();
    model.sidebarAnchor = ids[1];
    list.trackClicked (ids[4], juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (model.sidebarSelection, (std::set<juce::Uuid> { ids[1], ids[3], ids[4] }));
    EXPECT_EQ (model.selectedTrackID, ids[0]) << "a range selects nothing for playback";
}

TEST_F (ListFixture, DoubleClickOnHeaderCancelsTheDelayedToggle)
{
    auto* header = dynamic_cast<GroupHeaderRow*> (list.rows[0].get());
    ASSERT_NE (header, nullptr);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent up (source, { 20.0f, 10.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, header, header, now,
        { 20.0f, 10.0f }, now, 1, false);
    header->press.pressed = true;
    header->mouseUp (up);
    header->mouseDoubleClick (up);
    SheetModel::pump (GroupHeaderRow::toggleDelayMs + 200);
    EXPECT_FALSE (store().document().groups[0].collapsed);
    EXPECT_TRUE (sheet.model->groupPrompt.has_value());

    sheet.model->groupPrompt.reset();
    list.rebuild();
    auto* second = dynamic_cast<GroupHeaderRow*> (list.rows[3].get());
    second->press.pressed = true;
    second->mouseUp (up.getEventRelativeTo (second));
    // The toggle waits out the double-click time; a loaded machine may run it late.
    EXPECT_TRUE (test::dispatchUntil ([&] { return store().document().groups[1].collapsed; }, 10000));
}

juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, &c, &c, now, down, now, 1, false };
}

TEST_F (ListFixture, DragOfARowMovesItToTheTop)
{
    auto& row = *list.rows[5]; // D, at 156
    const juce::Point<float> down { 50.0f, 18.0f };
    row.mouseDown (eventAt (row, down, down));
    row.mouseDrag (eventAt (row, { 50.0f, 21.0f }, down));
    EXPECT_FALSE (list.drag.has_value()) << "3 px is still a click";

    // Up to the list's top: list y 2, above every boundary.
    row.mouseDrag (eventAt (row, { 50.0f, 2.0f - 156.0f }, down));
    ASSERT_TRUE (list.drag.has_value());
    EXPECT_EQ (list.drag->insertion, 0);
    EXPECT_FALSE (row.isVisible());
    EXPECT_EQ (list.rows[0]->getY(), 36) << "the header slides down by the block";
    list.rebuild();
    EXPECT_EQ (list.rows.size(), 7u) << "no rebuild while dragging";
    const auto image = list.createComponentSnapshot (list.getLocalBounds());
    // The picture of D floats with the pointer (top at 156 - 172), over the header's old place.
    ASSERT_NE (Theme::surface(), Theme::windowBackground());
    EXPECT_EQ (image.getPixelAt (120, 10), Theme::surface()) << "the floating picture";
    EXPECT_EQ (image.getPixelAt (120, 30), Theme::windowBackground()) << "the gap the header left";

    row.mouseUp (eventAt (row, { 50.0f, 2.0f - 156.0f }, down));
    EXPECT_FALSE (list.drag.has_value());
    EXPECT_EQ (order().back(), "D") << "the top slot above a header: out of groups, last";
    EXPECT_EQ (list.rows[0]->getY(), 0);
}

TEST_F (ListFixture, SortingPutsEmptySoloistsLast)
{
    auto& tracks = store().document().tracks;
    tracks[0].soloist = "Zed";
    tracks[2].soloist = "Abe";
    tracks[4].soloist = "Abe";
    sheet.model->sortTracks (LibraryStore::SortKey::Soloist);
    EXPECT_EQ (order(), (std::vector<juce::String> { "C", "E", "A", "B", "D" }));
}

TEST (SidebarRowMenu, LabelsCountTheTargets)
{
    EXPECT_EQ (SidebarRow::newGroupLabel (1), "New Group from Selection");
    EXPECT_EQ (SidebarRow::newGroupLabel (3), "New Group from Selection (3)");
    EXPECT_EQ (SidebarRow::deleteLabel (1), juce::String (juce::CharPointer_UTF8 ("Delete\xe2\x80\xa6")));
    EXPECT_EQ (SidebarRow::deleteLabel (3), juce::String (juce::CharPointer_UTF8 ("Delete 3 Tracks\xe2\x80\xa6")));
}

} // namespace
} // namespace orvanthe::test
