#pragma once

#include "library/SidebarListRow.h"

namespace orvanthe
{

/** One track of the library list, 36 px high. Its states (current, selected, missing) are read
    from the model when painting. Message thread only. */
class SidebarRow : public SidebarListRow
{
public:
    SidebarRow (PlayerModel& model, const Track& track, bool inGroup, SidebarList& list);
    ~SidebarRow() override;

    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void showContextMenu() override;

    /** The labels of the track menu for n targets. */
    static juce::String newGroupLabel (int n);
    static juce::String deleteLabel (int n);

    const Track track;
    const bool inGroup;
    PlayerModel& model;
};

} // namespace orvanthe
