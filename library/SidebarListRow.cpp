/*
 * Sends a popup click to the row's own menu and other presses and drags to the list, whose
 * handlers keep their progress in press.
 */
#include "library/SidebarListRow.h"

#include "look/Menus.h"

namespace orvanthe
{

SidebarListRow::SidebarListRow (SidebarList& l, SidebarDragItem item)
    : list (l)
    , dragItem (item)
{
}

SidebarListRow::~SidebarListRow() = default;

void SidebarListRow::mouseDown (const juce::MouseEvent& e)
{
    if (Menus::isPopupClick (e))
        showContextMenu();
    else
        list.rowPressed (press, e);
}

void SidebarListRow::mouseDrag (const juce::MouseEvent& e)
{
    list.rowDragged (press, e, dragItem);
}

} // namespace orvanthe
