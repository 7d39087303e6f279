/*
 * Tests the popup-menu helpers: which clicks open a menu, where it opens, and how the row of
 * colour swatches reacts to the pointer and reports a pick. Most tests take the row out of an
 * unopened menu, size it by hand, send it made-up mouse events and read pixels from a snapshot.
 * The last one opens a real menu, finds the row among the desktop windows and checks that the
 * windows are gone before the pick is reported, so it needs a display.
 */
#include "look/Menus.h"
#include "look/Theme.h"
#include "tests/support/GuiTesting.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

using test::mouseEvent;

/** The swatch row of a menu that holds one, sized as the menu would. */
juce::PopupMenu::CustomComponent& swatchRowOf (const juce::PopupMenu& menu)
{
    // The iterator starts before the first item, so next must be called before getItem.
    juce::PopupMenu::MenuItemIterator items (menu);
    EXPECT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, 1);
    EXPECT_TRUE (items.getItem().text.isEmpty());
    auto& row = *items.getItem().customComponent;
    int w = 0, h = 0;
    // Outside a menu window nothing lays the row out, and without a size there would be nothing to
    // snapshot.
    row.getIdealSize (w, h);
    row.setSize (w, h);
    return row;
}

TEST (MenusTest, PopupClickIsTheRightButtonOnly)
{
    juce::Component c;
    using M = juce::ModifierKeys;
    // Ctrl neither stops a right click from counting nor turns a left click into a popup click.
    EXPECT_TRUE (Menus::isPopupClick (mouseEvent (c, {}, M (M::rightButtonModifier))));
    EXPECT_TRUE (Menus::isPopupClick (mouseEvent (c, {}, M (M::rightButtonModifier | M::ctrlModifier))));
    EXPECT_FALSE (Menus::isPopupClick (mouseEvent (c, {}, M (M::leftButtonModifier))));
    EXPECT_FALSE (Menus::isPopupClick (mouseEvent (c, {}, M (M::leftButtonModifier | M::ctrlModifier))));
}

TEST (MenusTest, AtMouseTargetsThePointer)
{
    const auto p = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    EXPECT_EQ (Menus::atMouse().getTargetScreenArea(),
        juce::Rectangle<int> (juce::roundToInt (p.x), juce::roundToInt (p.y), 1, 1));
}

TEST (MenusTest, SwatchUnderThePointer)
{
    juce::PopupMenu menu;
    Menus::addColorSwatchRow (menu, 0, std::nullopt, nullptr);
    auto& row = swatchRowOf (menu);
    EXPECT_EQ (row.getWidth(), 218);
    EXPECT_EQ (row.getHeight(), 26);

    // Which swatch wears the hover ring: its top edge runs along row 2, above the swatches.
    const auto ringed = [&]
    {
        const auto image = test::snapshot (row);
        int found = -1;
        // The probe is at the middle of each swatch: swatch k is centred on x = 12 + 22k + 9. A
        // second ring turns the result into 100, which matches no expected value.
        for (int k = 0; k <= 8; ++k)
            if (image.getPixelAt (22 * k + 21, 2).getAlpha() > 0)
                found = found < 0 ? k : 100;
        return found;
    };

    struct Row
    {
        int x, y, expected;
    };
    // The zones are 22 wide and meet without gaps: 31 is still swatch 0 and 32 is swatch 1. The
    // first reaches back to the left edge, the last ends at 207, and y = 26 still counts while 27
    // does not.
    const Row rows[] = { { 5, 10, 0 }, { 31, 10, 0 }, { 32, 10, 1 }, { 100, 10, 4 }, { 186, 10, 8 }, { 207, 10, 8 },
        { 208, 10, -1 }, { -1, 10, -1 }, { 100, 27, -1 }, { 0, 26, 0 } };
    for (const auto& r : rows)
    {
        row.mouseMove (mouseEvent (row, juce::Point<int> (r.x, r.y).toFloat(), {}));
        EXPECT_EQ (ringed(), r.expected) << r.x << ", " << r.y;
    }
    row.mouseMove (mouseEvent (row, { 100, 10 }, {}));
    EXPECT_EQ (test::snapshot (row).getPixelAt (22 * 4 + 21, 2), Theme::ink()) << "the ring is plain to see";
    row.mouseExit (mouseEvent (row, { 60, 40 }, {}));
    EXPECT_EQ (ringed(), -1);
}

TEST (MenusTest, SwatchZeroTakesTheGivenColour)
{
    // Without a colour the sampled point stays fully transparent; with one it shows exactly that
    // colour.
    juce::PopupMenu plain, tinted;
    Menus::addColorSwatchRow (plain, 2, std::nullopt, nullptr);
    Menus::addColorSwatchRow (tinted, 2, juce::Colour (0xff10a0f0), nullptr);
    // Inside swatch 0, off its diagonal.
    EXPECT_EQ (test::snapshot (swatchRowOf (plain)).getPixelAt (17, 9).getAlpha(), 0);
    EXPECT_EQ (test::snapshot (swatchRowOf (tinted)).getPixelAt (17, 9), juce::Colour (0xff10a0f0));
}

/** The swatch row inside an open menu window, if one is on screen. */
juce::PopupMenu::CustomComponent* openSwatchRow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (window == nullptr || ! window->isVisible())
            continue;
        // A std::function, because the lambda has to call itself to go down through the children.
        std::function<juce::PopupMenu::CustomComponent*(juce::Component&)> find = [&] (juce::Component& c)
        {
            if (auto* row = dynamic_cast<juce::PopupMenu::CustomComponent*> (&c))
                return row;
            for (auto* child : c.getChildren())
                if (auto* row = find (*child))
                    return row;
            // The cast keeps the deduced return type the same as in the other return statements.
            return static_cast<juce::PopupMenu::CustomComponent*> (nullptr);
        };
        if (auto* row = find (*window))
            return row;
    }
    return nullptr;
}

int visibleDesktopWindows()
{
    auto& desktop = juce::Desktop::getInstance();
    int n = 0;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        n += desktop.getComponent (i)->isVisible();
    return n;
}

TEST (MenusTest, WholeMenuClosesBeforeThePick)
{
    if (! test::ensureDisplay() || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no X display";

    struct Case
    {
        int current, clickX, expectedPick;
    };
    // A click on the current swatch 3 (x = 87) picks 0, a click on 0 gives 0, and one on another
    // swatch (x = 153, swatch 6) gives that swatch.
    for (const auto& c : { Case { 3, 12 + 22 * 3 + 9, 0 }, Case { 0, 5, 0 }, Case { 2, 12 + 22 * 6 + 9, 6 } })
    {
        juce::PopupMenu menu;
        std::optional<int> picked;
        int windowsAtPick = -1;
        Menus::addColorSwatchRow (menu, c.current, std::nullopt,
            [&] (int label)
            {
                picked = label;
                windowsAtPick = visibleDesktopWindows();
            });
        menu.addItem (2, "Rename");

        std::optional<int> result;
        menu.showMenuAsync (
            juce::PopupMenu::Options().withTargetScreenArea ({ 100, 100, 1, 1 }), [&] (int id) { result = id; });
        // The menu window is on screen as soon as the call returns. Looked for before any dispatch:
        // a menu closes itself once another program holds the X focus, as the GUI tests sharing
        // one server do.
        auto* row = openSwatchRow();
        ASSERT_NE (row, nullptr);

        // Beyond the last swatch nothing is picked and the menu stays.
        row->mouseUp (mouseEvent (*row, { 208, 10 }));
        EXPECT_FALSE (picked.has_value());
        EXPECT_GT (visibleDesktopWindows(), 0);

        row->mouseUp (mouseEvent (*row, { (float) c.clickX, 10 }));
        // Nothing is dispatched in between, so the pick has to arrive within the mouseUp call
        // itself.
        ASSERT_TRUE (picked.has_value());
        EXPECT_EQ (*picked, c.expectedPick);
        EXPECT_EQ (windowsAtPick, 0);

        // The menu's own result comes through the message loop. The wait is limited to 1000 rounds
        // of 10 ms, and it also keeps the captured locals alive until the callback has run.
        for (int i = 0; i < 1000 && ! result; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        EXPECT_EQ (result, std::optional<int> (1));
    }
}

} // namespace
} // namespace orvanthe
