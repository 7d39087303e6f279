#include "views/ZoomSlider.h"

#include <cmath>

namespace orvanthe
{

ZoomSlider::ZoomSlider (PlayerModel& playerModel)
    : model (playerModel)
{
    addAndMakeVisible (zoomOut);
    addAndMakeVisible (zoomIn);
    addAndMakeVisible (slider);
    slider.onChange = [this] (double v) { applyValue (v); };
    slider.setTooltip ("Waveform zoom");
    model.listeners.add (this);
}

ZoomSlider::~ZoomSlider()
{
    model.listeners.remove (this);
}

void ZoomSlider::resized()
{
    auto area = getLocalBounds();
    zoomOut.setBounds (area.removeFromLeft (9));
    area.removeFromLeft (6);
    zoomIn.setBounds (area.removeFromRight (9));
    area.removeFromRight (6);
    slider.setBounds (area);
}

void ZoomSlider::viewportChanged()
{
    const auto fraction = juce::jlimit (0.0, 1.0, model.zoomFraction());
    if (fraction != slider.value)
        slider.setValue (fraction);
}

void ZoomSlider::applyValue (double v)
{
    const auto start = model.trimmedStart();
    const auto end = model.trimmedEnd();
    const auto length = end - start;
    if (length <= 0.0)
        return;
    const auto smallest = juce::jmin (model.duration(), 0.002);
    if (smallest >= length)
        return;

    v = juce::jlimit (0.0, 1.0, v);
    if (v <= 0.005)
    {
        model.viewStart = 0.0;
        model.viewSpan = 0.0;
    }
    else
    {
        const auto span = length * std::pow (smallest / length, v);
        model.viewSpan = span;
        const auto wanted = model.playhead - span / 2.0;
        model.viewStart = wanted < start ? start : juce::jmin (wanted, end - span);
    }
    model.viewportChanged();
}

} // namespace orvanthe
