#pragma once

#include "engine/VideoDecoder.h"
#include "views/VideoSurface.h"

#include <functional>
#include <memory>

namespace orvanthe
{

/** Shows a local movie's picture, decoded by a `VideoDecoder` on its own thread. It plays no
    sound: the volume is only remembered. While playing, the picture is shown later by the output
    latency of the shared audio device, so that it does not run ahead of the sound heard.

    Message thread only. The decoder's load completion comes back through an asynchronous call
    that holds a weak reference and a load number, so a closed, reloaded or destroyed view
    ignores it. */
class VideoView : public VideoSurface,
                  private juce::Timer
{
public:
    /** `outputLatency` gives the seconds the sound takes to be heard; by default the shared
        device's output latency and buffer. */
    explicit VideoView (std::function<double()> outputLatency = {});
    ~VideoView() override;

    void loadAsync (const juce::URL& url, LoadDone done) override;
    void closeVideo() override;
    void play() override;
    void stop() override;
    bool isPlaying() const override;
    double getPlayPosition() const override;
    void setPlayPosition (double seconds) override;
    double getPlaySpeed() const override;
    void setPlaySpeed (double speed) override;
    juce::Rectangle<int> getVideoNativeSize() const override;
    double getVideoDuration() const override;
    void setAudioVolume (float volume) override;
    float getAudioVolume() const override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Takes the frame that is due and repaints when it changed; the timer calls it.
        Returns whether the picture changed. */
    bool refreshPicture();

private:
    void timerCallback() override;
    void loaded (const juce::String& error);
    /** Where the picture goes: the native shape fitted and centred in the bounds. */
    juce::Rectangle<int> pictureArea() const;

    const std::function<double()> outputLatency;
    VideoDecoder decoder;
    bool open = false;
    juce::uint64 loadNumber = 0;
    double speed = 1.0;
    float volume = 1.0f;
    std::shared_ptr<const VideoDecoder::Picture> shown;
    juce::Image image;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VideoView)
    JUCE_DECLARE_NON_COPYABLE (VideoView)
};

} // namespace orvanthe
