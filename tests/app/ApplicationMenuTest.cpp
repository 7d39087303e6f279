/*
 * Builds the application's menus while no main window exists, flattens each into plain records and
 * compares their ids, texts, shortcuts and states with the expected ones. It ends by selecting two
 * items that act on the window.
 */
#include "app/OrvantheApplication.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

struct MenuItemText
{
    int id;
    juce::String text, shortcut;
    bool enabled, ticked;
};

// Separators are left out, so sizes and indexes in the test count real items. The iterator isn't
// asked to recurse, so a submenu would count as one item.
std::vector<MenuItemText> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItemText> items;
    // The iterator starts before the first item, so next() has to succeed before getItem() may be
    // called.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        items.push_back ({ item.itemID, item.text, item.shortcutKeyDescription, item.isEnabled, item.isTicked });
    }
    return items;
}

TEST (ApplicationMenu, NamesTextsAndShortcutsBeforeTheWindowExists)
{
    OrvantheApplication app;
    EXPECT_EQ (app.getMenuBarNames(), juce::StringArray ({ "Orvanthe", "View", "Playback" }));

    const auto application = itemsOf (app.getMenuForIndex (0, "Orvanthe"));
    // Asserted rather than expected, because the indexing below would read past the end of a
    // shorter vector.
    ASSERT_EQ (application.size(), 2u) << "no update item: updates are not configured";
    EXPECT_EQ (application[0].id, OrvantheApplication::About);
    EXPECT_EQ (application[0].text, "About Orvanthe");
    EXPECT_EQ (application[1].text, "Quit");
    EXPECT_EQ (application[1].shortcut, "Ctrl+Q");

    const auto view = itemsOf (app.getMenuForIndex (1, "View"));
    ASSERT_EQ (view.size(), 1u);
    EXPECT_EQ (view[0].id, OrvantheApplication::FullScreen);
    EXPECT_EQ (view[0].text, "Enter Full Screen");
    EXPECT_EQ (view[0].shortcut, "F11");
    EXPECT_TRUE (view[0].enabled);

    const auto playback = itemsOf (app.getMenuForIndex (2, "Playback"));
    ASSERT_EQ (playback.size(), 1u);
    EXPECT_EQ (playback[0].text, "Pause in Place");
    EXPECT_FALSE (playback[0].enabled);
    EXPECT_FALSE (playback[0].ticked);

    // Without a window these do nothing rather than fail.
    app.menuItemSelected (OrvantheApplication::FullScreen, 1);
    app.menuItemSelected (OrvantheApplication::PauseInPlace, 2);
}

} // namespace
} // namespace orvanthe
