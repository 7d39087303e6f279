/*
 * Singles out right-button presses, whatever modifier keys are held down.
 */
#include "app/Menus.h"

namespace orvanthe
{

bool Menus::isPopupClick (const juce::MouseEvent& e)
{
    return e.mods.isRightButtonDown();
}

} // namespace orvanthe
