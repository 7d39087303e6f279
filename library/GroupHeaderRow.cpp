/*
 * Draws a group's header from the copy taken at construction and turns mouse input into calls on
 * the model. A release only starts a timer; renameRequested, set by a double-click, is what the
 * timer checks before it toggles the group. The track count alone is read from the store at each
 * paint.
 */
#include "library/GroupHeaderRow.h"

#include "look/AppFonts.h"
#include "look/Icons.h"
#include "look/Menus.h"
#include "look/Theme.h"

namespace orvanthe
{

GroupHeaderRow::GroupHeaderRow (const ItemGroup& g, PlayerModel& m, SidebarList& l)
    : SidebarListRow (l, { SidebarDragItem::Kind::Group, g.id })
    , group (g)
    , model (m)
{
}

GroupHeaderRow::~GroupHeaderRow() = default;

juce::String GroupHeaderRow::tooltipFor (int trackCount)
{
    // Only 1 takes the singular, so an empty group reads "0 tracks".
    return juce::String (trackCount) + (trackCount == 1 ? " track" : " tracks")
           + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 double-click to rename"));
}

void GroupHeaderRow::mouseUp (const juce::MouseEvent& e)
{
    if (list.rowReleased (press, e))
        return;

    // The row may be deleted before the delay ends, so the timer holds a SafePointer, which is
    // then null, and not a bare this.
    juce::Component::SafePointer<GroupHeaderRow> self (this);
    juce::Timer::callAfterDelay (toggleDelayMs, [self] {
        if (self != nullptr && ! self->renameRequested)
            self->model.toggleCollapsed (self->group);
    });
}

void GroupHeaderRow::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (Menus::isPopupClick (e))
        return;
    // Stops the toggles still pending from the releases of this double-click; it must be set
    // before their delay runs out.
    renameRequested = true;
    model.promptRenameGroup (group);
}

void GroupHeaderRow::showContextMenu()
{
    // The menu is asynchronous and may outlive this row. Its actions therefore capture the model
    // by reference and the group or its id by value, never this.
    auto& m = model;
    const auto copy = group;

    juce::PopupMenu menu;
    Menus::addColorSwatchRow (menu, group.colorLabel, std::nullopt, [&m, id = group.id] (int label) {
        m.setGroupColor (label, id);
    });
    menu.addSeparator();
    menu.addItem (juce::String (juce::CharPointer_UTF8 ("Rename Group\xe2\x80\xa6")), [&m, copy] { m.promptRenameGroup (copy); });
    menu.addItem ("Select Tracks",
        [&m, copy] { m.setSidebarSelection (std::set<juce::Uuid> (copy.trackIDs.begin(), copy.trackIDs.end())); });
    menu.addSeparator();
    menu.addItem ("Ungroup", [&m, id = group.id] { m.store->ungroup (id); });
    menu.showMenuAsync (Menus::atMouse());
}

void GroupHeaderRow::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.fillAll (hover ? Theme::hover() : Theme::windowBackground());

    // Labels 1 to 8 map to table entries 0 to 7; with any other value there is no stripe, and the
    // table is not read.
    if (group.colorLabel >= 1 && group.colorLabel <= 8)
    {
        g.setColour (juce::Colour (Theme::trackColorHexes[(size_t) group.colorLabel - 1]).withAlpha (1.0f));
        g.fillRect (0, 0, 6, h);
    }

    // Each piece takes at most the width that is left, so none goes negative in a narrow row. At w
    // = 200, avail is 180 and rest 164: the name spans 26 to 162 and the count 166 to 190.
    const int avail = std::max (0, w - 20);
    const int cw = std::min (avail, 10);
    drawIcon (g, group.collapsed ? Icon::ChevronRight : Icon::ChevronDown,
        { 10.0f + (float) (cw - 9) / 2.0f, (float) (h - 9) / 2.0f, 9.0f, 9.0f }, Theme::inkMuted(), 1.5f);

    const int rest = avail - cw - std::min (avail - cw, 6);
    const int nw = std::min (rest, 24);
    g.setFont (AppFonts::font (9, AppFonts::Weight::Regular));
    g.setColour (Theme::inkMuted());
    g.drawText (juce::String ((int) model.store->tracksIn (group).size()), 10 + avail - nw, 0, nw, h,
        juce::Justification::centredRight, false);

    g.setFont (AppFonts::font (10, AppFonts::Weight::Bold));
    g.setColour (Theme::ink());
    g.drawText (group.name, 10 + cw + std::min (avail - cw, 6), 0, (rest - nw) - std::min (rest - nw, 4), h,
        juce::Justification::centredLeft, true);

    g.setColour (Theme::line().withAlpha ((juce::uint8) 0x73));
    g.fillRect (0, h - 1, w, 1);
}

} // namespace orvanthe
