/*
 * Keeps the visible window of the waveform and the scroll of the keyboard. viewStart and viewSpan
 * are in seconds, and a span of 0 stands for the whole trimmed track. Zooming, panning and
 * following write these fields and then call viewportChanged; readers go through
 * effectiveViewStart and effectiveViewSpan, which fit the stored window to the current trim range,
 * as that can change after the window was set.
 */
#include "player/PlayerModel.h"

#include <algorithm>
#include <cmath>

namespace orvanthe
{

namespace
{
constexpr double smallestSpan = 0.002;
constexpr double wholeSnap = 0.999;
constexpr double notZoomedTolerance = 0.001;
constexpr double keyboardZoomStep = 0.4;
constexpr double shortestZoomLoop = 0.05;
constexpr double loopMargin = 0.25;
constexpr double followLead = 0.15;
// Keeps 1 + amount positive: the span grows at most a hundredfold per call.
constexpr double largestZoomOut = -0.99;
} // namespace

bool PlayerModel::isZoomedIn() const
{
    const double length = std::max (trimmedEnd() - trimmedStart(), 0.0);
    // The tolerance keeps a window within a millisecond of the full length from counting as
    // zoomed.
    return viewSpan > 0.0 && length - notZoomedTolerance > viewSpan;
}

double PlayerModel::effectiveViewSpan() const
{
    const double length = std::max (trimmedEnd() - trimmedStart(), 0.0);
    return viewSpan <= 0.0 ? length : std::min (length, viewSpan);
}

double PlayerModel::effectiveViewStart() const
{
    const double ts = trimmedStart();

    if (! isZoomedIn())
        return ts;

    // The effective span is at most the trimmed length, so the upper bound cannot fall before the
    // trimmed start.
    return viewStart < ts ? ts : std::min (trimmedEnd() - effectiveViewSpan(), viewStart);
}

// Zooms in for a positive amount and out for a negative one, holding the time at anchorFraction of
// the window in place where the track's ends allow it.
void PlayerModel::zoomWaveform (double amount, double anchorFraction)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! std::isfinite (amount) || ! std::isfinite (anchorFraction))
        return;

    const double ts = trimmedStart();
    const double te = trimmedEnd();

    if (te - ts <= 0.0)
        return;

    const double length = te - ts;
    const double span = effectiveViewSpan();
    const double smallest = std::min (length, std::min (duration(), smallestSpan));
    // A 10 s window with amount 0.4 shrinks to 10 / 1.4, about 7.1 s; with -0.4 it grows to about
    // 16.7 s. The result is then held between the smallest span and the trimmed length.
    double next = span / (1.0 + std::max (amount, largestZoomOut));
    next = next < smallest ? smallest : std::min (next, length);

    // On a 100 s track a span of 99.9 s or more becomes the whole track. Storing zeros rather than
    // the length lets the view follow later trim changes.
    if (next >= wholeSnap * length)
    {
        viewStart = 0.0;
        viewSpan = 0.0;
    }
    else
    {
        // With start 20, span 10, anchor 0.5 and a next span of 5, s is 20 + 5 - 2.5 = 22.5, so
        // second 25 stays in the middle.
        const double s = effectiveViewStart() + anchorFraction * span - anchorFraction * next;
        viewStart = s < ts ? ts : std::min (te - next, s);
        viewSpan = next;
    }

    viewportChanged();
}

void PlayerModel::keyboardZoom (int steps)
{
    const double start = effectiveViewStart();
    const double span = effectiveViewSpan();
    const bool playheadVisible = span > 0.0 && start <= playhead && playhead <= start + span;
    // Anchors at the playhead if it is visible, otherwise at the centre. Three steps out give
    // -1.2, which zoomWaveform limits to -0.99.
    zoomWaveform (steps * keyboardZoomStep, playheadVisible ? (playhead - start) / span : 0.5);
}

void PlayerModel::panWaveform (double dx, double width)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! std::isfinite (dx) || ! std::isfinite (width) || ! (width > 0.0) || ! isZoomedIn())
        return;

    const double ts = trimmedStart();
    const double te = trimmedEnd();
    const double span = effectiveViewSpan();
    // Dragging right shows earlier sound: 100 of 500 pixels across a 10 s window moves it 2 s
    // back.
    const double s = effectiveViewStart() - dx / width * span;
    viewStart = s < ts ? ts : std::min (te - span, s);
    viewportChanged();
}

// Toggles between the loop and the whole track. From the whole view a loop of 10 to 14 s gets a 1
// s margin and shows 9 to 15 s; when already zoomed in, or without a long enough loop, it shows
// the whole track.
void PlayerModel::smartZoomWaveform()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const double ts = trimmedStart();
    const double te = trimmedEnd();

    if (te - ts <= 0.0)
        return;

    if (! isZoomedIn() && loopA && loopB && *loopB - *loopA >= shortestZoomLoop)
    {
        const double margin = loopMargin * (*loopB - *loopA);
        const double s = std::max (*loopA - margin, ts);
        const double e = std::min (*loopB + margin, te);
        // For a loop outside the trimmed range e - s can be negative, so the span has a lower
        // limit; the next line then moves the window inside the range.
        viewSpan = std::max (std::min (duration(), smallestSpan), e - s);
        viewStart = std::max (std::min (te - viewSpan, s), ts);
    }
    else
    {
        viewStart = 0.0;
        viewSpan = 0.0;
    }

    viewportChanged();
}

double PlayerModel::zoomFraction() const
{
    const double length = std::max (trimmedEnd() - trimmedStart(), 0.0);
    const double smallest = std::min (duration(), smallestSpan);

    if (length <= 0.0 || smallest >= length || ! isZoomedIn())
        return 0.0;

    // A logarithmic scale makes equal slider steps equal zoom ratios. With 200 s and a smallest
    // span of 0.002 s, a 2 s window gives log(100) / log(100000) = 0.4.
    return std::log (length / effectiveViewSpan()) / std::log (length / smallest);
}

void PlayerModel::setZoomFraction (double fraction)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const double ts = trimmedStart();
    const double te = trimmedEnd();
    const double length = te - ts;
    const double smallest = std::min (duration(), smallestSpan);
    if (! std::isfinite (fraction) || length <= 0.0 || smallest >= length)
        return;

    // The slider's last step down shows the whole track.
    fraction = std::clamp (fraction, 0.0, 1.0);
    if (fraction <= 0.005)
    {
        zoomToFit();
        return;
    }

    // The inverse of zoomFraction: 0.4 on the same 200 s track gives 2 s again. The window is
    // centred on the playhead, not on its previous middle.
    viewSpan = length * std::pow (smallest / length, fraction);
    const double wanted = playhead - viewSpan / 2.0;
    viewStart = wanted < ts ? ts : std::min (wanted, te - viewSpan);
    viewportChanged();
}

void PlayerModel::zoomToFit()
{
    JUCE_ASSERT_MESSAGE_THREAD
    viewStart = 0.0;
    viewSpan = 0.0;
    viewportChanged();
}

void PlayerModel::setKeyboardGeometry (std::function<double (double)> pitchToX, double viewWidth, double scrollMax)
{
    JUCE_ASSERT_MESSAGE_THREAD
    keyboardPitchToX = std::move (pitchToX);
    keyboardViewWidth = viewWidth;
    // Not below 0, because std::clamp in scrollKeyboard needs an upper bound that is not under its
    // lower one.
    keyboardScrollMax = std::max (scrollMax, 0.0);
    // Applies the current scroll to the new limit, so a smaller maximum pulls it back.
    scrollKeyboard (keyboardScroll);
}

void PlayerModel::scrollKeyboard (double scroll)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const double clamped = std::isfinite (scroll) ? std::clamp (scroll, 0.0, keyboardScrollMax) : keyboardScroll;
    if (clamped == keyboardScroll)
        return;
    keyboardScroll = clamped;
    viewportChanged();
}

void PlayerModel::followPlayhead()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! isZoomedIn())
        return;

    const double ts = trimmedStart();
    const double te = trimmedEnd();
    const double start = effectiveViewStart();
    const double span = effectiveViewSpan();

    if (playhead >= start && playhead <= start + span)
        return;

    // Turns the page with the playhead near the left edge: at 50 s with a 10 s window the view
    // starts at 48.5 s, leaving most of it for what comes next.
    const double s = playhead - followLead * span;
    viewStart = s < ts ? ts : std::min (te - span, s);
    viewportChanged();
}

} // namespace orvanthe
