/*
 * Paints the loop's time range from the model's current state, storing no times of its own. The
 * chip is registered as a listener from construction to destruction, so the model must outlive it,
 * and each viewport change triggers a repaint.
 */
#include "views/LoopTimecodeChip.h"

#include "look/AppFonts.h"
#include "look/Icons.h"
#include "look/Theme.h"

#include <algorithm>

namespace orvanthe
{

LoopTimecodeChip::LoopTimecodeChip (PlayerModel& m)
    : model (m)
{
    model.listeners.add (this);
}

LoopTimecodeChip::~LoopTimecodeChip()
{
    model.listeners.remove (this);
}

juce::String LoopTimecodeChip::rangeText (std::optional<double> a, std::optional<double> b)
{
    if (! a || ! b)
        return {};
    return PlayerModel::preciseTimeString (*a) + juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 "))
        + PlayerModel::preciseTimeString (*b);
}

void LoopTimecodeChip::paint (juce::Graphics& g)
{
    if (! model.loopA && ! model.loopDragActive)
        return;
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (model.loopEnabled)
    {
        g.setColour (Theme::accent());
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    }
    g.setColour (model.loopEnabled ? Theme::accentLine() : Theme::line());
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 6.0f, 1.0f);

    const auto content
        = model.loopEnabled ? juce::Colour (Theme::darkMode ? 0xffd6e6ff : 0xffa9bdf2) : Theme::inkMuted();
    // The padding is clamped at zero: a 120 by 20 chip leaves 106 by 14 for the content, a tiny
    // one leaves nothing and stops here.
    auto inner = juce::Rectangle<float> (7.0f, 3.0f, std::max (0.0f, w - 14.0f), std::max (0.0f, h - 6.0f));
    if (inner.isEmpty())
        return;
    const auto iconPart = inner.removeFromLeft (std::min (9.0f, inner.getWidth()));
    drawIcon (g, Icon::Loop, juce::Rectangle<float> (9.0f, 9.0f).withCentre (iconPart.getCentre()), content, 1.5f);

    // Each end is chosen separately, so a preview of one end is shown with the stored value of the
    // other. If an end has neither, the text is empty and only the icon remains.
    const auto text = rangeText (
        model.previewLoopA ? model.previewLoopA : model.loopA, model.previewLoopB ? model.previewLoopB : model.loopB);
    if (text.isEmpty())
        return;
    inner.removeFromLeft (std::min (5.0f, inner.getWidth()));
    g.setColour (content);
    g.setFont (AppFonts::font (10, AppFonts::Weight::Bold));
    g.drawText (text, inner, juce::Justification::centred, false);
}

} // namespace orvanthe
