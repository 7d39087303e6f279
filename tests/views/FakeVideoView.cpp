/*
 * Simulates a video by arithmetic: while playing, the position is anchorPosition plus the clock
 * time since anchorTime multiplied by the speed. Methods that start, seek or change speed set a
 * new anchor. loadAsync() only queues a request, and finishLoad() later decides its outcome.
 */
#include "FakeVideoView.h"

#include <algorithm>

namespace orvanthe::test
{

FakeVideoView::FakeVideoView (std::function<double()> clockToUse)
    : clock (std::move (clockToUse))
{
}

void FakeVideoView::finishLoad (size_t index, juce::Result result)
{
    // A copy, because the callback may call loadAsync() and the growing vector would invalidate a
    // reference.
    const auto load = loads.at (index);
    loaded = result.wasOk();
    if (load.done)
        load.done (load.url, result);
}

void FakeVideoView::loadAsync (const juce::URL& url, LoadDone done)
{
    closeVideo();
    loads.push_back ({ url, std::move (done) });
}

void FakeVideoView::closeVideo()
{
    ++closes;
    loaded = playing = false;
    anchorPosition = 0.0;
}

void FakeVideoView::play()
{
    if (! loaded || playing)
        return;
    ++plays;
    anchorTime = clock();
    playing = true;
}

void FakeVideoView::stop()
{
    ++stops;
    // Must be read before playing is cleared, or the time played since the anchor is lost.
    anchorPosition = getPlayPosition();
    playing = false;
}

bool FakeVideoView::isPlaying() const
{
    return playing && speed > 1.0e-6;
}

double FakeVideoView::getPlayPosition() const
{
    // From anchor 10, four seconds at speed 0.5 give 12.
    const double p = playing ? anchorPosition + (clock() - anchorTime) * speed : anchorPosition;
    return std::clamp (p, 0.0, duration);
}

void FakeVideoView::setPlayPosition (double seconds)
{
    ++seeks;
    lastSeek = seconds;
    anchorPosition = std::clamp (seconds, 0.0, duration);
    anchorTime = clock();
}

double FakeVideoView::getPlaySpeed() const
{
    return isPlaying() ? speed : 0.0;
}

void FakeVideoView::setPlaySpeed (double newSpeed)
{
    ++speedChanges;
    // Banks the progress made at the old speed first; otherwise the new speed would apply to it as
    // well.
    anchorPosition = getPlayPosition();
    anchorTime = clock();
    speed = newSpeed;
}

juce::Rectangle<int> FakeVideoView::getVideoNativeSize() const
{
    return loaded ? nativeSize : juce::Rectangle<int>();
}

double FakeVideoView::getVideoDuration() const
{
    return loaded ? duration : 0.0;
}

void FakeVideoView::setAudioVolume (float newVolume)
{
    volume = newVolume;
}

float FakeVideoView::getAudioVolume() const
{
    return volume;
}

} // namespace orvanthe::test
