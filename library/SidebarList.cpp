/*
 * Lays out the model's sidebar rows as a stack of child components and lets the user select, drag
 * and sort them. rebuild() takes the rows into items and works out tops and heights by id;
 * addRows() then makes the components in the same order, so rows[i] shows items[i], though rows
 * may be the shorter of the two. Rows forward their mouse events to rowPressed(), rowDragged() and
 * rowReleased(), which open a Drag, shift the other rows around it and write the new order to the
 * store at the release.
 */
#include "library/SidebarList.h"

#include "look/Menus.h"
#include "look/Theme.h"
#include "library/GroupHeaderRow.h"
#include "library/SidebarRow.h"

#include <limits>

namespace orvanthe
{

SidebarList::SidebarList (PlayerModel& m)
    : model (m)
{
}

SidebarList::~SidebarList()
{
    dropDragState();
    // Rows hold a reference to this list, so they go while its members are still alive.
    while (! rows.empty())
        rows.pop_back();
}

void SidebarList::rebuild (bool offscreenRowsLater)
{
    // The drag's ids and slots describe the present items, so a change that arrives meanwhile
    // waits until endDrag() has cleared the drag and calls rebuild() itself.
    if (drag.has_value())
        return;

    // Rows still to be made after the first paint are not a difference.
    auto fresh = model.sidebarRows();
    if (SidebarDrop::sameRows (fresh, items))
    {
        // Track rows read selection and missing state from the model as they paint, so equal rows
        // still need a repaint.
        for (auto& row : rows)
            row->repaint();
        return;
    }

    items = std::move (fresh);
    while (! rows.empty())
        rows.pop_back();
    rowTop.clear();
    rowHeight.clear();

    int y = 0;
    for (const auto& item : items)
    {
        const auto id = SidebarDrop::rowId (item);
        // A header followed by two tracks gets the tops 0, 24 and 60, and contentHeight ends at
        // 96.
        const int height = item.kind == SidebarRowItem::Kind::Track ? 36 : 24;
        rowTop[id] = y;
        rowHeight[id] = height;
        y += height;
    }

    contentHeight = y;
    const int parentHeight = getParentComponent() != nullptr ? getParentHeight() : 0;
    // Filling the parent leaves empty space below the last row that still receives clicks;
    // mouseUp() clears the selection there.
    setSize (getWidth(), std::max (parentHeight, contentHeight));

    const auto* display = offscreenRowsLater ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() : nullptr;
    addRows (display != nullptr ? display->totalArea.getHeight() : std::numeric_limits<int>::max());
    repaint();
}

void SidebarList::addRows (int bottom)
{
    while (rows.size() < items.size())
    {
        const auto& item = items[rows.size()];
        const auto id = SidebarDrop::rowId (item);
        // Tops only grow along items, so the first row past the limit ends the work. A later call
        // resumes at rows.size() and makes nothing twice.
        if (rowTop[id] >= bottom)
            return;

        std::unique_ptr<juce::Component> row;
        if (item.kind == SidebarRowItem::Kind::Track)
        {
            row = std::make_unique<SidebarRow> (model, item.track, item.groupId.has_value(), *this);
        }
        else
        {
            auto header = std::make_unique<GroupHeaderRow> (item.group, model, *this);
            header->setTooltip (GroupHeaderRow::tooltipFor ((int) model.store->tracksIn (item.group).size()));
            row = std::move (header);
        }
        row->setBounds (0, rowTop[id], getWidth(), rowHeight[id]);
        addAndMakeVisible (*row);
        rows.push_back (std::move (row));
    }
}

void SidebarList::handleAsyncUpdate()
{
    addRows (std::numeric_limits<int>::max());
}

void SidebarList::resized()
{
    // Keeps the row's present y rather than rowTop, so the shifts of a running drag survive a
    // change of width.
    for (auto& row : rows)
        row->setBounds (0, row->getY(), getWidth(), row->getHeight());
}

void SidebarList::paint (juce::Graphics& g)
{
    g.fillAll (Theme::windowBackground());
    // Adding children during a paint would change the tree being drawn, so handleAsyncUpdate()
    // does it afterwards; repeated triggers before then merge into one.
    if (rows.size() < items.size())
        triggerAsyncUpdate();
}

void SidebarList::beginDrag (SidebarDragItem item, float grabY)
{
    auto ids = SidebarDrop::travellingIds (items, item);
    auto slots = std::make_unique<DropSlots> (SidebarDrop::slotsFor (items, rowTop, rowHeight, ids));

    // An image needs at least one pixel each way, hence the lower bounds.
    juce::Image snapshot (juce::Image::ARGB, std::max (1, getWidth()), std::max (1, (int) slots->blockHeight), true);
    {
        juce::Graphics g (snapshot);
        for (size_t i = 0; i < items.size() && i < rows.size(); ++i)
        {
            const auto id = SidebarDrop::rowId (items[i]);
            if (ids.count (id) == 0)
                continue;
            juce::Graphics::ScopedSaveState state (g);
            // Moves the row from list to image coordinates: with blockTop 60, a row whose top is
            // 96 is drawn at y 36.
            g.setOrigin (0, rowTop[id] - (int) slots->blockTop);
            rows[i]->paintEntireComponent (g, false);
        }
    }

    // Read before the initialiser below moves slots away; its members are evaluated left to right,
    // so a later read there would meet a null pointer.
    const auto home = slots->homeSlot;
    const auto top = slots->blockTop;
    drag = Drag { item, grabY, 0.0f, ids, std::move (slots), home, snapshot, top };

    // Hidden rather than removed, which keeps rows and items in step; endDrag() shows them again.
    for (size_t i = 0; i < items.size() && i < rows.size(); ++i)
        if (ids.count (SidebarDrop::rowId (items[i])) > 0)
            rows[i]->setVisible (false);
    // JUCE builds its dragging hand from a GIF whose decoder reads out of bounds; rows move
    // only up and down, which this cursor says as well.
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    repaint();
}

void SidebarList::applyShifts()
{
    for (size_t i = 0; i < items.size() && i < rows.size(); ++i)
    {
        const auto id = SidebarDrop::rowId (items[i]);
        const float shift = drag.has_value() ? SidebarDrop::shiftOf (*drag->slots, id, drag->insertion) : 0.0f;
        // Starts from rowTop each time, so shifts never add up, and without a drag every row
        // returns to its laid-out place.
        rows[i]->setBounds (0, rowTop[id] + (int) shift, getWidth(), rows[i]->getHeight());
    }
}

void SidebarList::dropDragState()
{
    drag.reset();
}

void SidebarList::endDrag()
{
    if (! drag.has_value())
        return;

    // Copied out because dropDragState() destroys the Drag, and that must happen before rebuild(),
    // which returns at once while a drag exists.
    const auto item = drag->item;
    const auto ids = drag->ids;
    const auto insertion = drag->insertion;

    dropDragState();
    setMouseCursor (juce::MouseCursor::NormalCursor);
    for (auto& row : rows)
        row->setVisible (true);
    applyShifts();

    const auto moved = item.kind == SidebarDragItem::Kind::Track ? model.actionTargets (item.id) : std::set<juce::Uuid> {};
    SidebarDrop::applyDrop (*model.store, items, ids, item, insertion, moved);
    rebuild();
}

void SidebarList::paintOverChildren (juce::Graphics& g)
{
    if (! drag.has_value() || ! drag->snapshot.isValid())
        return;

    const float w = (float) getWidth();
    const float y = drag->blockTop + drag->offset;
    // Leaves a 1 px margin on both sides: at width 200 an image 200 px wide is scaled by 0.99 and
    // drawn from x 1.
    const float scale = (w - 2.0f) / (float) drag->snapshot.getWidth();
    g.setOpacity (1.0f);
    g.drawImageTransformed (drag->snapshot, juce::AffineTransform::scale (scale).translated (1.0f, y));
    g.setColour (Theme::accentLine());
    g.drawRoundedRectangle (1.0f, y, w - 2.0f, drag->slots->blockHeight, 3.0f, 1.0f);
}

void SidebarList::rowPressed (RowPress& press, const juce::MouseEvent& e)
{
    press = RowPress { true, false, e.position };
}

void SidebarList::rowDragged (RowPress& press, const juce::MouseEvent& e, SidebarDragItem item)
{
    if (! press.pressed || Menus::isPopupClick (e))
        return;

    // List coordinates, the ones rowTop and the slot boundaries use.
    const float py = e.getEventRelativeTo (this).position.y;
    if (! press.dragging)
    {
        if (! SidebarDrop::dragStarts (press.position, e.position))
            return;
        press.dragging = true;
        // Takes back the distance moved before the drag began, in whole pixels. Pressed at y 10 in
        // the row and now at 15.4, which is 105.4 in the list, grabY becomes 100.4 and the first
        // offset 5.
        beginDrag (item, py - (float) juce::roundToInt (e.position.y - press.position.y));
    }

    if (drag.has_value())
    {
        drag->offset = py - drag->grabY;
        const int slot = SidebarDrop::insertionAt (drag->slots->boundaries, py);
        if (slot != drag->insertion)
        {
            drag->insertion = slot;
            applyShifts();
        }
        repaint();
    }
}

bool SidebarList::rowReleased (RowPress& press, const juce::MouseEvent& e)
{
    if (! press.pressed)
        return true;

    const bool wasDragging = press.dragging;
    // press lives in the row, and endDrag() may rebuild the list and delete that row, so it is
    // read and reset first and not touched afterwards.
    press = RowPress {};
    if (wasDragging)
    {
        endDrag();
        return true;
    }
    return Menus::isPopupClick (e) || e.getNumberOfClicks() >= 2;
}

void SidebarList::trackClicked (const juce::Uuid& trackId, juce::ModifierKeys mods)
{
    if (mods.isShiftDown())
    {
        const auto anchor = model.sidebarAnchor.has_value() ? model.sidebarAnchor : model.selectedTrackID;
        // Without an anchor or a range, a shift click falls through to the plain selection at the
        // end.
        if (anchor.has_value())
            if (auto range = SidebarDrop::shiftRange (items, *anchor, trackId))
            {
                model.setSidebarSelection (std::move (*range));
                return;
            }
    }
    else if (mods.isCommandDown())
    {
        model.toggleSidebarSelection (trackId);
        return;
    }

    model.select (trackId, false);
}

void SidebarList::addSortItems (juce::PopupMenu& menu, PlayerModel& m)
{
    const std::pair<const char*, LibraryStore::SortKey> keys[] { { "Title", LibraryStore::SortKey::Title },
        { "Soloist", LibraryStore::SortKey::Soloist }, { "Instrument", LibraryStore::SortKey::Instrument },
        { "Duration", LibraryStore::SortKey::Duration } };
    for (const auto& [label, key] : keys)
        menu.addItem (label, [&m, sortKey = key] { m.sortTracks (sortKey); });
}

void SidebarList::mouseDown (const juce::MouseEvent& e)
{
    if (! Menus::isPopupClick (e))
        return;

    juce::PopupMenu sort;
    addSortItems (sort, model);
    juce::PopupMenu menu;
    menu.addSubMenu ("Sort Library By", sort);
    menu.showMenuAsync (Menus::atMouse());
}

void SidebarList::mouseUp (const juce::MouseEvent& e)
{
    // contentHeight includes rows not made yet, so a click where one is still due keeps the
    // selection. At 96, a click at y 95 does nothing and one at 96 clears.
    if (Menus::isPopupClick (e) || e.mouseWasDraggedSinceMouseDown() || e.position.y < (float) contentHeight)
        return;

    model.setSidebarSelection ({});
}

} // namespace orvanthe
