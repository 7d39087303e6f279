#include "library/SheetKeys.h"

#include "library/SheetBase.h"

namespace orvanthe::SheetKeys
{

void wire (juce::TextEditor& editor, SheetBase&)
{
    // The keys climb from the editor through its parents to the sheet.
    editor.setEscapeAndReturnKeysConsumed (false);
}

} // namespace orvanthe::SheetKeys
