/*
 * Plays a local movie by fetching the decoder's current picture 60 times a second and drawing it
 * scaled to fit. loadAsync hands the file to the decoder, whose result is posted to the message
 * thread; only then does the view count as open, which playing, seeking and reading the position
 * require. Each close raises the load number, so results of earlier loads are dropped.
 */
#include "views/VideoView.h"

#include "engine/AudioOutput.h"

#include <algorithm>
#include <cstring>

namespace orvanthe
{
namespace
{

constexpr int refreshHz = 60;

double sharedOutputLatency()
{
    auto* device = AudioOutput::shared().deviceManager.getCurrentAudioDevice();
    if (device == nullptr || device->getCurrentSampleRate() <= 0.0)
        return 0.0;
    // Samples over the sample rate give seconds: 448 + 512 samples at 48000 Hz make 0.02.
    return (device->getOutputLatencyInSamples() + device->getCurrentBufferSizeSamples())
         / device->getCurrentSampleRate();
}

} // namespace

VideoView::VideoView (std::function<double()> latency)
    : outputLatency (latency ? std::move (latency) : std::function<double()> (sharedOutputLatency))
{
    setOpaque (true);
}

VideoView::~VideoView()
{
    // Invalidated first, so a completion that is already queued finds no view.
    masterReference.clear();
    decoder.close();
}

void VideoView::loadAsync (const juce::URL& url, LoadDone done)
{
    JUCE_ASSERT_MESSAGE_THREAD
    closeVideo();
    // Read after closeVideo has raised it; an earlier value would make this load look outdated.
    const auto number = loadNumber;
    auto finish = [weak = juce::WeakReference<VideoView> (this), number, url, done] (const juce::String& error) {
        // Posting means done never runs inside loadAsync, even when the address is refused at
        // once.
        juce::MessageManager::callAsync ([weak, number, url, done, error] {
            auto* view = weak.get();
            if (view == nullptr || view->loadNumber != number)
                return;
            // Comes before done, so the callback can already play and seek.
            view->loaded (error);
            if (done)
                done (url, error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error));
        });
    };
    // Local files only: the decoder is never handed an address.
    if (! url.isLocalFile())
        finish ("Only local videos can be played.");
    else
        decoder.open (url.getLocalFile(), std::move (finish));
}

void VideoView::loaded (const juce::String& error)
{
    open = error.isEmpty();
    if (! open)
        return;
    // The picture's size is known only now, so the decoder's output size is worked out again.
    resized();
    startTimerHz (refreshHz);
    refreshPicture();
}

void VideoView::closeVideo()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++loadNumber;
    decoder.close();
    open = false;
    stopTimer();
    shown.reset();
    image = {};
    repaint();
}

void VideoView::play()
{
    if (! open)
        return;
    // Asked at each start because the latency depends on the current device and its buffer.
    decoder.setDisplayDelay (outputLatency());
    decoder.setRate (speed);
    decoder.play();
}

void VideoView::stop()
{
    decoder.stop();
}

bool VideoView::isPlaying() const
{
    return open && decoder.isPlaying() && speed > 1.0e-6;
}

double VideoView::getPlayPosition() const
{
    return open ? decoder.position() : 0.0;
}

void VideoView::setPlayPosition (double seconds)
{
    if (open)
        decoder.seek (seconds);
}

double VideoView::getPlaySpeed() const
{
    return isPlaying() ? speed : 0.0;
}

void VideoView::setPlaySpeed (double newSpeed)
{
    speed = std::max (0.0, newSpeed);
    decoder.setRate (speed);
}

juce::Rectangle<int> VideoView::getVideoNativeSize() const
{
    const auto info = decoder.info();
    return { info.width, info.height };
}

double VideoView::getVideoDuration() const
{
    return decoder.info().duration;
}

void VideoView::setAudioVolume (float newVolume)
{
    volume = newVolume;
}

float VideoView::getAudioVolume() const
{
    return volume;
}

juce::Rectangle<int> VideoView::pictureArea() const
{
    const auto native = getVideoNativeSize();
    if (native.isEmpty())
        return getLocalBounds();
    // Fits the picture without distortion: 1920 by 1080 in a view of 320 by 240 becomes 320 by
    // 180, starting at y = 30.
    return juce::RectanglePlacement (juce::RectanglePlacement::centred)
        .appliedTo (native.toDouble(), getLocalBounds().toDouble())
        .toNearestInt();
}

void VideoView::resized()
{
    const auto area = pictureArea();
    decoder.setOutputSize (area.getWidth(), area.getHeight());
}

bool VideoView::refreshPicture()
{
    auto picture = decoder.currentPicture();
    // Compares pointers, not pixels, so a tick without a new picture costs no copy or repaint.
    if (picture == shown)
        return false;
    shown = std::move (picture);
    if (shown == nullptr || shown->width <= 0 || shown->height <= 0)
        image = {};
    else
    {
        // The image is left uncleared because the loop overwrites every row.
        image = juce::Image (juce::Image::ARGB, shown->width, shown->height, false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        const auto rowBytes = (size_t) shown->width * 4;
        // Source rows are packed at 4 bytes per pixel, but the image's rows may be padded, so each
        // is copied separately. The bytes are not converted and must already be in the image's
        // pixel layout.
        for (int y = 0; y < shown->height; ++y)
            std::memcpy (pixels.getLinePointer (y), shown->pixels.data() + (size_t) y * rowBytes, rowBytes);
    }
    repaint();
    return true;
}

void VideoView::timerCallback()
{
    refreshPicture();
}

void VideoView::paint (juce::Graphics& g)
{
    // Filling everything keeps the promise made by setOpaque and blackens the bars around the
    // picture.
    g.fillAll (juce::Colours::black);
    if (image.isValid())
        g.drawImage (image, pictureArea().toFloat());
}

} // namespace orvanthe
