#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orvanthe
{

/** The operations the video overlay needs of a playing movie, after JUCE's `VideoComponent`
    (which has no Linux implementation). `VideoView` plays real files; tests drive a fake.
    Positions, durations and speeds are in seconds of the movie. Message thread only. */
class VideoSurface : public juce::Component
{
public:
    /** Called on the message thread with the URL that was loaded and the outcome. */
    using LoadDone = std::function<void (const juce::URL&, juce::Result)>;

    ~VideoSurface() override = default;

    /** Starts loading, closing what was open; `done` runs later unless `closeVideo` or the
        destructor comes first. */
    virtual void loadAsync (const juce::URL& url, LoadDone done) = 0;
    virtual void closeVideo() = 0;

    virtual void play() = 0;
    /** Pauses. */
    virtual void stop() = 0;
    /** True while the rate is not about zero. */
    virtual bool isPlaying() const = 0;

    virtual double getPlayPosition() const = 0;
    /** An exact seek. */
    virtual void setPlayPosition (double seconds) = 0;

    /** The rate now: 0 while paused. */
    virtual double getPlaySpeed() const = 0;
    /** Remembers the rate; applies it at once while playing, at the next play otherwise. */
    virtual void setPlaySpeed (double speed) = 0;

    /** The picture's size as shown (sample aspect ratio and rotation applied); empty while
        nothing is loaded. */
    virtual juce::Rectangle<int> getVideoNativeSize() const = 0;
    /** Seconds; 0 while nothing is loaded. */
    virtual double getVideoDuration() const = 0;

    virtual void setAudioVolume (float volume) = 0;
    virtual float getAudioVolume() const = 0;
};

} // namespace orvanthe
