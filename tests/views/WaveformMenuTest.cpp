/*
 * Builds the canvas's context menu without showing it, flattens it into a map from item text to
 * state, and checks which items are enabled or ticked for a given model. Actions are called
 * straight from the map or the menu, and their effect is read back from the model. A menu
 * describes the moment it was built, so a test that changes the model builds a new one, unless it
 * is the old values it wants to check.
 */
#include "CanvasFixture.h"

#include <map>

namespace orvanthe::test
{
namespace
{

struct ItemState
{
    bool enabled = false;
    bool ticked = false;
    std::function<void()> action;
    bool hasSubMenu = false;
};

// Lists the top level only, since the iterator does not enter submenus by default. Items with the
// same text would overwrite each other. The action is copied out, so it can still be called once
// the menu itself is gone.
std::map<juce::String, ItemState> itemsOf (const juce::PopupMenu& menu)
{
    std::map<juce::String, ItemState> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator)
            items[item.text] = { item.isEnabled, item.isTicked, item.action, item.subMenu != nullptr };
    }
    return items;
}

// The ellipsis is three UTF-8 bytes, so the text goes through CharPointer_UTF8; a juce::String
// made from a plain char pointer expects ASCII.
const juce::String addNoteText = juce::String (juce::CharPointer_UTF8 ("Add Note\xe2\x80\xa6"));
const juce::String saveSelectionText
    = juce::String (juce::CharPointer_UTF8 ("Save Selection as New Track\xe2\x80\xa6"));

using WaveformMenu = CanvasFixture;

TEST_F (WaveformMenu, WithoutATrackEveryItemIsDisabled)
{
    model.selectedTrackID.reset();
    const auto items = itemsOf (canvas.buildContextMenu());
    EXPECT_EQ (items.count ("Notes"), 0u);
    for (const auto& [text, state] : items)
    {
        EXPECT_FALSE (state.enabled) << text;
        EXPECT_FALSE (state.ticked) << text;
    }
    // The count keeps the loop above from passing on an empty map.
    EXPECT_EQ (items.size(), 10u);
}

struct MenuCase
{
    const char* name;
    std::optional<double> a, b;
    bool realMedia;
    bool addNote, saveSelection, clearSelection, clearAll;
};

TEST_F (WaveformMenu, LoopItemsFollowTheCommittedLoopAndTheMedia)
{
    const auto realId = harness.addTrack ("Real", 1.0);
    // A note needs a loop that is long enough, and 0.04 s is not; saving the selection needs real
    // media as well. Clear Selection is enabled even when just one end is set, while Clear All is
    // not.
    const MenuCase cases[] = {
        { "a loop of 0.04 s", 0.2, 0.24, true, false, false, true, true },
        { "a valid loop on real media", 0.2, 0.5, true, true, true, true, true },
        { "a valid loop on missing media", 0.2, 0.5, false, true, false, true, true },
        { "only the end set", std::nullopt, 0.5, false, false, false, true, false },
        { "no loop", std::nullopt, std::nullopt, false, false, false, false, false },
    };
    for (const auto& c : cases)
    {
        // The track is selected before the loop is set, so that selecting cannot disturb the row's
        // values.
        model.select (c.realMedia ? realId : trackId, false);
        model.loopA = c.a;
        model.loopB = c.b;
        const auto items = itemsOf (canvas.buildContextMenu());
        EXPECT_EQ (items.at (addNoteText).enabled, c.addNote) << c.name;
        EXPECT_EQ (items.at (saveSelectionText).enabled, c.saveSelection) << c.name;
        EXPECT_EQ (items.at ("Clear Selection").enabled, c.clearSelection) << c.name;
        EXPECT_EQ (items.at ("Clear All").enabled, c.clearAll) << c.name;
        EXPECT_TRUE (items.at ("Add Marker at Playhead").enabled) << c.name;
    }
}

TEST_F (WaveformMenu, ZoomToFitOnlyWhileZoomedIn)
{
    EXPECT_FALSE (itemsOf (canvas.buildContextMenu()).at ("Zoom to Fit").enabled);
    // 99.9995 s of a 100 s track still counts as the whole track, so a rounding difference does
    // not enable the item.
    model.viewSpan = 100.0 - 0.0005;
    EXPECT_FALSE (itemsOf (canvas.buildContextMenu()).at ("Zoom to Fit").enabled);
    model.viewStart = 10.0;
    model.viewSpan = 50.0;
    const auto items = itemsOf (canvas.buildContextMenu());
    ASSERT_TRUE (items.at ("Zoom to Fit").enabled);
    items.at ("Zoom to Fit").action();
    EXPECT_EQ (model.viewSpan, 0.0);
    EXPECT_EQ (model.viewStart, 0.0);
}

TEST_F (WaveformMenu, ActionsUseTheValuesTakenWhenTheMenuOpened)
{
    const auto first = itemsOf (canvas.buildContextMenu());
    EXPECT_FALSE (first.at ("Ignore Silence at Start").ticked);
    // The action sets the opposite of the value read when the menu was built. Called twice from
    // one menu it sets true both times, where a live toggle would end at false.
    first.at ("Ignore Silence at Start").action();
    first.at ("Ignore Silence at Start").action();
    EXPECT_TRUE (model.selectedTrack()->trimStartSilence);

    const auto second = itemsOf (canvas.buildContextMenu());
    EXPECT_TRUE (second.at ("Ignore Silence at Start").ticked);
    second.at ("Ignore Silence at Start").action();
    EXPECT_FALSE (model.selectedTrack()->trimStartSilence);
}

TEST_F (WaveformMenu, NotesGetASubmenuEachAndTheNoteItemsActOnTheCopy)
{
    EXPECT_EQ (itemsOf (canvas.buildContextMenu()).count ("Notes"), 0u);
    EXPECT_FALSE (itemsOf (canvas.buildContextMenu()).at ("Clear Notes").enabled);
    addNote (10.0, 20.0, "Head");
    // The menu is kept in a variable because it is walked again after the note has changed.
    const auto menu = canvas.buildContextMenu();
    const auto items = itemsOf (menu);
    ASSERT_TRUE (items.at ("Notes").hasSubMenu);
    EXPECT_TRUE (items.at ("Clear Notes").enabled);

    // The note moves to 40 to 50 s behind the open menu. Its Loop item must still use the 10 to 20
    // s it was built with.
    harness.editTrack (trackId,
        [] (Track& t)
        {
            t.licks[0].a = 40.0;
            t.licks[0].b = 50.0;
        });
    // The second argument makes the iterator go into the submenus as well.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == "Loop")
            it.getItem().action();
    EXPECT_EQ (model.loopA, 10.0);
    EXPECT_EQ (model.loopB, 20.0);
}

} // namespace
} // namespace orvanthe::test
