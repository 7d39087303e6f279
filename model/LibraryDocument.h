#pragma once

#include "model/ItemGroup.h"
#include "model/Track.h"

#include <optional>
#include <vector>

namespace orvanthe
{

/** Where the video picture sits, as fractions of the area that holds it. */
struct VideoFrame
{
    double x = 1.0; // 0 left .. 1 right of the room beside the picture
    double y = 1.0; // 0 top .. 1 bottom of the room below it
    double w = 0.34; // width as a fraction of the area's width
};

/** The whole library and the settings saved with it. */
struct LibraryDocument
{
    int version = 1;
    std::vector<Track> tracks;
    std::vector<ItemGroup> groups;
    std::optional<juce::Uuid> selectedTrackID;
    double volume = 0.8;
    bool darkMode = false;
    bool keyboardVisible = false;
    bool notesPanelVisible = false;
    bool eqPanelVisible = false;
    bool heatmapEnabled = true;
    bool videoVisible = false;
    VideoFrame videoFrame;
    bool linkToolDeclined = false;
    bool stopPausesInPlace = false;
};

} // namespace orvanthe
