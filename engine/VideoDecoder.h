#pragma once

#include "model/FFmpegHandles.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace orvanthe
{

/** Decodes the picture of a local movie with FFmpeg on a thread of its own and hands out the
    frame that is due on its own clock, converted to the size its caller asks for. It plays no
    sound: the audio engine plays the movie's sound, and both count time from the movie's time zero
    (edit lists applied), the origin `extractVideoAudio` gives the sound.

    Seeks are exact: the frame shown is the one whose time span holds the target, found by
    decoding forward from the key frame before it. Only the newest target is kept, and a seek
    in progress gives way to a newer one. At most `maxQueued` converted frames wait ahead of the
    clock; while playing, a frame whose time has already passed is dropped before it is converted.

    Threads:
    - caller thread (the message thread in the program): every public member function;
    - decoder thread ("orvanthe.video"): opening, seeking, decoding and converting. It calls the
      completion given to `open`, holding `callbackMutex`.
    `stateMutex` guards everything the two share (requests, clock, frames, info); the file itself
    (`Source`) belongs to the decoder thread alone. `workMutex` is held by the decoder thread for
    each step of work, so that a test can hold the decoder still. */
class VideoDecoder
{
public:
    /** One converted frame: opaque pixels in JUCE's ARGB layout (bytes B, G, R, A), rows of
        width × 4 bytes, rotation already applied. */
    struct Picture
    {
        double time = 0.0; // movie time of the frame, seconds
        int width = 0, height = 0;
        std::vector<juce::uint8> pixels;
    };

    /** What an open file looks like. */
    struct Info
    {
        int width = 0, height = 0; // as displayed: sample aspect ratio and rotation applied
        double duration = 0.0; // seconds from the movie's time zero
        double frameInterval = 1.0 / 30.0;
    };

    /** What the decoder has done since it was made: for tests and measurements. */
    struct Counters
    {
        juce::int64 decoded = 0, converted = 0, dropped = 0;
    };

    static constexpr size_t maxQueued = 3;

    /** `clock` gives monotonic seconds; by default the steady clock. */
    explicit VideoDecoder (std::function<double()> clock = {});
    /** Stops the thread; no completion runs after it. */
    ~VideoDecoder();

    /** Called with "" once the first frame is decoded, or with the reason the file cannot be shown.
        Runs on the decoder thread and must not call the decoder. */
    using OpenDone = std::function<void (const juce::String& error)>;

    /** Starts opening a local file, closing what was open. [[ caller_thread ]] */
    void open (const juce::File& file, OpenDone done);

    /** Forgets the file and abandons an open in progress: no completion runs after it returns.
        [[ caller_thread ]] */
    void close();

    /** All zero until an open succeeded. [[ caller_thread ]] */
    Info info() const;

    /** Size of the pictures made from now on (and of the one shown, made again); 0 × 0 means the
        displayed size. [[ caller_thread ]] */
    void setOutputSize (int width, int height);

    /** How long the sound takes to be heard: while playing, the picture shown is that much older
        than the clock, so that it does not lead the sound. [[ caller_thread ]] */
    void setDisplayDelay (double seconds);

    void play(); // [[ caller_thread ]]
    void stop(); // [[ caller_thread ]]
    bool isPlaying() const; // [[ caller_thread ]]
    void setRate (double rate); // [[ caller_thread ]]
    double rate() const; // [[ caller_thread ]]

    /** Moves the clock to `seconds` (clamped to the movie) and shows the frame there.
        [[ caller_thread ]] */
    void seek (double seconds);

    /** The clock, in movie seconds, within 0 .. duration. [[ caller_thread ]] */
    double position() const;

    /** The frame due now; null while nothing is open. [[ caller_thread ]] */
    std::shared_ptr<const Picture> currentPicture();

    Counters counters() const; // [[ any_thread ]]

    struct Source;

private:
    struct OpenRequest
    {
        juce::File file;
        OpenDone done;
        juce::uint64 generation = 0;
    };

    /** A decoded frame waiting to be shown: its picture, and the frame it was made from so that a
        new size can be made from it. */
    struct Entry
    {
        double time = 0.0;
        std::shared_ptr<const Picture> picture;
        ffmpeg::Frame frame;
    };

    void run();
    bool hasWorkLocked() const;
    void step();
    void openFile (OpenRequest request);
    void seekTo (double target);
    void decodeAhead();
    void remakePictures();
    ffmpeg::Frame nextFrame();
    std::shared_ptr<const Picture> convert (const AVFrame* frame, int width, int height);
    bool seekWaiting() const;

    double positionLocked() const;
    double shownTimeLocked() const;
    void clearLocked();

    const std::function<double()> clock;

    std::atomic<juce::uint64> generation { 0 }; // bumped by open, close and destruction
    std::mutex callbackMutex;

    mutable std::mutex stateMutex;
    std::condition_variable wake;
    std::optional<OpenRequest> openRequest;
    std::optional<double> seekTarget;
    bool quit = false;
    bool resizeWanted = false;
    int outWidth = 0, outHeight = 0;
    double displayDelay = 0.0;
    bool playing = false;
    double playRate = 1.0, anchorPosition = 0.0, anchorTime = 0.0;
    std::optional<Entry> current;
    std::deque<Entry> queue;
    Info openInfo;
    bool live = false; // a file is open and has a picture
    bool ended = false; // decoding ahead reached the end of the file

    std::atomic<juce::int64> decodedCount { 0 }, convertedCount { 0 }, droppedCount { 0 };

    // Decoder thread only.
    std::unique_ptr<Source> source;
    int lateInARow = 0;

    std::mutex workMutex;
    std::thread thread;

    friend struct VideoDecoderProbe;

    JUCE_DECLARE_NON_COPYABLE (VideoDecoder)
};

} // namespace orvanthe
