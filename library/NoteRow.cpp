/*
 * Paints one note and turns clicks on it into selection, looping and menu actions on the model.
 * The row keeps a copy of its note and reads selection, loop and active note from the model
 * whenever it needs them, so it holds no state of its own beyond hover and button visibility.
 * loopCanUpdate serves both the Update button and the menu item, which keeps the two in agreement.
 * Widths in paint depend on the button places set in resized, so the two must change together.
 */
#include "library/NoteRow.h"

#include "look/AppSprites.h"
#include "look/Menus.h"
#include "look/Theme.h"

#include <cmath>
#include <set>

namespace orvanthe
{

namespace
{

// The shortest range, in seconds, that may be saved to a note or as a new track.
constexpr double shortestRange = 0.05;

} // namespace

NoteRow::NoteRow (PlayerModel& m, const Note& n, bool grouped) : note (n), inGroup (grouped), model (m)
{
    deleteButton.colour = Theme::inkMuted();
    deleteButton.setTooltip ("Delete this note");
    deleteButton.onClick = [this] { model.requestDeleteNote (note); };
    updateButton.setTooltip (juce::String::fromUTF8 ("Save the loop\xe2\x80\x99s new start and end to this note (Ctrl+Z undoes)"));
    updateButton.onClick = [this] { model.updateNoteToLoop (note); };
    // Both buttons start hidden: setHovered shows the first, refreshUpdateButton the second.
    addChildComponent (deleteButton);
    addChildComponent (updateButton);
}

NoteRow::~NoteRow() = default;

bool NoteRow::loopCanUpdate (const PlayerModel& model, const Note& note)
{
    // The ends are compared exactly, so the smallest shift of either one counts as a different
    // loop. A loop from 12.00 to 12.04 is refused as too short.
    return model.loopA && model.loopB && *model.loopB - *model.loopA >= shortestRange
           && (*model.loopA != note.a || *model.loopB != note.b);
}

bool NoteRow::isActive (const PlayerModel& model, const Note& note)
{
    if (model.activeNoteId == note.id)
        return true;
    // A note can thus look active without being the model's active note, when the enabled loop has
    // exactly its ends.
    return model.loopEnabled && model.loopA && model.loopB && *model.loopA == note.a && *model.loopB == note.b;
}

void NoteRow::refreshUpdateButton()
{
    // Asks for the active id itself rather than isActive, whose other case, a loop equal to the
    // note's range, leaves nothing to update.
    const auto show = model.activeNoteId == note.id && loopCanUpdate (model, note);
    if (show != updateButton.isVisible())
    {
        updateButton.setVisible (show);
        resized();
    }
}

void NoteRow::resized()
{
    const auto w = getWidth(), h = getHeight();
    deleteButton.setBounds (w - 19, (h - 14) / 2, 14, 14);
    const auto buttonWidth = updateButton.preferredWidth();
    // The button ends at w - 24, 5 px left of the delete button at w - 19. That space stays
    // reserved while the delete button is hidden, so hovering does not move this one.
    updateButton.setBounds (w - 24 - buttonWidth, (h - 22) / 2, buttonWidth, 22);
}

void NoteRow::setHovered (bool isOver)
{
    if (isOver == hovered)
        return;
    hovered = isOver;
    deleteButton.setVisible (hovered);
    repaint();
}

void NoteRow::mouseEnter (const juce::MouseEvent&)
{
    setHovered (true);
}

void NoteRow::mouseExit (const juce::MouseEvent&)
{
    // Moving onto a child button still counts as over the row.
    setHovered (isMouseOver (true));
}

void NoteRow::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto active = isActive (model, note);
    const auto selected = model.noteSelection.count (note.id) > 0;

    // Active wins over selected, and selected over hovered.
    const auto state = active     ? Theme::noteWash (note.colorLabel).withAlpha ((juce::uint8) 0x80)
                       : selected ? Theme::selected().withAlpha ((juce::uint8) 0x73)
                       : hovered  ? Theme::hover()
                                  : Theme::surface();
    // The wash may be translucent, so the two fills below are also blended here into the one
    // colour that the text colours are chosen against.
    const auto bg = Theme::surface().overlaidWith (state);
    g.fillAll (Theme::surface());
    g.fillAll (state);

    if (active)
    {
        g.setColour (Theme::accent());
        g.fillRect (0.0f, 0.0f, 3.0f, h);
    }

    const auto indent = inGroup ? 20.0f : 10.0f;
    AppSprites::drawNoteTag (g, indent, (h - 12.0f) / 2.0f, note.colorLabel);

    const auto x = indent + 18.0f;
    // The text normally ends at w - 10 and gives way to visible buttons. With w = 300, no group
    // and an Update button 50 wide, which starts at 226, it ends at 222, or at 220 while hovered.
    auto textWidth = w - indent - 10.0f - 18.0f;
    if (hovered)
        textWidth -= 16.0f;
    if (updateButton.isVisible())
        textWidth -= (float) updateButton.getWidth() + (hovered ? 4.0f : 18.0f);

    g.setColour (Theme::inkOn (bg));
    g.setFont (AppFonts::font (11, active ? AppFonts::Weight::Bold : AppFonts::Weight::Regular));
    g.drawText (note.name, juce::Rectangle<float> (x, 6.0f, textWidth, 13.0f), juce::Justification::centredLeft, true);

    const auto timeFont = AppFonts::font (10, AppFonts::Weight::Regular);
    const auto times = PlayerModel::preciseTimeString (note.a) + juce::String::fromUTF8 (" \xe2\x86\x92 ")
                       + PlayerModel::preciseTimeString (note.b);
    // The times get their space first, and the tags share what is left of the line.
    const auto timesWidth = std::min (std::ceil (timeFont.getStringWidthFloat (times)) + 1.0f, textWidth);
    g.setColour (Theme::inkMutedOn (bg));
    g.setFont (timeFont);
    g.drawText (times, juce::Rectangle<float> (x, 20.0f, timesWidth, 12.0f), juce::Justification::centredLeft, true);

    const auto tagFont = AppFonts::font (9, AppFonts::Weight::Medium);
    g.setFont (tagFont);
    auto cursor = x + timesWidth;
    auto rest = textWidth - timesWidth;
    for (const auto& tag : note.tags)
    {
        const auto tw = std::ceil (tagFont.getStringWidthFloat (tag));
        // A pill needs its text plus 13 px: a gap of 5 and 8 of padding. With 60 px left, a tag 30
        // wide leaves 17; the next, 10 wide, needs 23 and ends the loop, so later tags are not
        // tried either.
        if (rest < tw + 13.0f)
            break;
        const auto gap = std::min (rest, 5.0f);
        const juce::Rectangle<float> pill (cursor + gap, 20.5f, tw + 8.0f, 11.0f);
        g.setColour (Theme::inkOn (bg).withAlpha ((juce::uint8) 0x14));
        g.fillRoundedRectangle (pill, 3.0f);
        g.setColour (Theme::inkMutedOn (bg));
        g.drawText (tag, pill, juce::Justification::centred, false);
        cursor = pill.getRight();
        rest -= gap + tw + 8.0f;
    }

    g.setColour (Theme::line().withAlpha ((juce::uint8) 0x73));
    g.fillRect (0.0f, h - 1.0f, w, 1.0f);
}

void NoteRow::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() || e.mouseWasDraggedSinceMouseDown())
        return;

    if (e.mods.isShiftDown())
    {
        // The range follows the order of the rows in the panel, with the group headers left out.
        std::vector<juce::Uuid> order;
        for (const auto& item : model.noteRows())
            if (item.kind == NoteRowItem::Kind::Note)
                order.push_back (item.note.id);

        // Without an anchor the range starts at the active note. If neither exists, or the start
        // is not among the rows, the click selects this note alone and makes it the anchor.
        const auto anchor = model.noteAnchor ? model.noteAnchor : model.activeNoteId;
        const auto from = anchor ? std::find (order.begin(), order.end(), *anchor) : order.end();
        const auto to = std::find (order.begin(), order.end(), note.id);
        if (from != order.end() && to != order.end())
        {
            // The anchor may lie below the clicked row, so the ends are put in order first. With
            // rows A, B, C, D and anchor D, a click on B gives B to D; the + 1 is there because
            // the set's constructor leaves out its end iterator.
            const auto [first, last] = std::minmax (from, to);
            model.setNoteSelection (std::set<juce::Uuid> (first, last + 1));
        }
        else
        {
            model.setNoteSelection ({ note.id }, note.id);
        }
    }
    else if (e.mods.isCommandDown())
    {
        model.toggleNoteSelection (note.id);
    }
    else
    {
        // A plain click resets both selection and anchor, so a later shift-click extends from
        // here.
        model.setNoteSelection ({ note.id }, note.id);
        model.applyNote (note);
    }
}

void NoteRow::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        buildMenu().showMenuAsync (Menus::atMouse());
}

juce::PopupMenu NoteRow::buildMenu()
{
    auto& m = model;
    // The menu outlives this call and the row may be replaced while it is open, so the actions
    // hold copies and the model, never `this`.
    const auto n = note;
    // On a selected row the colour and group items act on the whole selection, otherwise on this
    // note alone. The items from "Loop" down ignore the selection.
    const auto targets = m.noteSelection.count (n.id) > 0 ? m.noteSelection : std::set<juce::Uuid> { n.id };
    const auto track = m.selectedTrack();

    juce::PopupMenu menu;
    // Several targets may differ in colour, so 0 is passed instead of one note's label.
    Menus::addColorSwatchRow (menu, targets.size() == 1 ? n.colorLabel : 0, juce::Colour (0xffffe75c),
                              [&m, targets] (int label)
                              {
                                  // Tested when the colour is picked, as the track may have been
                                  // deselected since the menu opened.
                                  if (m.selectedTrackID)
                                      for (const auto& id : targets)
                                          m.setNoteColor (label, id);
                              });
    menu.addSeparator();

    const auto groupText = targets.size() >= 2 ? "New Group from Selection (" + juce::String ((int) targets.size()) + ")"
                                               : juce::String ("New Group from Selection");
    menu.addItem (groupText, true, false, [&m, targets] { m.promptNewNoteGroup (targets); });

    if (track)
    {
        const ItemGroup* listing = nullptr; // the first group of the track that lists this note
        for (const auto& group : track->noteGroups)
            if (std::find (group.trackIDs.begin(), group.trackIDs.end(), n.id) != group.trackIDs.end())
            {
                listing = &group;
                break;
            }

        juce::PopupMenu addTo;
        for (const auto& group : track->noteGroups)
            if (&group != listing)
                addTo.addItem (group.name, true, false, [&m, targets, trackId = track->id, groupId = group.id]
                               { m.store->addNotes (targets, trackId, groupId); });
        // With no other group to offer, the submenu is left out rather than shown empty.
        if (addTo.getNumItems() > 0)
            menu.addSubMenu ("Add to Group", addTo);

        if (listing != nullptr)
            menu.addItem (juce::String::fromUTF8 ("Remove from \xe2\x80\x9c") + listing->name + juce::String::fromUTF8 ("\xe2\x80\x9d"),
                          true, false, [&m, targets, trackId = track->id] { m.store->removeNotesFromGroups (targets, trackId); });
    }
    menu.addSeparator();

    menu.addItem ("Loop", true, false, [&m, n] { m.applyNote (n); });
    menu.addItem ("Update Note to This Loop", loopCanUpdate (m, n), false, [&m, n] { m.updateNoteToLoop (n); });
    menu.addItem (juce::String::fromUTF8 ("Edit Note\xe2\x80\xa6"), true, false, [&m, n] { m.promptRenameNote (n); });
    if (track)
        menu.addItem (juce::String::fromUTF8 ("Edit Track Info\xe2\x80\xa6"), true, false,
                      [&m, t = *track] { m.promptEditInfo (t); });
    // Needs a track whose file exists and a note range of at least 0.05 s; otherwise the item is
    // shown disabled.
    const auto canSave = track && n.b - n.a >= shortestRange && m.store->fileExists (*track);
    menu.addItem (juce::String::fromUTF8 ("Save as New Track\xe2\x80\xa6"), canSave, false,
                  [&m, n] { m.saveRangeAsNewTrack (n.a, n.b); });
    menu.addSeparator();
    menu.addItem ("Delete", true, false, [&m, n] { m.requestDeleteNote (n); });
    return menu;
}

} // namespace orvanthe
