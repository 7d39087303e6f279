#pragma once

#include "library/SidebarList.h"
#include "look/HoverComponent.h"

namespace orvanthe
{

/** What both rows of the library list share: the hover wash, the popup click that opens the
    row's menu, and the press and drag the list carries out. Message thread only. */
class SidebarListRow : public HoverComponent, public juce::SettableTooltipClient
{
public:
    SidebarListRow (SidebarList& list, SidebarDragItem dragItem);
    ~SidebarListRow() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    virtual void showContextMenu() = 0;

    SidebarList& list;
    const SidebarDragItem dragItem;
    RowPress press;
};

} // namespace orvanthe
