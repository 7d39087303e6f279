#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

} // namespace Menus

} // namespace orvanthe
