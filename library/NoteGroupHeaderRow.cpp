/*
 * Draws the header of a note group and turns mouse input on it into model calls. A popup press
 * opens the menu, a plain release queues a delayed collapse toggle, and a double-click sets
 * doubleClicked, which the queued toggle reads before it acts. The row works on its own copy of
 * the group, so a new name or colour shows only in a row built from the changed group, while the
 * note count is read from the model at each paint.
 */
#include "library/NoteGroupHeaderRow.h"

#include "look/AppFonts.h"
#include "look/Icons.h"
#include "look/Menus.h"
#include "look/Theme.h"

namespace orvanthe
{

NoteGroupHeaderRow::NoteGroupHeaderRow (PlayerModel& m, const ItemGroup& g) : group (g), model (m)
{
}

NoteGroupHeaderRow::~NoteGroupHeaderRow() = default;

void NoteGroupHeaderRow::mouseUp (const juce::MouseEvent& e)
{
    // The release of a popup press, the second release of a double-click and the end of a drag
    // must not queue a toggle.
    if (e.mods.isPopupMenu() || e.getNumberOfClicks() > 1 || e.mouseWasDraggedSinceMouseDown())
        return;

    juce::Component::SafePointer<NoteGroupHeaderRow> row (this);
    juce::Timer::callAfterDelay (toggleDelayMs, [row]
                                 {
                                     // Checked when the timer fires, not at the click, because a
                                     // second click or a deselected track may have come in
                                     // between. The null test has to stay first: the other two
                                     // read the row.
                                     if (row != nullptr && ! row->doubleClicked && row->model.selectedTrackID)
                                         row->model.toggleNoteGroupCollapsed (row->group);
                                 });
}

void NoteGroupHeaderRow::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;
    // Stops the toggle queued by the first click's release, so a rename does not also collapse the
    // group.
    doubleClicked = true;
    model.promptRenameNoteGroup (group);
}

void NoteGroupHeaderRow::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        buildMenu().showMenuAsync (Menus::atMouse());
}

juce::PopupMenu NoteGroupHeaderRow::buildMenu()
{
    auto& m = model;
    // The menu is shown asynchronously and may outlast this row, so its actions capture copies and
    // the model, never `this`.
    const auto g = group;

    juce::PopupMenu menu;
    Menus::addColorSwatchRow (menu, g.colorLabel, std::nullopt, [&m, id = g.id] (int label)
                              {
                                  if (m.selectedTrackID)
                                      m.setNoteGroupColor (label, id);
                              });
    menu.addSeparator();
    menu.addItem (juce::String::fromUTF8 ("Rename Group\xe2\x80\xa6"), true, false, [&m, g] { m.promptRenameNoteGroup (g); });
    // For a note group, trackIDs holds note ids.
    menu.addItem ("Select Notes", true, false,
        [&m, g] { m.setNoteSelection (std::set<juce::Uuid> (g.trackIDs.begin(), g.trackIDs.end())); });
    menu.addSeparator();
    menu.addItem ("Ungroup", true, false, [&m, id = g.id]
                  {
                      if (m.selectedTrackID)
                          m.store->ungroupNotes (id, *m.selectedTrackID);
                  });
    return menu;
}

void NoteGroupHeaderRow::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (hover ? Theme::hover() : Theme::windowBackground());

    // Labels count from 1, so label 1 takes entry 0 of the table; a label outside the table gets
    // no stripe.
    if (group.colorLabel >= 1 && group.colorLabel <= (int) Theme::trackColorHexes.size())
    {
        g.setColour (juce::Colour (Theme::trackColorHexes[(size_t) group.colorLabel - 1]).withAlpha (1.0f));
        g.fillRect (0.0f, 0.0f, 5.0f, h);
    }

    drawIcon (g, group.collapsed ? Icon::ChevronRight : Icon::ChevronDown, { 10.5f, (h - 8.0f) / 2.0f, 8.0f, 8.0f },
              Theme::inkMuted(), 1.5f);

    int count = 0;
    if (const auto track = model.selectedTrack())
        count = (int) model.store->notesIn (group, *track).size();
    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (9, AppFonts::Weight::Regular));
    g.drawText (juce::String (count), juce::Rectangle<float> (w - 30.0f, 0.0f, 20.0f, h), juce::Justification::centredRight, false);

    g.setColour (Theme::ink());
    g.setFont (AppFonts::font (10, AppFonts::Weight::Bold));
    // The name's box ends at w - 34, which leaves 4 px before the count's box at w - 30.
    g.drawText (group.name, juce::Rectangle<float> (24.0f, 0.0f, w - 58.0f, h), juce::Justification::centredLeft, true);

    g.setColour (Theme::line().withAlpha ((juce::uint8) 0x73));
    g.fillRect (0.0f, h - 1.0f, w, 1.0f);
}

} // namespace orvanthe
