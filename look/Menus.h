#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

namespace orvanthe
{

/** Helpers that give every context menu the same trigger, placement and colour-label row.
    Message thread only. */
namespace Menus
{
/** Whether a mouse event asks for a context menu: the right button. On Linux JUCE also counts
    a Ctrl-click as a popup click, but here Ctrl-click is the command-click that toggles a
    selection, so every view decides through this function instead. */
bool isPopupClick (const juce::MouseEvent& e);

/** Options that open a menu at the pointer: the 1 × 1 screen area at the main mouse source's
    position, rounded. Every context menu is shown asynchronously with them. */
juce::PopupMenu::Options atMouse();

/** Adds a row of the nine colour-label swatches (0 for none, then 1 to 8) as item id 1.
    Swatch 0 is filled with `zeroColour` when one is given. A click closes the whole menu, then
    calls `onPick` with the label, or with 0 when it is the `current` one. */
void addColorSwatchRow (
    juce::PopupMenu& menu, int current, std::optional<juce::Colour> zeroColour, std::function<void (int)> onPick);
} // namespace Menus

} // namespace orvanthe
