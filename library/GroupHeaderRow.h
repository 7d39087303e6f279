#pragma once

#include "library/SidebarListRow.h"

namespace orvanthe
{

/** The header of a library group, 24 px high: a click collapses or expands it after 420 ms,
    unless a double-click asked to rename it meanwhile. Message thread only. */
class GroupHeaderRow : public SidebarListRow
{
public:
    GroupHeaderRow (const ItemGroup& group, PlayerModel& model, SidebarList& list);
    ~GroupHeaderRow() override;

    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void showContextMenu() override;

    /** N + " track" or " tracks" + " · double-click to rename". */
    static juce::String tooltipFor (int trackCount);

    static constexpr int toggleDelayMs = 420;

    const ItemGroup group;
    PlayerModel& model;
    bool renameRequested = false;
};

} // namespace orvanthe
