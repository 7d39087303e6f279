/*
 * Draws one track as two lines of text and turns clicks on it into selections or the track menu.
 * The row holds its own copy of the track, while current, selected and missing are looked up in
 * the model at each paint. On a release the list is asked first, and only a click it has not
 * handled goes on to trackClicked(). Menu actions cover the model's action targets for this track,
 * which may be several.
 */
#include "library/SidebarRow.h"

#include "look/AppFonts.h"
#include "look/AppSprites.h"
#include "look/Menus.h"
#include "look/Theme.h"
#include "links/FileManagerOpener.h"

namespace orvanthe
{

SidebarRow::SidebarRow (PlayerModel& m, const Track& t, bool grouped, SidebarList& l)
    : SidebarListRow (l, { SidebarDragItem::Kind::Track, t.id })
    , track (t)
    , inGroup (grouped)
    , model (m)
{
}

SidebarRow::~SidebarRow() = default;

void SidebarRow::mouseUp (const juce::MouseEvent& e)
{
    // True after a drag can mean that the list was rebuilt and this row deleted, so no member may
    // be used after it.
    if (! list.rowReleased (press, e))
        list.trackClicked (track.id, e.mods);
}

void SidebarRow::mouseDoubleClick (const juce::MouseEvent& e)
{
    // With a modifier held, the first click has already changed the selection through
    // trackClicked(), and select() would override that.
    if (e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isCommandDown() || e.mods.isRightButtonDown())
        return;
    if (model.selectedTrackID == track.id && model.playing)
        return;
    model.select (track.id, true);
}

juce::String SidebarRow::newGroupLabel (int n)
{
    // Only two or more targets are counted: 1 gives the bare label, 3 ends in "(3)".
    return n < 2 ? juce::String ("New Group from Selection") : "New Group from Selection (" + juce::String (n) + ")";
}

juce::String SidebarRow::deleteLabel (int n)
{
    return n < 2 ? juce::String (juce::CharPointer_UTF8 ("Delete\xe2\x80\xa6"))
                 : "Delete " + juce::String (n) + juce::String (juce::CharPointer_UTF8 (" Tracks\xe2\x80\xa6"));
}

void SidebarRow::showContextMenu()
{
    // The menu is answered later, when a rebuild may have deleted this row, so the actions capture
    // the model, the targets and a copy of the track, never this.
    auto& m = model;
    const auto targets = m.actionTargets (track.id);
    const int n = (int) targets.size();
    const auto copy = track;

    juce::PopupMenu menu;
    // Several targets may carry different labels, so a label is passed only for a single one.
    Menus::addColorSwatchRow (menu, n == 1 ? track.colorLabel : 0, std::nullopt, [&m, targets] (int label) {
        for (const auto& id : targets)
            m.setColorLabel (label, id);
    });
    menu.addSeparator();
    menu.addItem (newGroupLabel (n), [&m, targets] { m.promptNewGroup (targets); });
    // The name comes from the clicked track's group, but the action goes to all targets.
    if (const auto* group = m.store->groupContaining (track.id))
        menu.addItem (juce::String (juce::CharPointer_UTF8 ("Remove from \xe2\x80\x9c")) + group->name
                          + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x9d")),
            [&m, targets] { m.removeFromGroup (targets); });
    menu.addSeparator();
    menu.addItem (juce::String (juce::CharPointer_UTF8 ("Edit Info\xe2\x80\xa6")), [&m, copy] { m.promptEditInfo (copy); });
    menu.addItem (
        "Show Copy in File Manager", [file = m.store->mediaFile (track)] { links::showInFileManager (file); });
    menu.addSeparator();
    menu.addItem (deleteLabel (n), [&m, targets] { m.requestDelete (targets); });
    menu.showMenuAsync (Menus::atMouse());
}

void SidebarRow::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const bool current = model.selectedTrackID == track.id;
    const bool selected = model.sidebarSelection.count (track.id) > 0;
    const bool missing = model.missingTracks.count (track.id) > 0;
    const bool hasNotes = ! track.licks.empty();

    // An opaque ground first, since the wash for a selected row is translucent. Below, current
    // wins over selected and selected over hover.
    g.fillAll (Theme::surface());
    g.fillAll (current ? Theme::selected()
            : selected ? Theme::selected().withAlpha ((juce::uint8) 0x73)
            : hover    ? Theme::hover()
                       : Theme::surface());

    if (track.colorLabel >= 1 && track.colorLabel <= 8)
    {
        g.setColour (juce::Colour (Theme::trackColorHexes[(size_t) track.colorLabel - 1]).withAlpha (1.0f));
        g.fillRect (0, 0, 6, h);
    }

    const int left = inGroup ? 22 : 10;
    int avail = w - left;
    // At least 10, so that avail - 10 further down can't be negative.
    if (avail < 11)
        avail = 10;
    // At the usual 36 px, ch is 26, lh 13, rest 13 and g1 1: the title starts at y 5 and the
    // second line at y 19, 12 px high.
    const int ch = std::max (0, h - 10);
    const int lh = std::min (ch, 13);
    const int rest = ch - lh;
    const int g1 = rest > 0 ? 1 : rest;

    const auto small = AppFonts::font (10, AppFonts::Weight::Regular);
    const auto duration = PlayerModel::timeString (track.duration);
    const int dw = std::min ((int) small.getStringWidthFloat (duration) + 2, avail - 10);
    g.setFont (small);
    g.setColour (current ? Theme::ink() : Theme::inkMuted());
    g.drawText (duration, left + avail - 10 - dw, 5, dw, ch, juce::Justification::centredRight, false);

    // What the title and its markers share: with avail 228 and a duration 30 px wide, 188 remain
    // and a gap of 4 leaves 184.
    const int tw = (avail - 10 - dw) - std::min (avail - 10 - dw, 4);
    const auto titleFont = AppFonts::font (11, current ? AppFonts::Weight::Bold : AppFonts::Weight::Regular);
    // 17 is the note tag's gap of 5 and step of 12; 13 is the gap of 5 and the 8 px of the "!".
    // With both, a long title in 184 px is cut to 154, so the markers stay beside it.
    const int reserved = (hasNotes ? 17 : 0) + (missing ? 13 : 0);
    const int titleW = juce::jlimit (
        0, std::max (0, tw), std::min ((int) titleFont.getStringWidthFloat (track.title) + 2, tw - reserved));
    g.setFont (titleFont);
    g.setColour (missing ? Theme::inkMuted() : Theme::ink());
    g.drawText (track.title, left, 5, titleW, lh, juce::Justification::centredLeft, true);

    int x = left + titleW;
    // Each gap and step takes no more than is left, so free never drops below 0 in a narrow row.
    int free = tw - titleW;
    if (hasNotes)
    {
        const int gap = std::min (free, 5);
        x += gap;
        AppSprites::drawNoteTag (g, (float) x, (float) (lh / 2 - 1), 0);
        free -= gap;
        const int step = std::min (free, 12);
        x += step;
        free -= step;
    }
    if (missing)
    {
        const int gap = std::min (free, 5);
        g.setFont (AppFonts::font (10, AppFonts::Weight::Bold));
        g.setColour (Theme::strongFill());
        g.drawText ("!", x + gap, 5, std::min (free - gap, 8), lh, juce::Justification::centredLeft, false);
    }

    juce::StringArray parts;
    if (track.soloist.isNotEmpty())
        parts.add (track.soloist);
    if (track.instrument.isNotEmpty())
        parts.add (track.instrument);
    if (track.year.has_value())
        parts.add (juce::String (*track.year));
    // The second line is never blank: a track without soloist, instrument and year shows a dash.
    const auto second = parts.isEmpty() ? juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94"))
                                        : parts.joinIntoString (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    g.setFont (small);
    g.setColour (current ? Theme::ink().withAlpha ((juce::uint8) 0xbf) : Theme::inkMuted());
    g.drawText (second, left, lh + g1 + 5, tw, std::min (rest - g1, 12), juce::Justification::centredLeft, true);

    g.setColour (Theme::line().withAlpha ((juce::uint8) 0x73));
    g.fillRect (0, h - 1, w, 1);
}

} // namespace orvanthe
