#pragma once

#include "look/Theme.h"
#include "tests/support/GuiTesting.h"
#include "tests/views/TextInk.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

namespace orvanthe::test
{

/** How legible what was typed into a text field is, as WCAG contrasts, where the field is shown. */
struct FieldInk
{
    double text = 1.0; // the typed text on the field's background
    double caret = 1.0; // the caret on the field's background
    double selectedText = 1.0; // the selected text on the selection
};

/** The colour most pixels of the area have: the background a text is drawn on. */
inline juce::Colour commonestColour (const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
    juce::uint32 commonest = 0;
    int most = 0;
    for (const auto& [argb, count] : counts)
        if (count > most)
        {
            commonest = argb;
            most = count;
        }
    return juce::Colour (commonest);
}

/** Measures a field holding some text, painted as part of `context` (one of its parents), so that
    a see-through field is read against what lies below it: the text with the caret after it and
    nothing selected, the caret shown, then the whole text selected. Leaves the caret after the
    text, nothing selected. */
inline FieldInk measureFieldInk (juce::TextEditor& field, juce::Component& context)
{
    auto* caret = partOf<juce::CaretComponent> (&field);

    const auto end = field.getTotalNumChars();
    const auto area = context.getLocalArea (&field, field.getLocalBounds());
    const auto text = (context.getLocalArea (&field, field.getTextBounds ({ 0, end }).getBounds()) - area.getPosition())
                          .getIntersection (area.withZeroOrigin());
    // The caret blinks: it is shown or hidden for each picture as that picture needs.
    const bool caretWasShown = caret != nullptr && caret->isVisible();
    const auto picture = [&] (bool withCaret)
    {
        if (caret != nullptr)
            caret->setVisible (withCaret);
        return context.createComponentSnapshot (area, true, 1.0f);
    };

    FieldInk ink;
    field.setCaretPosition (end);
    auto image = picture (false);
    const auto background = commonestColour (image, image.getBounds());
    ink.text = measureTextInk (image, text, background, Theme::ink()).strongestContrast;

    if (caret != nullptr)
    {
        image = picture (true);
        const auto at = context.getLocalArea (caret, caret->getLocalBounds()).getCentre() - area.getPosition();
        ink.caret = Theme::contrastRatio (image.getPixelAt (at.x, at.y), background);
    }

    field.setHighlightedRegion ({ 0, end });
    image = picture (false);
    ink.selectedText = measureTextInk (image, text, commonestColour (image, text), Theme::ink()).strongestContrast;

    field.setCaretPosition (end);
    if (caret != nullptr)
        caret->setVisible (caretWasShown);
    return ink;
}

} // namespace orvanthe::test
