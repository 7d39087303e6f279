/*
 * Builds a two-column table of shortcuts, measures it to size itself, and listens to the call-out
 * around it for the closing keys. The constructor fills `rows` and `keysWidth`, which `paint`
 * later reads, so its size formula and the heights cut in `paint` must agree. When the sheet
 * enters or leaves a call-out, `parentHierarchyChanged` moves the key listener; a closing key then
 * goes through `keyPressed` to `close`, which takes the box down before it runs the callback.
 */
#include "app/CheatSheetView.h"

#include "look/AppFonts.h"
#include "look/Theme.h"

namespace orvanthe
{
namespace
{

// JUCE takes a plain `const char*` as ASCII, so the arrows and dashes in the table have to be
// marked as UTF-8.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

} // namespace

CheatSheetView::CheatSheetView (bool pauseInPlace)
{
    // Some literals are split after an escape because a hex escape takes in every hex digit that
    // follows: in "\x92" "5s" the 5 would otherwise become part of the escape.
    const char* const table[][2] = {
        { "Space", pauseInPlace ? "play / pause in place" : "play / stop, back to start" },
        { "Playback menu",
          pauseInPlace ? "Pause in Place is on \xe2\x80\x94 untick to go back to start"
                       : "Pause in Place \xe2\x80\x94 Space resumes where you stopped" },
        { "\xe2\x86\x90 / \xe2\x86\x92", "seek \xe2\x88\x92" "5s / +5s" },
        { "Shift+\xe2\x86\x90 / Shift+\xe2\x86\x92", "seek \xe2\x88\x92" "1s / +1s" },
        { "\xe2\x86\x91 / \xe2\x86\x93", "speed +5% / \xe2\x88\x92" "5%" },
        { "\xe2\x86\x91 / \xe2\x86\x93 over sidebar", "previous / next track" },
        { "G", "group the selected tracks" },
        { "Ctrl+R", "record system audio / stop & save" },
        { "click note tag", "loop + play that passage" },
        { "Ctrl+Z", "undo \xe2\x80\x94 deletes and renames" },
        { "Ctrl+\xe2\x86\x91 / Ctrl+\xe2\x86\x93", "semitone up / down" },
        { "Alt+\xe2\x86\x91 / Alt+\xe2\x86\x93", "cents +1 / \xe2\x88\x92" "1" },
        { "[ / ]", "set loop start / end at playhead" },
        { "L", "toggle loop" },
        { "M / Shift+M", "drop marker / remove nearest" },
        { "1\xe2\x80\x93" "9", "jump to marker n" },
        { "hover marker/note", "shows \xc3\x97 to delete" },
        { "drag marker", "move it along the track" },
        { "F", "zoom to loop / back to fit" },
        { "V", "show / hide the video (tracks imported from one)" },
        { "Ctrl++ / Ctrl+\xe2\x88\x92", "zoom waveform at playhead" },
        { "Home / End", "jump to start / end" },
        { "Alt+\xe2\x86\x90 / Alt+\xe2\x86\x92", "nudge nearest loop edge \xe2\x88\x93" "100ms" },
        { "0", "reset speed to 100%" },
        { "Ctrl+0", "reset pitch to 0" },
        { "Ctrl+L", "jump to loop start" },
        { "Ctrl+O", "add audio files" },
        { "Return", "edit track info (song/soloist/instrument/year)" },
        { "dbl-click track", "play it from where you left off" },
        { "Backspace", "delete selected note, else the track (both gated)" },
        { "drag waveform", "select a section \xe2\x86\x92 loops it" },
        { "n", "save the selection as a note" },
        { "right-click selection", "Save Selection as New Track\xe2\x80\xa6 (one per solo)" },
        { "drag inside loop", "slide the whole loop" },
        { "Alt-drag inside loop", "draw a new selection instead" },
        // X11 has no pinch and no sideways scroll: the wheel and Ctrl+wheel zoom, Shift+wheel pans.
        { "wheel / Ctrl+wheel", "zoom waveform at pointer" },
        { "Shift+wheel / middle-drag", "pan zoomed waveform" },
        { "dbl-click waveform", "zoom to loop / back to fit" },
        { "Esc in search", "clear it and hand the keyboard back" },
        { "notes viewer", "click plays \xc2\xb7 dbl-click opens \xc2\xb7 F fits \xc2\xb7 Esc back" },
        { "wheel / Shift+wheel", "zoom / pan the notes viewer" },
        { "F11", "full screen" },
        { "?", "this cheat sheet" },
    };

    const auto font = AppFonts::font (10, AppFonts::Weight::Regular);
    const auto bold = AppFonts::font (10, AppFonts::Weight::Bold);
    // Each column is measured in the font it is painted in, regular for descriptions and bold for
    // keys; bold text measured as regular could come out too narrow.
    float widest = 0.0f, widestKeys = 0.0f;
    for (const auto& row : table)
    {
        rows.emplace_back (utf8 (row[0]), utf8 (row[1]));
        widest = std::max (widest, font.getStringWidthFloat (rows.back().second));
        widestKeys = std::max (widestKeys, bold.getStringWidthFloat (rows.back().first));
    }
    // Linux key names ("Shift+", "Ctrl+") are longer than the symbols, so the keys column grows to fit.
    keysWidth = std::max (92, (int) std::ceil (widestKeys));
    // The 42 is two margins of 14, the 10 between the columns and 4 to spare. The 78 is the
    // margins (28), the heading and its gap (18), the gap before the note (4) and the note (28).
    // Ten rows would give 160 + 78 = 238.
    setSize ((int) std::ceil (widest) + 42 + keysWidth, 16 * (int) rows.size() + 78);
}

// The call-out keeps a plain pointer to its listener and may outlive the sheet, so the sheet has
// to take itself off.
CheatSheetView::~CheatSheetView()
{
    if (auto* box = callOut.getComponent())
        box->removeKeyListener (this);
}

void CheatSheetView::parentHierarchyChanged()
{
    // The call-out is modal and the key target itself, so its keys come here first.
    auto* box = findParentComponentOfClass<juce::CallOutBox>();
    // A change anywhere above the sheet leads here, often with the same box, or still with none.
    if (box == callOut.getComponent())
        return;
    if (auto* previous = callOut.getComponent())
        previous->removeKeyListener (this);
    // Null once the sheet has left its call-out; the old box has been dropped by then and no new
    // one is listened to.
    callOut = box;
    if (box != nullptr)
        box->addKeyListener (this);
}

bool CheatSheetView::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();
    // Shift is left out of this test, because many keyboard layouts need it to type a question
    // mark.
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;
    // The question mark is matched by the character typed, which works on any layout, and Escape
    // by its key code. Other keys return false and travel on.
    if (key.getTextCharacter() != '?' && ! key.isKeyCode (juce::KeyPress::escapeKey))
        return false;
    close();
    return true;
}

void CheatSheetView::close()
{
    // What the call-out's own dismissal does a message later.
    if (auto* box = callOut.getComponent())
    {
        box->exitModalState (0);
        box->setVisible (false);
    }
    // Runs even when there was no call-out to take down. Nothing of the sheet is used after it.
    if (onClose)
        onClose();
}

void CheatSheetView::paint (juce::Graphics& g)
{
    g.fillAll (Theme::surface());
    auto area = getLocalBounds().reduced (14);
    area.setSize (std::max (0, area.getWidth()), std::max (0, area.getHeight()));
    const auto bold = AppFonts::font (10, AppFonts::Weight::Bold);
    const auto regular = AppFonts::font (10, AppFonts::Weight::Regular);

    g.setFont (bold);
    g.setColour (Theme::inkMuted());
    g.drawText ("Keys", area.removeFromTop (std::min (16, area.getHeight())), juce::Justification::centredLeft);
    area.removeFromTop (std::min (2, area.getHeight()));

    g.setColour (Theme::ink());
    for (const auto& [keys, description] : rows)
    {
        // Takes no more than is left: with 10 px remaining the strip is 10 px high, and later rows
        // get an empty one.
        auto strip = area.removeFromTop (std::min (16, area.getHeight()));
        g.setFont (bold);
        g.drawText (keys, strip.removeFromLeft (std::min (keysWidth, strip.getWidth())), juce::Justification::centredLeft);
        strip.removeFromLeft (std::min (10, strip.getWidth()));
        g.setFont (regular);
        g.drawText (description, strip, juce::Justification::centredLeft);
    }

    area.removeFromTop (std::min (4, area.getHeight()));
    g.setFont (regular);
    g.setColour (Theme::inkMuted());
    g.drawFittedText (utf8 ("Shortcuts are inert while typing \xe2\x80\x94 except space,\nwhich always works with the pointer over the waveform"),
                      area.withHeight (std::min (28, area.getHeight())), juce::Justification::topLeft, 2);
}

} // namespace orvanthe
