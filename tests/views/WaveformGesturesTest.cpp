/*
 * Drives the waveform canvas with made-up mouse events and checks what they leave in the player
 * model. A test either runs a whole gesture from press to release or, where the state in between
 * matters, calls the mouse handlers one by one and reads the drag mode through the probe. In the
 * unzoomed view 10 px stand for one second, so x = 300 is 30 s. The height picks the target:
 * marker chips are pressed at y = 5, note tags at y = 95 and the plain waveform at y = 50.
 */
#include "CanvasFixture.h"

namespace orvanthe::test
{
namespace
{

using WaveformGestures = CanvasFixture;
using P = juce::Point<float>;

TEST_F (WaveformGestures, FourPixelsAreAClickAtTheReleaseAndFiveStartASelection)
{
    useLoadedTrack();
    // The press is at 3.0 s and the release at 3.4 s, so the playhead tells which of the two a
    // click uses.
    gesture ({ 30, 50 }, { 34, 50 });
    EXPECT_NEAR (model.playhead, 3.4, 1e-6);
    EXPECT_FALSE (model.loopA.has_value());

    canvas.setSize (1000, 100);
    // Going back to the fixture's own track must leave no loop, or the range checked below might
    // not come from the drag.
    model.select (trackId, false);
    EXPECT_FALSE (model.loopA.has_value());

    // The range starts at the press, not where the drag passed the threshold: 300 px gives 30.0 s
    // and 305 px gives 30.5 s.
    gesture ({ 300, 50 }, { 305, 50 });
    ASSERT_TRUE (model.loopA && model.loopB);
    EXPECT_NEAR (*model.loopA, 30.0, 1e-6);
    EXPECT_NEAR (*model.loopB, 30.5, 1e-6);
    EXPECT_EQ (WaveformCanvasProbe::dragMode (canvas), WaveformCanvas::DragMode::None);
}

TEST_F (WaveformGestures, RightToLeftSelectsTheSameRange)
{
    gesture ({ 600, 50 }, { 300, 50 });
    ASSERT_TRUE (model.loopA && model.loopB);
    EXPECT_NEAR (*model.loopA, 30.0, 1e-6);
    EXPECT_NEAR (*model.loopB, 60.0, 1e-6);
}

struct EdgeCase
{
    double a, b;
    P press;
    WaveformCanvas::DragMode mode;
};

TEST_F (WaveformGestures, EdgeToleranceIsTwelvePixelsAtTheTopAndSixBelowAndTheStartWins)
{
    using M = WaveformCanvas::DragMode;
    // A loop from 30 to 60 s has its edges at 300 and 600 px. A press at 311 is 11 px off: within
    // 12 at the top, beyond 6 lower down. In the last row the edges are at 300 and 305, and a
    // press at 303 takes the start although the end is nearer.
    const EdgeCase cases[] = {
        { 30, 60, { 311, 10 }, M::LoopStart },
        { 30, 60, { 311, 50 }, M::PressInLoop },
        { 30, 60, { 305, 50 }, M::LoopStart },
        { 30, 60, { 595, 50 }, M::LoopEnd },
        { 30, 60, { 650, 50 }, M::Press },
        { 30, 30.5, { 303, 50 }, M::LoopStart },
    };
    for (const auto& c : cases)
    {
        model.loopA = c.a;
        model.loopB = c.b;
        canvas.mouseDown (event (c.press, c.press));
        EXPECT_EQ (WaveformCanvasProbe::dragMode (canvas), c.mode) << c.press.toString();
        // The release ends this row's drag, so the next press starts from an idle canvas.
        canvas.mouseUp (event (c.press, c.press));
    }
}

TEST_F (WaveformGestures, AMovedLoopKeepsItsLengthAndPinsAtBothEnds)
{
    model.loopA = 30.0;
    model.loopB = 60.0;
    // The press at 40 s is far from both edges, so it takes hold of the whole loop. Dragging to 0
    // asks for -10 to 20 s and gives 0 to 30; dragging to 1000 asks for 90 to 120 s and gives 70
    // to 100.
    canvas.mouseDown (event ({ 400, 50 }, { 400, 50 }));
    canvas.mouseDrag (event ({ 400, 50 }, { 0, 50 }));
    EXPECT_EQ (model.previewLoopA, 0.0);
    EXPECT_EQ (model.previewLoopB, 30.0);
    canvas.mouseDrag (event ({ 400, 50 }, { 1000, 50 }));
    EXPECT_EQ (model.previewLoopA, 70.0);
    EXPECT_EQ (model.previewLoopB, 100.0);
    // The drag is read from the preview pair; the release commits it to loopA and loopB.
    canvas.mouseUp (event ({ 400, 50 }, { 1000, 50 }));
    EXPECT_EQ (model.loopA, 70.0);
    EXPECT_EQ (model.loopB, 100.0);
}

TEST_F (WaveformGestures, AStartStopsFiftyMillisecondsBeforeTheEndAndAnEndAfterTheStart)
{
    model.loopA = 30.0;
    model.loopB = 60.0;
    // The start edge is dragged to 90 s, past the end. It stops at 60 - 0.05 = 59.95 s, and the
    // two do not swap.
    gesture ({ 300, 50 }, { 900, 50 });
    ASSERT_TRUE (model.loopA && model.loopB);
    EXPECT_NEAR (*model.loopA, 59.95, 1e-6);
    EXPECT_EQ (*model.loopB, 60.0);

    // The first drag moved the start, so the loop is set afresh. Dragging the end to 1 s stops it
    // at 30 + 0.05 s.
    model.loopA = 30.0;
    model.loopB = 60.0;
    gesture ({ 600, 50 }, { 10, 50 });
    EXPECT_NEAR (*model.loopB, 30.05, 1e-6);
}

TEST_F (WaveformGestures, TheDeleteSquareRemovesAMarkerAndAClickOnTheChipChangesNothing)
{
    addMarker (50.0);
    gesture ({ 500, 5 }, { 500, 5 });
    ASSERT_EQ (model.markers().size(), 1u);
    EXPECT_EQ (model.markers()[0].time, 50.0);
    gesture ({ 500, 5 }, { 500, 5 }, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (model.markers().size(), 1u);

    gesture ({ 500, 5 }, { 600, 5 });
    ASSERT_EQ (model.markers().size(), 1u);
    EXPECT_NEAR (model.markers()[0].time, 60.0, 1e-6);

    // The drag left the marker at 600 px, so this press lands 15 px to its right, on the delete
    // square.
    gesture ({ 615, 5 }, { 615, 5 });
    EXPECT_TRUE (model.markers().empty());
}

TEST_F (WaveformGestures, AClickOnANoteTagPlaysTheNoteAndShowsThePanel)
{
    addNote (20.0, 30.0);
    gesture ({ 200, 95 }, { 200, 95 });
    EXPECT_EQ (model.loopA, 20.0);
    EXPECT_EQ (model.loopB, 30.0);
    EXPECT_TRUE (model.notesPanelVisible);
}

TEST_F (WaveformGestures, AClickOutsideAnEnabledLoopClearsItAndInsideKeepsIt)
{
    useLoadedTrack();
    model.loopA = 3.0;
    model.loopB = 6.0;
    model.loopEnabled = true;
    // 45 px is 15 px from either edge, too far to grab one, so this counts as a click inside the
    // loop.
    gesture ({ 45, 50 }, { 45, 50 });
    EXPECT_TRUE (model.loopEnabled);
    EXPECT_NEAR (model.playhead, 4.5, 1e-6);
    gesture ({ 80, 50 }, { 80, 50 });
    EXPECT_FALSE (model.loopA.has_value());
    EXPECT_NEAR (model.playhead, 8.0, 1e-6);
}

TEST_F (WaveformGestures, APopupPressKeepsTheDragState)
{
    if (! display || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no X display";
    canvas.mouseDown (event ({ 300, 50 }, { 300, 50 }));
    ASSERT_EQ (WaveformCanvasProbe::dragMode (canvas), WaveformCanvas::DragMode::Press);
    // The right button goes down while the left press is still pending. Neither its press nor its
    // release may replace or end that drag.
    canvas.mouseDown (event ({ 320, 50 }, { 320, 50 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (WaveformCanvasProbe::dragMode (canvas), WaveformCanvas::DragMode::Press);
    canvas.mouseUp (event ({ 320, 50 }, { 320, 50 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (WaveformCanvasProbe::dragMode (canvas), WaveformCanvas::DragMode::Press);
    // The menu must be gone before the fixture destroys the canvas it was opened from.
    juce::PopupMenu::dismissAllActiveMenus();
    PlayerHarness::dispatch (20);
}

TEST_F (WaveformGestures, HoverOverAChipShowsItsDeleteCircle)
{
    addMarker (50.0);
    canvas.mouseMove (event ({ 500, 5 }, { 500, 5 }, {}));
    EXPECT_TRUE (WaveformCanvasProbe::hoveredMarker (canvas).has_value());
    canvas.mouseMove (event ({ 500, 60 }, { 500, 60 }, {}));
    EXPECT_FALSE (WaveformCanvasProbe::hoveredMarker (canvas).has_value());
}

TEST_F (WaveformGestures, TheWheelZoomsAndShiftPansTheWayGtkAndQtScroll)
{
    // Shift+wheel down scrolls right, so the waveform moves left under the pointer, like a
    // sideways wheel pushed right; the same way round as the notes viewer's cards.
    constexpr float notch = 50.0f / 256.0f; // one step of an X11 wheel, as JUCE reports it
    using Mods = juce::ModifierKeys;
    const struct
    {
        const char* name;
        float deltaX, deltaY;
        int mods;
        double startShift; // seconds; 50 px of a 20 s view on 1000 px is 1 s
        int zoom; // +1 in, -1 out, 0 unchanged
    } rows[] = {
        { "wheel up zooms in", 0, notch, 0, 0.0, 1 },
        { "wheel down zooms out", 0, -notch, 0, 0.0, -1 },
        { "Ctrl+wheel up zooms in", 0, notch, Mods::ctrlModifier, 0.0, 1 },
        { "Shift+wheel down moves the waveform left", 0, -notch, Mods::shiftModifier, 1.0, 0 },
        { "Shift+wheel up moves it right", 0, notch, Mods::shiftModifier, -1.0, 0 },
        { "a sideways notch to the right moves it left", -notch, 0, 0, 1.0, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The view shows 40 to 60 s of a 100 s track, which leaves room on both sides for a pan of
        // 1 s.
        model.viewStart = 40.0;
        model.viewSpan = 20.0;
        juce::MouseWheelDetails wheel {};
        wheel.deltaX = row.deltaX;
        wheel.deltaY = row.deltaY;
        canvas.mouseWheelMove (event ({ 500, 50 }, { 500, 50 }, Mods (row.mods)), wheel);
        // The two comparisons subtract to the sign of the zoom: a smaller span gives 1 - 0 = 1, a
        // larger one 0 - 1 = -1 and an unchanged one 0.
        EXPECT_EQ (row.zoom, (model.viewSpan < 20.0) - (model.viewSpan > 20.0));
        if (row.zoom == 0)
        {
            EXPECT_EQ (model.viewSpan, 20.0);
            EXPECT_NEAR (model.viewStart - 40.0, row.startShift, 1e-9);
        }
    }
}

} // namespace
} // namespace orvanthe::test

namespace orvanthe::test
{
namespace
{

TEST_F (WaveformGestures, DoubleClickingAChipOrATagDoesNotZoom)
{
    addMarker (50.0);
    addNote (20.0, 30.0);
    canvas.mouseDoubleClick (event ({ 500, 5 }, { 500, 5 }));
    canvas.mouseDoubleClick (event ({ 200, 95 }, { 200, 95 }));
    // A span of 0 stands for the whole track in view, so it shows that neither double click
    // zoomed.
    EXPECT_EQ (model.viewSpan, 0.0);
    model.loopA = 30.0;
    model.loopB = 60.0;
    canvas.mouseDoubleClick (event ({ 450, 50 }, { 450, 50 }));
    EXPECT_GT (model.viewSpan, 0.0);
}

TEST_F (WaveformGestures, TheLoopPlayButtonAnswersWhereItsHitAreaIsEvenOnANarrowLoop)
{
    model.loopA = 30.0;
    model.loopB = 31.0; // 10 px: too narrow to draw the button
    model.loopEnabled = true;
    // The loop ends at 310 px, so this press is also within the 12 px edge tolerance at the top.
    // The button has to win over the end edge.
    canvas.mouseDown (event ({ 320, 10 }, { 320, 10 }));
    EXPECT_EQ (WaveformCanvasProbe::dragMode (canvas), WaveformCanvas::DragMode::LoopPlayButton);
    canvas.mouseUp (event ({ 320, 10 }, { 320, 10 }));
    EXPECT_EQ (WaveformCanvasProbe::dragMode (canvas), WaveformCanvas::DragMode::None);
}

} // namespace
} // namespace orvanthe::test
