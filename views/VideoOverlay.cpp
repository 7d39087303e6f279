/*
 * Keeps a movie picture in step with the model's playhead and lets the user move, resize and hide
 * it. showFile starts a load whose completion takes the picture's aspect and places the overlay;
 * from then on playhead moves and a timer call reconcile, which starts, stops, seeks or re-rates
 * the surface. placeFromModel turns the stored fractions into bounds, and persistFrame turns
 * bounds back into fractions after a drag, a resize or a preset.
 */
#include "views/VideoOverlay.h"

#include "look/AppFonts.h"
#include "look/Theme.h"
#include "views/VideoView.h"

#include <cmath>

namespace orvanthe
{
namespace
{

int roundHalfAwayToInt (double v)
{
    return (int) std::lround (v);
}

int pictureHeightFor (int pictureWidth, double aspect)
{
    // The floors prevent a division by zero and an empty picture. A width of 320 at 16:9 gives
    // 180.
    return juce::jmax (1, roundHalfAwayToInt (pictureWidth / juce::jmax (0.1, aspect)));
}

// Adds up as 1 + 20 + 14 + 1 pixels. resized and paint repeat this layout as literal numbers, so
// all of them must change together.
constexpr int chrome = 36; // border, title strip and footer around the picture

} // namespace

VideoOverlay::SizeChip::SizeChip (juce::String chipText)
    : text (std::move (chipText))
{
}
VideoOverlay::SizeChip::~SizeChip() = default;

void VideoOverlay::SizeChip::paint (juce::Graphics& g)
{
    if (toggled || hover)
    {
        g.setColour (pressed ? Theme::pressed() : toggled ? Theme::selected() : Theme::hover());
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    }
    g.setColour (toggled ? Theme::ink() : Theme::inkMuted());
    g.setFont (AppFonts::font (9.0f, AppFonts::Weight::Bold));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}

VideoOverlay::Constrainer::Constrainer (VideoOverlay& overlay)
    : owner (overlay)
{
}
VideoOverlay::Constrainer::~Constrainer() = default;

void VideoOverlay::Constrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>&,
    const juce::Rectangle<int>& limits, bool, bool, bool, bool)
{
    // Only the width and position of the proposed bounds count. The height is always recomputed,
    // so pulling the grip straight down does not make the overlay taller. The inner jmax calls
    // keep each range valid when the overlay is larger than the limits, which pins it to the top
    // left.
    const auto size = sizeFor (bounds.getWidth(), limits.getWidth(), limits.getHeight(), owner.aspect);
    const int x = juce::jlimit (limits.getX(), juce::jmax (limits.getX(), limits.getRight() - size.x), bounds.getX());
    const int y = juce::jlimit (limits.getY(), juce::jmax (limits.getY(), limits.getBottom() - size.y), bounds.getY());
    bounds = { x, y, size.x, size.y };
}

VideoOverlay::Grip::Grip (VideoOverlay& overlay)
    : juce::ResizableCornerComponent (&overlay, &overlay.constrainer)
    , owner (overlay)
{
}
VideoOverlay::Grip::~Grip() = default;

void VideoOverlay::Grip::mouseUp (const juce::MouseEvent& e)
{
    // The base class finishes the resize first, so that the final bounds are the ones stored.
    juce::ResizableCornerComponent::mouseUp (e);
    owner.persistFrame();
}

void VideoOverlay::Grip::paint (juce::Graphics& g)
{
    g.setColour (isMouseOverOrDragging() ? Theme::ink() : Theme::inkMuted());
    const auto r = 2.0f + (float) juce::jmax (getWidth() - 4, 0);
    const auto b = 2.0f + (float) juce::jmax (getHeight() - 4, 0);
    for (const float d : { 11.0f, 7.0f, 3.0f })
        g.drawLine (r - d, b, r, b - d, 1.2f);
}

VideoOverlay::VideoOverlay (
    PlayerModel& playerModel, std::unique_ptr<VideoSurface> surface, std::function<double()> nowMs)
    : model (playerModel)
    , video (surface != nullptr ? std::move (surface) : std::make_unique<VideoView>())
    , now (nowMs ? std::move (nowMs) : [] { return juce::Time::getMillisecondCounterHiRes(); })
{
    setComponentID ("video-overlay");
    addAndMakeVisible (grip);
    hideButton.colour = Theme::inkMuted();
    hideButton.setTooltip ("Hide the video (V)");
    hideButton.onClick = [this] { model.setVideoVisible (false); };
    addAndMakeVisible (hideButton);

    const char* const tips[] = { "Small picture", "Medium picture", "Large picture" };
    for (int i = 0; i < 3; ++i)
    {
        sizeChips[(size_t) i]->setTooltip (tips[i]);
        sizeChips[(size_t) i]->onClick = [this, i] { applyPreset (i); };
        addAndMakeVisible (*sizeChips[(size_t) i]);
    }
    addAndMakeVisible (*video);
    model.listeners.add (this);
    setVisible (false);
}

VideoOverlay::~VideoOverlay()
{
    // Ticks, model calls and load completions are cut off before the video closes, so none of them
    // can reach a half-destroyed overlay.
    stopTimer();
    model.listeners.remove (this);
    masterReference.clear();
    video->closeVideo();
}

juce::Point<int> VideoOverlay::sizeFor (int wantedWidth, int canvasWidth, int canvasHeight, double aspect)
{
    // The width stays between 180 and 60% of the canvas, or at 180 where 60% is less. A wanted 340
    // on a 1000 by 600 canvas at 16:9 leaves a picture 338 by 190, so the result is 340 by 226.
    int w = juce::jlimit (180, juce::jmax (180, (int) (0.6 * canvasWidth)), wantedWidth);
    int h = pictureHeightFor (w - 2, aspect) + chrome;
    if (h > canvasHeight)
    {
        // When too tall, the size is worked out again from the height. With a canvas height of 200
        // at 16:9, the picture gets 164 pixels of height and 291 of width, giving 293 by 200. The
        // minimum picture width of 178 wins over the height, so on a very short canvas the result
        // can still be taller than the canvas.
        const int pictureHeight = juce::jmax (1, canvasHeight - chrome);
        const int pictureWidth = juce::jmax (178, (int) (aspect * pictureHeight));
        w = pictureWidth + 2;
        h = pictureHeightFor (pictureWidth, aspect) + chrome;
    }
    return { w, h };
}

int VideoOverlay::matchingPreset() const
{
    const auto* parent = getParentComponent();
    if (parent == nullptr || parent->getWidth() <= 0)
        return -1;
    // Presets lie 0.15 apart, so this tolerance lets at most one match. On a canvas 1000 wide,
    // widths from 231 to 269 count as small.
    for (int i = 0; i < 3; ++i)
        if (std::abs ((double) getWidth() / parent->getWidth() - presetWidths[i]) < 0.02)
            return i;
    return -1;
}

void VideoOverlay::updateChips()
{
    const int match = matchingPreset();
    for (int i = 0; i < 3; ++i)
        sizeChips[(size_t) i]->toggled = i == match;
}

void VideoOverlay::placeFromModel()
{
    const auto* parent = getParentComponent();
    if (parent == nullptr || parent->getWidth() <= 0 || parent->getHeight() <= 0)
        return;
    const int pw = parent->getWidth(), ph = parent->getHeight();
    const auto& frame = model.videoFrame;
    // x and y are fractions of the free space beside the overlay, not of the canvas. With a canvas
    // 1000 wide and w at 0.34, the overlay is 340 wide and x = 1 puts it at 660, touching the
    // right edge.
    const int w0 = roundHalfAwayToInt (frame.w * pw);
    const int h0 = pictureHeightFor (w0 - 2, aspect) + chrome;
    const int x0 = roundHalfAwayToInt (frame.x * juce::jmax (0, pw - w0));
    const int y0 = roundHalfAwayToInt (frame.y * juce::jmax (0, ph - h0));
    // sizeFor may change the size after the position was computed, so the position is clamped
    // again: w = 0.1 on 1000 gives x = 900 for a width of 100, but the real width of 180 moves it
    // back to 820.
    const auto size = sizeFor (w0, pw, ph, aspect);
    setBounds (juce::jlimit (0, juce::jmax (0, pw - size.x), x0), juce::jlimit (0, juce::jmax (0, ph - size.y), y0),
        size.x, size.y);
}

void VideoOverlay::persistFrame()
{
    const auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    const int pw = parent->getWidth(), ph = parent->getHeight();
    VideoFrame frame;
    // The inverse of placeFromModel. With no free space the fraction would divide by zero, so it
    // becomes 1.
    frame.x = pw - getWidth() > 0 ? juce::jlimit (0.0, 1.0, (double) getX() / (pw - getWidth())) : 1.0;
    frame.y = ph - getHeight() > 0 ? juce::jlimit (0.0, 1.0, (double) getY() / (ph - getHeight())) : 1.0;
    frame.w = pw > 0 ? juce::jlimit (0.1, 1.0, (double) getWidth() / pw) : 0.34;
    model.setVideoFrame (frame);
    updateChips();
    repaint();
}

void VideoOverlay::applyPreset (int index)
{
    index = juce::jlimit (0, 2, index);
    if (model.videoFrame.w != presetWidths[index])
    {
        auto frame = model.videoFrame;
        frame.w = presetWidths[index];
        model.setVideoFrame (frame);
    }
    // Persisting after placing stores the width that sizeFor allowed, not the one asked for: 0.25
    // of a canvas 600 wide is 150, which is raised to 180 and saved as 0.3.
    placeFromModel();
    persistFrame();
}

void VideoOverlay::showFile (const juce::File& file)
{
    videoFile = file;
    loaded = false;
    failed = false;
    loadStartMs = now();
    repaint();
    video->closeVideo();
    // A missing file leaves the overlay neither loaded nor failed, and the same file test in
    // timerCallback keeps it from timing out.
    if (! file.existsAsFile())
        return;

    juce::WeakReference<VideoOverlay> weakThis (this);
    const auto path = file.getFullPathName();
    video->loadAsync (juce::URL (file),
        [weakThis, path] (const juce::URL&, juce::Result result)
        {
            auto* self = weakThis.get();
            // Paths are compared exactly: two files may differ only in case.
            if (self == nullptr || self->videoFile.getFullPathName() != path)
                return;
            if (result.failed())
            {
                self->fail();
                return;
            }
            const auto native = self->video->getVideoNativeSize();
            self->video->setAudioVolume (0.0f);
            // Set before reconcile, which does nothing until a video is loaded. The aspect must
            // also be set before placeFromModel, which derives the height from it; an empty native
            // size keeps the earlier aspect.
            self->loaded = true;
            if (native.getWidth() > 0 && native.getHeight() > 0)
                self->aspect = (double) native.getWidth() / native.getHeight();
            self->placeFromModel();
            if (self->isVisible())
                self->reconcile (true);
            self->repaint();
        });
}

void VideoOverlay::fail()
{
    loaded = false;
    failed = true;
    model.markVideoFailed();
}

void VideoOverlay::reconcile (bool force)
{
    if (! loaded)
        return;
    const auto t = now();
    const bool videoPlays = video->isPlaying();
    const auto position = video->getPlayPosition();
    const auto rate = video->getPlaySpeed();

    // A video shorter than its sound holds its last frame while the sound plays on.
    const auto duration = video->getVideoDuration();
    // A duration of 0 means unknown and never counts as the end. With a 60-second video and the
    // playhead at 75, the target is 60 and the video should be stopped.
    const bool pastEnd = duration > 0.0 && model.playhead >= duration;
    const auto target = pastEnd ? duration : model.playhead;
    const bool wantPlaying = model.playing && ! pastEnd;

    if (videoPlays != wantPlaying)
    {
        // A play state mismatch is corrected even without force. Seeking and setting the speed
        // come before play, so playback starts at the right place and rate, and no further
        // correction is needed in this call.
        video->setPlayPosition (target);
        lastSeekMs = t;
        if (wantPlaying)
        {
            video->setPlaySpeed (model.speed);
            video->play();
        }
        else
            video->stop();
        return;
    }

    // A paused surface reports speed 0, so the rate is compared only while it plays.
    const bool rateOff = videoPlays && std::abs (rate - model.speed) > 0.001;
    const auto drift = std::abs (position - target);
    // A paused picture follows even small moves, so scrubbing shows the right frame. While
    // playing, a drift of 0.1 s is left alone and 0.2 s is corrected only on a forced call.
    if ((! videoPlays && drift > 0.02) || (force && drift > 0.12))
    {
        video->setPlayPosition (target);
        lastSeekMs = t;
    }
    if (rateOff)
        video->setPlaySpeed (model.speed);
}

void VideoOverlay::playheadMoved (double)
{
    // Playhead moves force a correction only when 250 ms have passed since the last seek, so a
    // picture still catching up is not sent seeking again on every move.
    if (isVisible())
        reconcile (now() - lastSeekMs >= 250.0);
}

void VideoOverlay::visibilityChanged()
{
    if (isVisible())
    {
        startTimer (250);
        // The video was stopped while hidden, so it is brought to the current playhead at once
        // instead of at the first tick.
        reconcile (true);
    }
    else
    {
        stopTimer();
        if (loaded && video->isPlaying())
            video->stop();
    }
}

void VideoOverlay::timerCallback()
{
    // The time counts from showFile but is checked only on ticks, which run while visible. A load
    // that passes 20 seconds while hidden therefore fails on the first tick after showing.
    if (! loaded && ! failed && videoFile.existsAsFile() && now() - loadStartMs > 20000.0)
    {
        fail();
        return;
    }
    reconcile (true);
}

void VideoOverlay::mouseDown (const juce::MouseEvent& e)
{
    // Only a plain press within the top 21 pixels starts a move; the flag makes later drag and
    // release events from other presses do nothing.
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown() || e.y > 21)
        return;
    dragging = true;
    dragger.startDraggingComponent (this, e);
}

void VideoOverlay::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        dragger.dragComponent (this, e, &constrainer);
}

void VideoOverlay::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;
    dragging = false;
    persistFrame();
}

void VideoOverlay::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.y > 21)
        return;
    const int match = matchingPreset();
    // Cycles small, medium, large and back to small; a width that matches no preset also goes to
    // small.
    applyPreset (match == 0 ? 1 : match == 1 ? 2 : 0);
}

void VideoOverlay::resized()
{
    const int W = getWidth(), H = getHeight();
    auto inner = juce::Rectangle<int> (1, 1, W - 2, H - 2);
    // Pieces are cut from the right, so the order of these calls sets the layout. At width 340 the
    // hide button's cell is 319 to 339, then large takes 301 to 317, medium 284 to 300 and small
    // 267 to 283.
    auto strip = inner.removeFromTop (20);
    hideButton.setBounds (strip.removeFromRight (20).reduced (3));
    strip.removeFromRight (2);
    large.setBounds (strip.removeFromRight (16).reduced (0, 3));
    strip.removeFromRight (1);
    medium.setBounds (strip.removeFromRight (16).reduced (0, 3));
    strip.removeFromRight (1);
    small.setBounds (strip.removeFromRight (16).reduced (0, 3));
    updateChips();

    auto footer = inner.removeFromBottom (14);
    grip.setBounds (footer.removeFromRight (20));
    video->setBounds (1, 21, W - 2, H - 36);
}

void VideoOverlay::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.fillAll (Theme::surface());
    g.setColour (juce::Colours::black);
    g.fillRect (1, 21, juce::jmax (0, W - 2), juce::jmax (0, H - 36));
    g.setColour (Theme::line());
    g.drawRect (getLocalBounds(), 1);

    hideButton.colour = Theme::inkMuted();
    const int stripHeight = juce::jmin (H - 2, 20);
    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (9.0f, AppFonts::Weight::Bold));
    g.drawText ("VIDEO", 7, 1, W - 8, stripHeight, juce::Justification::centredLeft, false);
    if (! loaded && videoFile.existsAsFile())
    {
        g.setFont (AppFonts::font (9.0f, AppFonts::Weight::Regular));
        g.drawText (juce::String (juce::CharPointer_UTF8 ("loading\xe2\x80\xa6")), 45, 1, W - 46, stripHeight,
            juce::Justification::centredLeft, false);
    }
}

} // namespace orvanthe
