#include "library/SheetKeys.h"

#include "library/SheetBase.h"

namespace orvanthe::SheetKeys
{

void wire (juce::TextEditor& editor, SheetBase& sheet)
{
    editor.onReturnKey = [&sheet]
    {
        if (sheet.onPrimary)
            sheet.onPrimary();
    };
    editor.onEscapeKey = [&sheet]
    {
        if (sheet.onCancel)
            sheet.onCancel();
    };
}

} // namespace orvanthe::SheetKeys
