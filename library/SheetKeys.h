#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

class SheetBase;

namespace SheetKeys
{
/** Return and Escape in the editor go on to the sheet, whose own handling runs the primary or
    the cancel action within that key, as it looks them up then: callbacks assigned after wiring
    count. A text editor would otherwise take both keys and act on them a message later, by
    which time a key typed straight after had gone into the field. Message thread only. */
void wire (juce::TextEditor& editor, SheetBase& sheet);
} // namespace SheetKeys

} // namespace orvanthe
