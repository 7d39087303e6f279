#pragma once

#include "views/VideoSurface.h"

#include <functional>
#include <vector>

namespace orvanthe::test
{

/** A video surface with no file behind it: it records what is asked of it, its position runs on
    an injected clock while playing, and load completions run only when the test says so. */
class FakeVideoView : public VideoSurface
{
public:
    /** `clock` gives seconds. */
    explicit FakeVideoView (std::function<double()> clock);

    struct Load
    {
        juce::URL url;
        LoadDone done;
    };

    /** Runs the completion of load `index` (in order of `loadAsync` calls) with `result`; a
        success gives the view `nativeSize` and `duration`. */
    void finishLoad (size_t index, juce::Result result);

    std::vector<Load> loads;
    juce::Rectangle<int> nativeSize { 1920, 1080 };
    double duration = 60.0;

    // What was asked of it.
    int seeks = 0, plays = 0, stops = 0, speedChanges = 0, closes = 0;
    double lastSeek = -1.0;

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

private:
    std::function<double()> clock;
    bool loaded = false, playing = false;
    double speed = 1.0, anchorPosition = 0.0, anchorTime = 0.0;
    float volume = 1.0f;
};

} // namespace orvanthe::test
