#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

class SheetBase;

namespace SheetKeys
{
/** Return in the editor runs the sheet's onPrimary and Escape its onCancel, each looked up when
    the key arrives, so callbacks assigned after wiring count. The sheet must outlive the editor
    (it owns it). Message thread only. */
void wire (juce::TextEditor& editor, SheetBase& sheet);
} // namespace SheetKeys

} // namespace orvanthe
