/*
 * Adds, finds, moves and removes the numbered markers of the selected track. The markers live in
 * the library document: reads return copies, and changes go through store->update. Dragging is the
 * exception, holding the new time in markerPreview until commitMarkerDrag writes it once.
 */
#include "player/PlayerModel.h"

#include "player/MarkerRules.h"

#include <algorithm>

namespace orvanthe
{

// Returns a copy, empty when no track is selected, so callers may keep using it while the document
// changes.
std::vector<Marker> PlayerModel::markers() const
{
    if (const auto* track = selectedTrackInDocument())
        return track->markers;
    return {};
}

void PlayerModel::addMarkerAtPlayhead()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! selectedTrackID || ! engine.isLoaded())
        return;

    const double time = playhead;
    store->update (*selectedTrackID,
        [time] (Track& t) {
            t.markers.push_back ({ juce::Uuid(), MarkerRules::nextNumber (t.markers), time });
        });
}

void PlayerModel::jumpToMarker (int number)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto all = markers();
    // Looks for the marker's own number, not its place in the list; an unknown number does
    // nothing.
    const auto it = std::find_if (all.begin(), all.end(), [number] (const Marker& m) { return m.number == number; });
    if (it != all.end())
        seekTo (it->time);
}

void PlayerModel::removeMarker (const Marker& marker)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! selectedTrackID)
        return;

    // Matched by id, so another marker at the same time is kept.
    store->update (*selectedTrackID,
        [id = marker.id] (Track& t)
        {
            t.markers.erase (
                std::remove_if (t.markers.begin(), t.markers.end(), [&id] (const Marker& m) { return m.id == id; }),
                t.markers.end());
        });
}

void PlayerModel::removeNearestMarker()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto all = markers();
    // The index refers to this copy of the list; removeMarker then works by id, not by position.
    if (const auto index = MarkerRules::nearest (all, playhead))
        removeMarker (all[*index]);
}

void PlayerModel::clearMarkers()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (selectedTrackID)
        store->update (*selectedTrackID, [] (Track& t) { t.markers.clear(); });
}

void PlayerModel::previewMarkerTime (const juce::Uuid& markerId, double seconds)
{
    // A time that cannot be clamped is ignored, and the last good preview stays.
    JUCE_ASSERT_MESSAGE_THREAD
    const auto time = MarkerRules::clampedTime (seconds, duration());
    if (! time)
        return;

    markerPreview = std::make_pair (markerId, *time);
    viewportChanged();
}

void PlayerModel::commitMarkerDrag()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! markerPreview)
        return;

    // Copied out first, because the reset destroys the pair.
    const auto [id, seconds] = *markerPreview;
    markerPreview.reset();

    if (selectedTrackID)
        if (const auto time = MarkerRules::clampedTime (seconds, duration()))
            updateMarkerTime (id, *time);

    viewportChanged();
}

// Stores the time as given, so callers must clamp it first. The marker keeps its number and its
// place in the list.
void PlayerModel::updateMarkerTime (const juce::Uuid& markerId, double seconds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! selectedTrackID)
        return;

    store->update (*selectedTrackID,
        [&markerId, seconds] (Track& t)
        {
            const auto it = std::find_if (
                t.markers.begin(), t.markers.end(), [&markerId] (const Marker& m) { return m.id == markerId; });
            if (it != t.markers.end())
                it->time = seconds;
        });
}

} // namespace orvanthe
