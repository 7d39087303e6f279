// The program's keyboard shortcuts: the root view's key handler and its table.

#include "app/MainComponent.h"

#include "app/WindowAppearance.h"

namespace orvanthe
{
namespace
{

bool isPlain (const juce::ModifierKeys& mods)
{
    return ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown();
}

bool isShiftOnly (const juce::ModifierKeys& mods)
{
    return mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown();
}

bool isAltOnly (const juce::ModifierKeys& mods)
{
    return mods.isAltDown() && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isCommandDown();
}

// Leaves Ctrl untested on purpose: on Linux JUCE's command modifier is Ctrl itself, so asking for
// Ctrl to be up would make this false for every key.
bool isCommand (const juce::ModifierKeys& mods)
{
    return mods.isCommandDown() && ! mods.isShiftDown() && ! mods.isAltDown();
}

// X11 turns Ctrl+letter into a control character, so letters held with Ctrl are told by key code.
bool isLetter (const juce::KeyPress& key, juce::juce_wchar letter)
{
    // Only the key code is raised to upper case, so `letter` has to be a capital: 'q' would never
    // match.
    return juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()) == letter;
}

} // namespace

MainComponent::PointerArea MainComponent::pointerArea() const
{
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    if (under == nullptr)
        return PointerArea::None;
    // The pointer is often over a child of the view, so descendants count as well as the view
    // itself. A component in some other window matches neither test and ends as None.
    if (under == sidebar.get() || sidebar->isParentOf (under))
        return PointerArea::Sidebar;
    if (notesPanel->isVisible() && (under == notesPanel.get() || notesPanel->isParentOf (under)))
        return PointerArea::NotesPanel;
    return PointerArea::None;
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    return handleKey (key, pointerArea());
}

// Tests run from the widest claim to the narrowest: keys that work everywhere, the open notes
// viewer, a sheet or text field, named keys, Ctrl with a letter, then typed characters. The order
// matters, as each stage relies on the earlier ones having returned. True uses the key up; false
// lets JUCE offer it elsewhere.
bool MainComponent::handleKey (const juce::KeyPress& key, PointerArea area)
{
    auto& m = *model;
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::F11Key && ! mods.isAnyModifierKeyDown())
    {
        toggleNativeFullScreen (*this);
        return true;
    }
    // The modifiers are compared exactly, so Ctrl+Shift+Q does not quit.
    if (mods == juce::ModifierKeys::ctrlModifier && isLetter (key, 'Q'))
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
        return true;
    }

    // Space is passed on as a new key press without modifiers, so Shift+Space and Ctrl+Space act
    // in the viewer as plain Space. Other keys held with Ctrl, apart from undo, are swallowed
    // here.
    if (m.notesViewerOpen)
    {
        // The viewer uses up every key; only a few act.
        if (code == juce::KeyPress::escapeKey)
            m.setNotesViewerOpen (false);
        else if (mods.isCommandDown() && isLetter (key, 'Z'))
            m.undoLast();
        else if (code == juce::KeyPress::spaceKey)
            notesViewer->handleKey (juce::KeyPress (juce::KeyPress::spaceKey));
        else if (! mods.isCommandDown())
            notesViewer->handleKey (key);
        return true;
    }

    // JUCE offers a key to the focused component first and then to its parents, so keys that a
    // text field declines arrive here. They must not act as shortcuts while the user is typing.
    if (anySheetPending() || dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    const bool plain = isPlain (mods), shiftOnly = isShiftOnly (mods), altOnly = isAltOnly (mods),
               command = isCommand (mods), commandHeld = mods.isCommandDown();

    if (code == juce::KeyPress::spaceKey)
    {
        if (! plain)
            return false;
        m.togglePlayPause();
        return true;
    }
    if (code == juce::KeyPress::returnKey)
    {
        const auto track = m.selectedTrack();
        if (! plain || ! track)
            return false;
        m.promptEditInfo (*track);
        return true;
    }
    if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
    {
        if (! plain)
            return false;
        // A targeted note wins over tracks; after it comes the sidebar's selection, and the
        // selected track only when that is empty.
        if (const auto note = m.noteTargetedForDeletion())
        {
            m.requestDeleteNote (*note);
            return true;
        }
        // This is a copy, so adding the selected track below leaves the sidebar's own selection as
        // it was.
        auto targets = m.sidebarSelection;
        if (targets.empty())
            if (const auto track = m.selectedTrack())
                targets.insert (track->id);
        if (targets.empty())
            return false;
        m.requestDelete (targets);
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        // Up counts as +1 for pitch and speed, which rise with it. The lists get the step negated,
        // so Up passes -1 and Down passes 1.
        const int step = code == juce::KeyPress::upKey ? 1 : -1;
        if (command)
            m.setSemitones (m.semitones + step);
        else if (altOnly)
            m.setCents (m.cents + step);
        else if (! plain)
            return false;
        else if (area == PointerArea::Sidebar)
            m.selectAdjacentTrack (-step);
        else if (area == PointerArea::NotesPanel)
            m.selectAdjacentNote (-step);
        else
            m.bumpSpeed (step);
        return true;
    }
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        // The sign gives each distance its direction: Left passes -0.1 with Alt, -1 with Shift and
        // -5 alone.
        const double sign = code == juce::KeyPress::rightKey ? 1.0 : -1.0;
        if (altOnly)
            m.nudgeNearestLoopEdge (0.1 * sign);
        else if (shiftOnly)
            m.seekBy (1.0 * sign);
        else if (plain)
            m.seekBy (5.0 * sign);
        else
            return false;
        return true;
    }
    if (code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey)
    {
        if (! plain)
            return false;
        m.seekTo (code == juce::KeyPress::homeKey ? m.trimmedStart() : m.trimmedEnd());
        return true;
    }

    // Letter rows held with Ctrl go by key code.
    if (command)
    {
        if (isLetter (key, 'L'))
        {
            m.jumpToLoopStart();
            return true;
        }
        if (isLetter (key, 'O'))
        {
            sidebar->presentOpenPanel();
            return true;
        }
        if (isLetter (key, 'Z'))
        {
            m.undoLast();
            return true;
        }
        if (isLetter (key, 'R'))
        {
            if (! m.recordingAvailable())
                return false;
            // One shortcut both starts and stops; the recorder's own state decides which, so
            // nothing has to be remembered here.
            if (m.recorder.isRecording())
                m.stopSystemRecordingAndImport();
            else
                m.startSystemRecording();
            return true;
        }
    }

    const auto typed = key.getTextCharacter();
    // Text below 32 is a control character or no text at all, and then the key code stands in. A
    // press with text 0 and key code 48 gives '0', so Ctrl+0 is still recognised below.
    const auto c = typed >= 32 ? typed : (juce::juce_wchar) code;

    // No modifier is tested because many keyboard layouts need Shift to type this character.
    if (c == '?')
    {
        m.setCheatSheetOpen (! m.cheatSheetOpen);
        return true;
    }
    // Uses `commandHeld` rather than `command`, which refuses Shift: '+' and '_' need Shift on
    // many layouts. Taking '=' and '-' too lets the same keys zoom without it.
    if (commandHeld && (c == '+' || c == '=' || c == '-' || c == '_'))
    {
        m.keyboardZoom (c == '+' || c == '=' ? 1 : -1);
        return true;
    }
    if (c == '0' && (plain || command))
    {
        if (plain)
            m.resetSpeed();
        else
            m.resetPitch();
        return true;
    }
    if (c >= '1' && c <= '9' && plain)
    {
        // The digit's character code becomes its number: '3' is 51 and '0' is 48, which gives
        // marker 3. Zero is taken by the resets above.
        m.jumpToMarker ((int) (c - '0'));
        return true;
    }

    // Both cases are accepted with or without Shift, so Caps Lock makes no difference to the
    // shortcuts that use this.
    const bool plainOrShift = plain || shiftOnly;
    if ((c == 'F' || c == 'f') && plainOrShift)
    {
        m.smartZoomWaveform();
        return true;
    }
    if ((c == 'G' || c == 'g') && plainOrShift)
    {
        if (m.sidebarSelection.empty())
            return false;
        m.promptNewGroup (m.sidebarSelection);
        return true;
    }
    if ((c == 'L' || c == 'l') && plainOrShift)
    {
        m.toggleLoop();
        return true;
    }
    if (c == 'm' && plain)
    {
        m.addMarkerAtPlayhead();
        return true;
    }
    // Shift, not the letter's case, marks this as removal: with Caps Lock on, Shift can type a
    // small 'm'. The test above needs a plain key, so it does not catch that.
    if ((c == 'M' || c == 'm') && shiftOnly)
    {
        m.removeNearestMarker();
        return true;
    }
    if ((c == 'V' || c == 'v') && plain)
    {
        m.setVideoVisible (! m.videoVisible);
        return true;
    }
    if ((c == '[' || c == ']') && plain)
    {
        if (c == '[')
            m.setLoopStartAtPlayhead();
        else
            m.setLoopEndAtPlayhead();
        return true;
    }
    if (c == 'n' && plain)
    {
        // Both loop ends are checked before they are read. Ends at 2.00 and 2.04 are 0.04 apart
        // and refused, as are ends in reverse order, whose difference is negative.
        if (! m.selectedTrack() || ! m.loopA || ! m.loopB || *m.loopB - *m.loopA < 0.05)
            return false;
        m.promptSaveSelectionAsNote();
        return true;
    }
    return false;
}

} // namespace orvanthe
