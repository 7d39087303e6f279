/*
 * Passes key presses straight to handleKey and checks both its answer and what the key did to the
 * PlayerModel. A table covers single presses, each on a component of its own; the fixture tests
 * cover sequences and special states, such as an open notes viewer or a staged import. Undo is
 * observed through a step pushed beforehand whose action only sets a flag. Each test points
 * ORVANTHE_LIBRARY_ROOT at a temporary folder before it builds a component.
 */
#include "app/MainComponent.h"

#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

using Mods = juce::ModifierKeys;
using Area = MainComponent::PointerArea;

constexpr int ctrl = Mods::ctrlModifier, shift = Mods::shiftModifier, alt = Mods::altModifier;

struct ShortcutFixture : ::testing::Test
{
    // The order of these members matters: the folder must exist before the variable names it, the
    // variable must be set before the component is built, and the model reference needs the
    // component.
    test::TempFolder library;
    test::ScopedEnvironmentVariable root { "ORVANTHE_LIBRARY_ROOT", library.path().getFullPathName() };
    MainComponent component;
    PlayerModel& model = component.playerModel();
    bool undone = false;

    void SetUp() override { model.pushUndo ("Test", [this] { undone = true; }, {}); }
};

TEST (Shortcuts, KeyTable)
{
    test::TempFolder library;
    test::ScopedEnvironmentVariable root ("ORVANTHE_LIBRARY_ROOT", library.path().getFullPathName());
    struct Row
    {
        const char* name;
        juce::KeyPress key;
        Area area;
        // What handleKey must return; false means the component leaves the key unused.
        bool handled;
        // Checks the model after the key; the flag tells whether the pushed undo step ran.
        std::function<bool (const PlayerModel&, bool undone)> changed;
    };
    // For rows where only the return value is checked.
    const auto nothing = [] (const PlayerModel&, bool) { return true; };
    // Near misses sit beside the keys they resemble: Ctrl+Up takes semitones from 0 to 1, while
    // Ctrl+Shift+Up is refused and leaves 0. The area counts too: a plain Up raises the speed, but
    // over the sidebar it is handled with the speed still at 1.0.
    const Row rows[] = {
        { "Ctrl+Up", { juce::KeyPress::upKey, ctrl, 0 }, Area::None, true, [] (auto& m, bool) { return m.semitones == 1; } },
        { "Ctrl+Shift+Up", { juce::KeyPress::upKey, ctrl | shift, 0 }, Area::None, false, [] (auto& m, bool) { return m.semitones == 0; } },
        { "Alt+Down", { juce::KeyPress::downKey, alt, 0 }, Area::None, true, [] (auto& m, bool) { return m.cents == -1; } },
        { "Up over the waveform", { juce::KeyPress::upKey, 0, 0 }, Area::None, true, [] (auto& m, bool) { return m.speed > 1.0; } },
        { "Up over the library list", { juce::KeyPress::upKey, 0, 0 }, Area::Sidebar, true, [] (auto& m, bool) { return m.speed == 1.0; } },
        { "Shift+Space", { juce::KeyPress::spaceKey, shift, ' ' }, Area::None, false, nothing },
        { "Space", { juce::KeyPress::spaceKey, 0, ' ' }, Area::None, true, nothing },
        { "Ctrl+Z as a control character", { 'Z', ctrl, 0x1a }, Area::None, true, [] (auto&, bool u) { return u; } },
        { "Ctrl+Shift+Z", { 'Z', ctrl | shift, 0x1a }, Area::None, false, [] (auto&, bool u) { return ! u; } },
        { "Shift+?", { '/', shift, '?' }, Area::None, true, [] (auto& m, bool) { return m.cheatSheetOpen; } },
        { "v", { 'V', 0, 'v' }, Area::None, true, [] (auto& m, bool) { return m.videoVisible; } },
        { "Ctrl+=", { '=', ctrl, '=' }, Area::None, true, nothing },
        { "Alt++", { '+', alt, '+' }, Area::None, false, nothing },
        { "Shift+0 types )", { '0', shift, ')' }, Area::None, false, nothing },
        { "M with caps lock", { 'M', 0, 'M' }, Area::None, false, nothing },
        { "g without a selection", { 'G', 0, 'g' }, Area::None, false, nothing },
        { "n without a loop", { 'N', 0, 'n' }, Area::None, false, nothing },
        { "Return without a track", { juce::KeyPress::returnKey, 0, '\r' }, Area::None, false, nothing },
        { "Backspace with nothing selected", { juce::KeyPress::backspaceKey, 0, 0 }, Area::None, false, nothing },
        { "j", { 'J', 0, 'j' }, Area::None, false, nothing },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A new component for each row, so that a sheet opened or a pitch changed by one key can't
        // affect the next.
        MainComponent fresh;
        auto& m = fresh.playerModel();
        bool ran = false;
        m.pushUndo ("Test", [&ran] { ran = true; }, {});
        EXPECT_EQ (fresh.handleKey (row.key, row.area), row.handled);
        EXPECT_TRUE (row.changed (m, ran));
    }
}

TEST_F (ShortcutFixture, ResetsGoByTheModifiers)
{
    // Both values start away from their defaults, so each reset also shows that it leaves the
    // other alone: Ctrl+0 clears the semitones while the speed stays above 1.0.
    model.setSemitones (3);
    model.bumpSpeed (2);
    EXPECT_TRUE (component.handleKey ({ '0', ctrl, '0' }, Area::None));
    EXPECT_EQ (model.semitones, 0);
    EXPECT_GT (model.speed, 1.0);
    EXPECT_TRUE (component.handleKey ({ '0', 0, '0' }, Area::None));
    EXPECT_EQ (model.speed, 1.0);
}

TEST_F (ShortcutFixture, TheNotesViewerTakesEveryKey)
{
    model.notesViewerOpen = true;
    component.updatePanels();
    // Without the viewer, the table has J and Return refused and Ctrl+Up changing the pitch; here
    // all three are taken and the semitones stay at 0.
    for (const auto& key : { juce::KeyPress ('J', 0, 'j'), juce::KeyPress (juce::KeyPress::returnKey),
                             juce::KeyPress (juce::KeyPress::upKey, ctrl, 0) })
        EXPECT_TRUE (component.handleKey (key, Area::None));
    EXPECT_EQ (model.semitones, 0);
    EXPECT_TRUE (model.notesViewerOpen);

    // With the viewer open, Ctrl+Shift+Z does run the undo step, unlike in the table.
    EXPECT_TRUE (component.handleKey ({ 'Z', ctrl | shift, 0x1a }, Area::None));
    EXPECT_TRUE (undone);
    EXPECT_TRUE (component.handleKey ({ juce::KeyPress::escapeKey, shift, 0 }, Area::None));
    EXPECT_FALSE (model.notesViewerOpen);
}

TEST_F (ShortcutFixture, APendingSheetBlocksTheKeys)
{
    // One default-constructed import is enough to count as pending. Both keys below are handled in
    // the table, so a refusal here comes from the sheet.
    model.stagedImports = std::vector<StagedImport> (1);
    EXPECT_FALSE (component.handleKey ({ '/', shift, '?' }, Area::None));
    EXPECT_FALSE (component.handleKey ({ 'Z', ctrl, 0x1a }, Area::None));
    EXPECT_FALSE (model.cheatSheetOpen);
    EXPECT_FALSE (undone);
}

} // namespace
} // namespace orvanthe
