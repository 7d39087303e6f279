/*
 * Ties the slider to the model both ways: moving it sets the zoom fraction, and viewportChanged
 * brings it along when the zoom changes, for as long as this object is registered as a listener.
 */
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
    slider.onChange = [this] (double v) { model.setZoomFraction (v); };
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
    // An unchanged fraction is skipped, sparing the slider needless updates.
    if (fraction != slider.value)
        slider.setValue (fraction);
}

} // namespace orvanthe
