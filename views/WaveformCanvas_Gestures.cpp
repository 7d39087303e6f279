/*
 * Turns mouse input on the waveform into calls on the model. A press is tested against the play
 * button, marker chips, loop edges and loop body in that order, and the first match is kept in
 * dragMode. mouseDrag sends previews for that mode, and mouseUp commits them or treats the press
 * as a click. resetDragState runs before a press is classified and after its release, so the times
 * and marker id saved in between belong to one gesture. Middle-button panning has its own flag and
 * leaves dragMode alone.
 */
#include "views/WaveformCanvas.h"

#include "look/Menus.h"
#include "views/WheelScroll.h"

#include <algorithm>
#include <cmath>

namespace orvanthe
{
namespace
{
/** Loop edges are easier to grab in the top band, where their triangles sit. */
float edgeTolerance (float y)
{
    return y <= 18.0f ? 12.0f : 6.0f;
}

/** The grabbing cursor. JUCE 7.0.5 decodes its Linux dragging hand from an embedded GIF and
    reads out of bounds doing so, so the X11 move cursor stands in for it. */
juce::MouseCursor grabCursor()
{
    return juce::MouseCursor::UpDownLeftRightResizeCursor;
}
} // namespace

// The first marker in the model's order wins where chips overlap. The hit area joins the chip with
// its delete square: for a marker at x = 100 the chip covers 89 to 111 and the square carries on
// to 121.
std::optional<Marker> WaveformCanvas::markerChipAt (juce::Point<float> p) const
{
    for (const auto& marker : model.markers())
    {
        const auto x = xForTime (shownMarkerTime (marker));
        const auto onChip = p.x >= x - 11.0f && p.x < x + 11.0f && p.y >= -3.0f && p.y < 16.0f;
        if (onChip || inDeleteSquare (marker, p))
            return marker;
    }
    return std::nullopt;
}

// Tags sit along the bottom edge. With note.a at x = 100 in a canvas 80 px high, the hit area runs
// from 95 to 113 across and from 63 to 81 down.
std::optional<Note> WaveformCanvas::noteTagAt (juce::Point<float> p) const
{
    const auto h = (float) getHeight();
    for (const auto& note : selectedNotes())
    {
        const auto tx = xForTime (note.a) - 2.0f;
        if (p.x >= tx - 3.0f && p.x < tx + 15.0f && p.y >= h - 17.0f && p.y < h + 1.0f)
            return note;
    }
    return std::nullopt;
}

// Leaves 6 px at both ends to the edge handles, so a loop drawn 12 px wide or narrower has no
// band.
bool WaveformCanvas::insideLoopBand (float x) const
{
    const auto [a, b] = shownLoop();
    if (! a || ! b || *a >= *b)
        return false;
    return x > xForTime (*a) + 6.0f && x < xForTime (*b) - 6.0f;
}

// The hit area hangs from the loop start and keeps its size whatever the loop's width: on a loop
// narrower than 28 px it reaches past the end.
bool WaveformCanvas::inLoopPlayButton (juce::Point<float> p) const
{
    const auto [a, b] = shownLoop();
    if (! model.loopEnabled || ! a || ! b)
        return false;
    const auto x1 = xForTime (*a);
    return p.x >= x1 + 7.0f && p.x < x1 + 28.0f && p.y >= 0.0f && p.y < 21.0f;
}

// Overlaps the chip's right edge by 2 px, so callers that treat the two differently must test this
// square as well as markerChipAt.
bool WaveformCanvas::inDeleteSquare (const Marker& marker, juce::Point<float> p) const
{
    const auto x = xForTime (shownMarkerTime (marker));
    return p.x >= x + 9.0f && p.x < x + 21.0f && p.y >= 1.0f && p.y < 13.0f;
}

void WaveformCanvas::setCursor (CursorKind kind)
{
    switch (kind)
    {
        case CursorKind::ResizeEdge:
            setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
            break;
        case CursorKind::PointingHand:
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
            break;
        case CursorKind::LoopHover:
        case CursorKind::LoopDrag:
            setMouseCursor (grabCursor());
            break;
        case CursorKind::Normal:
            setMouseCursor (juce::MouseCursor());
            break;
    }
}

void WaveformCanvas::resetDragState()
{
    dragMode = DragMode::None;
    pressTime = anchorTime = grabOffset = loopLength = 0.0;
    dragMarkerId = juce::Uuid();
}

void WaveformCanvas::mouseMove (const juce::MouseEvent& e)
{
    if (dragMode != DragMode::None)
        return;
    // Kept so that the canvas repaints only when the hover target changes, not on each mouse
    // movement.
    const auto oldNote = hoveredNote;
    const auto oldMarker = hoveredMarker;
    const auto p = e.position;
    hoveredNote.reset();
    hoveredMarker.reset();

    if (inLoopPlayButton (p))
    {
        setCursor (CursorKind::PointingHand);
    }
    else if (const auto marker = markerChipAt (p))
    {
        hoveredMarker = marker->id;
        setCursor (CursorKind::PointingHand);
    }
    else if (const auto note = noteTagAt (p))
    {
        hoveredNote = note->id;
        setCursor (CursorKind::PointingHand);
    }
    else
    {
        const auto [a, b] = shownLoop();
        const auto tol = edgeTolerance (p.y);
        if (a && b && *a < *b && (std::abs (p.x - xForTime (*a)) <= tol || std::abs (p.x - xForTime (*b)) <= tol))
            setCursor (CursorKind::ResizeEdge);
        else
            setCursor (insideLoopBand (p.x) ? CursorKind::LoopHover : CursorKind::Normal);
    }
    if (oldNote != hoveredNote || oldMarker != hoveredMarker)
        repaint();
}

void WaveformCanvas::mouseExit (const juce::MouseEvent&)
{
    const auto hadHover = hoveredNote || hoveredMarker;
    hoveredNote.reset();
    hoveredMarker.reset();
    // A drag or pan can leave the canvas with the button held; its cursor then stays until mouseUp
    // sets a new one.
    if (dragMode == DragMode::None && ! panning)
        setCursor (CursorKind::Normal);
    if (hadHover)
        repaint();
}

void WaveformCanvas::mouseDown (const juce::MouseEvent& e)
{
    if (Menus::isPopupClick (e))
    {
        showContextMenu();
        return;
    }
    const auto p = e.position;
    if (e.mods.isMiddleButtonDown())
    {
        panning = true;
        lastPanX = p.x;
        setMouseCursor (grabCursor());
        return;
    }

    const auto t = timeAtX (p.x);
    resetDragState();
    pressTime = t;
    if (inLoopPlayButton (p))
    {
        dragMode = DragMode::LoopPlayButton;
        return;
    }
    // The delete square is left out so that a press there cannot start moving the marker. The
    // removal itself happens in clickAt.
    if (const auto marker = markerChipAt (p); marker && ! inDeleteSquare (*marker, p))
    {
        dragMode = DragMode::Marker;
        dragMarkerId = marker->id;
        setCursor (CursorKind::PointingHand);
        return;
    }
    const auto [a, b] = shownLoop();
    if (a && b && *a < *b)
    {
        // The pixel tolerance as seconds: a 10 s span over 1000 px makes 6 px into 0.06 s, and the
        // top band's 12 px into 0.12 s. The two lower bounds guard against an empty span and a
        // division by a zero width.
        const auto tolerance
            = std::max (0.001, model.effectiveViewSpan()) * (edgeTolerance (p.y) / std::max (1, getWidth()));
        if (std::abs (t - *a) < tolerance || std::abs (t - *b) < tolerance)
        {
            // On a loop so short that both edges are within reach, the start wins.
            dragMode = std::abs (t - *a) < tolerance ? DragMode::LoopStart : DragMode::LoopEnd;
            setCursor (CursorKind::ResizeEdge);
            return;
        }
        // With Alt held the press skips this case and becomes a plain Press, so a new selection
        // can be drawn inside the existing loop.
        if (t > *a && t < *b && ! e.mods.isAltDown())
        {
            dragMode = DragMode::PressInLoop;
            grabOffset = t - *a;
            loopLength = *b - *a;
            return;
        }
    }
    dragMode = DragMode::Press;
}

void WaveformCanvas::mouseDrag (const juce::MouseEvent& e)
{
    if (panning)
    {
        // panWaveform gets the step since the last event, not the distance from the press, so
        // lastPanX has to follow each call.
        model.panWaveform (e.position.x - lastPanX, getWidth());
        lastPanX = e.position.x;
        return;
    }
    if (dragMode == DragMode::None || Menus::isPopupClick (e))
        return;

    const auto t = timeAtX (e.position.x);
    const auto dx = e.getDistanceFromDragStartX();
    // Up to 4 px of sideways movement still counts as a click. Beyond that the mode changes for
    // good, so dragging back to the press point does not make it a click again. The anchor is the
    // press time, so the selection includes those first pixels.
    if (dragMode == DragMode::Press && std::abs (dx) > 4)
    {
        dragMode = DragMode::Select;
        anchorTime = pressTime;
    }
    if (dragMode == DragMode::PressInLoop && std::abs (dx) > 4)
    {
        dragMode = DragMode::MoveLoop;
        setCursor (CursorKind::LoopDrag);
    }
    const auto [a, b] = shownLoop();
    switch (dragMode)
    {
        case DragMode::Select:
            // Dragging to the left puts t below anchorTime; the pair is passed on unordered.
            model.previewLoop (anchorTime, t);
            break;
        case DragMode::MoveLoop:
        {
            // A loop from 4 to 10 grabbed at 6 has grabOffset 2 and loopLength 6. Dragged to 9 it
            // would start at 7, but in a 12 s track the start is held at 6, so the loop stops at
            // the end with its length unchanged.
            auto start = t - grabOffset;
            start = start < 0.0 ? 0.0 : std::min (start, model.duration() - loopLength);
            model.previewLoop (start, start + loopLength);
            break;
        }
        case DragMode::LoopStart:
            // The dragged edge stays at least 0.05 s from the other and cannot cross it: with the
            // end at 8, pulling the start to 9 previews 7.95.
            if (b)
                model.previewLoop (std::min (*b - 0.05, t), *b);
            break;
        case DragMode::LoopEnd:
            if (a)
                model.previewLoop (*a, std::max (*a + 0.05, t));
            break;
        case DragMode::Marker:
            model.previewMarkerTime (dragMarkerId, t);
            break;
        case DragMode::None:
        case DragMode::Press:
        case DragMode::PressInLoop:
        case DragMode::LoopPlayButton:
            break;
    }
}

void WaveformCanvas::seekAndMark (double seconds)
{
    model.seekAndMarkStart (seconds, seconds);
}

// Markers and tags are looked up where the button went down, while the seek goes to where it came
// up, which can be a few pixels away.
void WaveformCanvas::clickAt (juce::Point<float> press, juce::Point<float> release, const juce::ModifierKeys& mods)
{
    if (const auto marker = markerChipAt (press))
    {
        if (inDeleteSquare (*marker, press) || mods.isShiftDown())
        {
            model.removeMarker (*marker);
            // The removed marker's id would otherwise stay hovered until the next mouse movement.
            hoveredMarker.reset();
        }
        else
        {
            seekAndMark (marker->time);
        }
        return;
    }
    if (const auto note = noteTagAt (press))
    {
        model.applyNote (*note);
        model.setNotesPanelVisible (true);
        return;
    }
    const auto t = timeAtX (release.x);
    const auto [a, b] = shownLoop();
    // A click inside the loop keeps it, with the start counted as inside and the end as outside.
    // Elsewhere, or when an edge is missing, an enabled loop is cleared before the seek.
    if (model.loopEnabled && ! (a && b && *a <= t && t < *b))
        model.clearLoop();
    seekAndMark (t);
}

// Judges by x alone, with the narrow 6 px tolerance. Chips, tags and the wider top band get their
// cursor at the next mouseMove.
void WaveformCanvas::releaseCursor (float x)
{
    const auto [a, b] = shownLoop();
    if (a && b && *a < *b && (std::abs (x - xForTime (*a)) <= 6.0f || std::abs (x - xForTime (*b)) <= 6.0f))
        setCursor (CursorKind::ResizeEdge);
    else
        setCursor (insideLoopBand (x) ? CursorKind::LoopHover : CursorKind::Normal);
}

void WaveformCanvas::mouseUp (const juce::MouseEvent& e)
{
    if (panning)
    {
        panning = false;
        setCursor (CursorKind::Normal);
        return;
    }
    // A popup press leaves dragMode at None, which the switch below handles as a click; without
    // this return, closing the gesture would also seek.
    if (Menus::isPopupClick (e))
        return;

    switch (dragMode)
    {
        case DragMode::None:
        case DragMode::Press:
        case DragMode::PressInLoop:
            clickAt (e.mouseDownPosition, e.position, e.mods);
            break;
        case DragMode::Select:
            model.commitLoop (true);
            break;
        case DragMode::LoopStart:
        case DragMode::LoopEnd:
        case DragMode::MoveLoop:
            model.commitLoop (false);
            break;
        case DragMode::Marker:
            model.commitMarkerDrag();
            break;
        // Acts wherever the button is released, since the mode was fixed at the press.
        case DragMode::LoopPlayButton:
            if (model.playing)
                model.stopPressed();
            else
                model.playLoopFromStart();
            break;
    }
    resetDragState();
    // Comes after the commit, so the cursor is judged by the loop edges the gesture left behind.
    releaseCursor (e.position.x);
}

void WaveformCanvas::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isCtrlDown() || e.mods.isRightButtonDown() || e.mods.isMiddleButtonDown())
        return;
    // Quick repeated clicks on these targets have their own effect and must not zoom as well.
    if (markerChipAt (e.position) || noteTagAt (e.position) || inLoopPlayButton (e.position))
        return;
    model.smartZoomWaveform();
}

void WaveformCanvas::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The zoom centre is passed as a fraction of the width, so a canvas without width has to stop
    // here.
    if (getWidth() <= 0)
        return;
    const auto scroll = wheelScroll (wheel, e.mods);
    if (std::abs (scroll.x) > std::abs (scroll.y))
    {
        model.panWaveform (scroll.x, getWidth());
        return;
    }
    // A wheel delta of 0.03 is 7.68 px of scroll and gives 0.384; from about 0.04 the clamp holds
    // the step at 0.5. A smooth delta of 0.1 gives about 0.31.
    const auto amount = std::clamp (scroll.y * (wheel.isSmooth ? 0.006 : 0.05), -0.5, 0.5);
    if (amount != 0.0)
        model.zoomWaveform (amount, e.position.x / getWidth());
}

void WaveformCanvas::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    // A pinch factor of 1 means no change, so 1.2 becomes a zoom amount of 0.2 and 0.8 becomes
    // -0.2.
    if (getWidth() > 0)
        model.zoomWaveform (scaleFactor - 1.0, e.position.x / getWidth());
}

} // namespace orvanthe
