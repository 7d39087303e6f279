#pragma once

#include "look/Controls.h"
#include "player/PlayerModel.h"
#include "views/Glyph.h"

namespace orvanthe
{

/** The waveform zoom: slider position 0 shows the whole trimmed track, 1 the closest zoom,
    mapped logarithmically onto the view span. Follows zoom changes made elsewhere as a model
    listener. Message thread only. */
class ZoomSlider : public juce::Component, public PlayerModel::Listener
{
public:
    explicit ZoomSlider (PlayerModel& model);
    ~ZoomSlider() override;

    void resized() override;
    void viewportChanged() override;

    PlayerModel& model;
    Glyph zoomOut { Icon::ZoomOut, 9.0f, 0.8f };
    Glyph zoomIn { Icon::ZoomIn, 9.0f, 0.8f };
    LineSlider slider { 0.0, 1.0 };
};

} // namespace orvanthe
