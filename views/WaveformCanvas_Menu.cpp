/*
 * Builds the waveform's context menu from the model's state at the moment of opening and shows it
 * without blocking. Which items are enabled or ticked is settled while building; the callbacks run
 * later, when an item is picked, so they carry copies of the loop ends, notes and flags they need.
 */
#include "views/WaveformCanvas.h"

#include "look/Menus.h"

#include <algorithm>

namespace orvanthe
{

juce::PopupMenu WaveformCanvas::buildContextMenu()
{
    // The callbacks reach the model through this reference and do not capture the canvas.
    auto& m = model;
    const auto selected = m.selectedTrackID.has_value();
    const auto track = m.selectedTrack();
    const auto loopA = m.loopA;
    const auto loopB = m.loopB;
    const auto markers = m.markers();
    const auto bothEnds = loopA && loopB;
    // The same 0.05 s minimum that mouseDrag keeps between the edges: a loop from 2.00 to 2.04
    // leaves both save items disabled.
    const auto longEnough = bothEnds && *loopB - *loopA >= 0.05;
    const auto hasNotes = track && ! track->licks.empty();

    juce::PopupMenu menu;
    menu.addItem (juce::String (juce::CharPointer_UTF8 ("Add Note\xe2\x80\xa6")), selected && longEnough, false,
        [&m] { m.promptSaveSelectionAsNote(); });
    // The callback dereferences both loop ends unchecked. That holds because a disabled item
    // cannot be picked and longEnough requires both ends.
    menu.addItem (juce::String (juce::CharPointer_UTF8 ("Save Selection as New Track\xe2\x80\xa6")),
        longEnough && track && m.store->fileExists (*track), false,
        [&m, loopA, loopB] { m.saveRangeAsNewTrack (*loopA, *loopB); });
    menu.addItem ("Clear Selection", loopA || loopB, false, [&m] { m.clearLoop(); });
    if (hasNotes)
    {
        juce::PopupMenu notes;
        for (const auto& note : track->licks)
        {
            juce::PopupMenu one;
            // The id and the note are captured by value, as the track copy they come from is gone
            // once this method returns.
            const auto noteId = note.id;
            Menus::addColorSwatchRow (one, note.colorLabel, juce::Colour (0xffffe75c),
                [&m, noteId] (int label) { m.setNoteColor (label, noteId); });
            one.addSeparator();
            one.addItem ("Loop", [&m, note] { m.applyNote (note); });
            one.addItem (juce::String (juce::CharPointer_UTF8 ("Edit Note\xe2\x80\xa6")),
                [&m, note] { m.promptRenameNote (note); });
            one.addItem ("Delete", [&m, note] { m.deleteNote (note); });
            notes.addSubMenu (note.name, one);
        }
        menu.addSubMenu ("Notes", notes);
    }
    menu.addSeparator();
    menu.addItem ("Add Marker at Playhead", selected, false, [&m] { m.addMarkerAtPlayhead(); });
    menu.addItem ("Clear Markers", ! markers.empty(), false, [&m] { m.clearMarkers(); });
    menu.addSeparator();
    menu.addItem ("Clear Notes", hasNotes, false, [&m] { m.clearAllNotes(); });
    menu.addItem ("Clear All", hasNotes || ! markers.empty() || loopA.has_value(), false,
        [&m]
        {
            m.clearAllNotes();
            m.clearMarkers();
            m.clearLoop();
        });
    menu.addSeparator();
    // With 60 s between the trims, a viewSpan of 20 enables the item, while 0 or 60 does not. The
    // 0.001 keeps a rounding difference from counting as zoomed in.
    const auto whole = std::max (0.0, m.trimmedEnd() - m.trimmedStart());
    menu.addItem ("Zoom to Fit", m.viewSpan > 0.0 && m.viewSpan < whole - 0.001, false, [&m] { m.zoomToFit(); });
    menu.addSeparator();
    // The callbacks below set the opposite of the tick shown when the menu opened.
    const auto trimStart = track && track->trimStartSilence;
    const auto trimEnd = track && track->trimEndSilence;
    menu.addItem (
        "Ignore Silence at Start", selected, trimStart, [&m, trimStart] { m.setTrimStartSilence (! trimStart); });
    menu.addItem ("Ignore Silence at End", selected, trimEnd, [&m, trimEnd] { m.setTrimEndSilence (! trimEnd); });
    return menu;
}

void WaveformCanvas::showContextMenu()
{
    buildContextMenu().showMenuAsync (Menus::atMouse());
}

} // namespace orvanthe
