#pragma once

#include "tests/player/PlayerHarness.h"
#include "tests/support/GuiTesting.h"
#include "views/WaveformCanvas.h"

#include <gtest/gtest.h>

namespace orvanthe
{

struct WaveformCanvasProbe
{
    static WaveformCanvas::DragMode dragMode (const WaveformCanvas& c) { return c.dragMode; }
    static const std::optional<WaveformCanvas::DrawingKey>& drawingKey (const WaveformCanvas& c)
    {
        return c.drawingKey;
    }
    static std::optional<juce::Uuid> hoveredMarker (const WaveformCanvas& c) { return c.hoveredMarker; }
};

} // namespace orvanthe

namespace orvanthe::test
{

/** A 1000 × 100 canvas over a 100 s track whose media is missing, so the whole view is the
    stored duration: 10 px per second, x = 10 t. */
struct CanvasFixture : public ::testing::Test
{
    CanvasFixture()
    {
        trackId = harness.addMissingTrack ("Tune", 100.0);
        model.select (trackId, false);
        canvas.setSize (1000, 100);
    }

    /** A 10 s track with real media, loaded, on a 100 px canvas: still x = 10 t. */
    void useLoadedTrack()
    {
        model.select (harness.addTrack ("Loaded", 10.0), false);
        ASSERT_TRUE (model.engine.isLoaded());
        canvas.setSize (100, 100);
    }

    void addMarker (double time, int number = 1)
    {
        harness.editTrack (trackId, [&] (Track& t) { t.markers.push_back ({ juce::Uuid(), number, time }); });
    }

    void addNote (double a, double b, const juce::String& name = "Riff")
    {
        harness.editTrack (trackId, [&] (Track& t) { t.licks.push_back ({ juce::Uuid(), name, a, b, 0, {} }); });
    }

    /** A mouse event at `position` for a gesture that started at `down`. */
    juce::MouseEvent event (juce::Point<float> down, juce::Point<float> position,
        juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY, &canvas, &canvas, now, down, now, 1, down != position };
    }

    /** Press at `from`, drag to `to` (when it differs), release there. */
    void gesture (juce::Point<float> from, juce::Point<float> to,
        juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        canvas.mouseDown (event (from, from, mods));
        if (to != from)
            canvas.mouseDrag (event (from, to, mods));
        canvas.mouseUp (event (from, to, mods));
    }

    const bool display = ensureDisplay();
    PlayerHarness harness;
    juce::Uuid trackId;
    PlayerModel& model = harness.makeModel();
    WaveformCanvas canvas { model };
};

} // namespace orvanthe::test
