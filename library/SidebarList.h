#pragma once

#include "library/SidebarDrop.h"
#include "player/PlayerModel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvanthe
{

/** A row's press in progress, held by the row itself. */
struct RowPress
{
    bool pressed = false;
    bool dragging = false;
    juce::Point<float> position;
};

/** The scrolling library list: a header row per group with its tracks, then the tracks in no
    group, or the flat search results. Rows are rebuilt only when they draw differently; a
    drag moves rows through their bounds and rewrites the library at the drop.
    Message thread only. */
class SidebarList : public juce::Component, private juce::AsyncUpdater
{
public:
    using DropSlots = SidebarDrop::DropSlots;

    struct Drag
    {
        SidebarDragItem item;
        float grabY = 0.0f;
        float offset = 0.0f;
        std::set<juce::Uuid> ids;
        std::unique_ptr<DropSlots> slots;
        int insertion = 0;
        juce::Image snapshot;
        float blockTop = 0.0f;
    };

    explicit SidebarList (PlayerModel& model);
    ~SidebarList() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** Makes the rows anew when they draw differently. With `offscreenRowsLater` (the window's
        first build), only the rows a screen can show are made now and the rest once the list has
        been painted, so that the window does not wait for a thousand rows to appear. */
    void rebuild (bool offscreenRowsLater = false);
    void beginDrag (SidebarDragItem item, float grabY);
    void applyShifts();
    void endDrag();

    /** The shared handlers of both kinds of row. */
    void rowPressed (RowPress& press, const juce::MouseEvent& e);
    void rowDragged (RowPress& press, const juce::MouseEvent& e, SidebarDragItem item);
    /** True when the release was handled (the end of a drag, or nothing to do). */
    bool rowReleased (RowPress& press, const juce::MouseEvent& e);

    /** A click on a track row: shift range, command toggle or a plain selection. */
    void trackClicked (const juce::Uuid& trackId, juce::ModifierKeys mods);

    /** The sort items, shared by the list menu and the sort button. */
    static void addSortItems (juce::PopupMenu& menu, PlayerModel& model);

    PlayerModel& model;
    std::vector<SidebarRowItem> items;
    std::vector<std::unique_ptr<juce::Component>> rows;
    std::map<juce::Uuid, int> rowTop;
    std::map<juce::Uuid, int> rowHeight;
    int contentHeight = 0;
    std::optional<Drag> drag;

private:
    void dropDragState();
    /** Makes the missing rows, in order, up to the first that starts at or below `bottom`. */
    void addRows (int bottom);
    void handleAsyncUpdate() override;
};

} // namespace orvanthe
