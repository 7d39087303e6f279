/*
 * Shows a video's picture in step with a clock: one thread opens, seeks, decodes and converts
 * frames into a short queue, and currentPicture takes from it the frame that is due. Callers
 * change the play state and leave requests under stateMutex, then wake the thread, which does one
 * job per step with the mutex released during slow work. Opening, closing and destroying raise
 * `generation`, which interrupts blocking reads and marks the open Source as stale. callbackMutex
 * guards that change against the callback of open. Positions are in seconds from the movie's
 * start.
 */
#include "engine/VideoDecoder.h"

extern "C"
{
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <pthread.h>
#include <sys/stat.h>

namespace orvanthe
{
namespace
{

// Frame times are compared with this much slack, so a target computed as k / rate lands on frame k.
constexpr double timeSlack = 1.0e-6;
// A target this little ahead of the decoding position is reached by decoding on, not by seeking.
constexpr double decodeOnLimit = 1.0;
// A decoder that cannot keep up still moves the picture: after this many dropped frames one is shown.
constexpr int maxLateInARow = 5;

/** Clockwise quarter turns the display matrix asks for, as 0, 90, 180 or 270. */
int rotationOf (const ffmpeg::Library& av, const AVStream* stream)
{
    size_t size = 0;
    const auto* matrix
        = reinterpret_cast<const int32_t*> (av.av_stream_get_side_data (stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    // The matrix is nine 32-bit integers; shorter data would be read past its end and counts as no
    // rotation.
    if (matrix == nullptr || size < 9 * sizeof (int32_t))
        return 0;
    const double counterClockwise = av.av_display_rotation_get (matrix);
    // The result is not a number for a matrix that describes no rotation, and rounding that would
    // be meaningless.
    if (std::isnan (counterClockwise))
        return 0;
    // FFmpeg counts counterclockwise, hence the minus. An angle of -90 gives one turn and 90
    // degrees; 90 gives -1, which the added 4 brings to 3 turns and 270 degrees. Angles in between
    // go to the nearest quarter.
    const int turns = (int) std::lround (-counterClockwise / 90.0);
    return ((turns % 4) + 4) % 4 * 90;
}

/** Turns a width × height block of pixels clockwise by `rotation` degrees into `out`. */
void rotatePixels (const juce::uint32* in, int width, int height, int rotation, juce::uint32* out)
{
    // In a block 3 wide and 2 high, the top left pixel goes to index 1 for 90 degrees, the top
    // right of the new 2-wide rows, to index 4 for 270 and to index 5 for 180. Anything but 90 and
    // 270 is treated as 180, so callers skip this for 0. The two buffers must not overlap.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto pixel = in[(size_t) y * (size_t) width + (size_t) x];
            if (rotation == 90)
                out[(size_t) x * (size_t) height + (size_t) (height - 1 - y)] = pixel;
            else if (rotation == 270)
                out[(size_t) (width - 1 - x) * (size_t) height + (size_t) y] = pixel;
            else
                out[(size_t) (height - 1 - y) * (size_t) width + (size_t) (width - 1 - x)] = pixel;
        }
}

juce::String unplayable (const juce::File& file)
{
    return "Couldn't play the video " + file.getFileName() + ".";
}

} // namespace

/** The open file: demuxer, decoder and scaler. Decoder thread only. */
struct VideoDecoder::Source
{
    explicit Source (const ffmpeg::Library& library)
        : av (library)
    {
    }

    const ffmpeg::Library& av;
    // FFmpeg's blocking reads give up once the decoder's generation has moved on.
    const std::atomic<juce::uint64>* generation = nullptr;
    // The generation this file was opened under. Both this and the pointer above must be set
    // before open is called, as its reads already ask stale.
    juce::uint64 mine = 0;

    ffmpeg::Input input;
    ffmpeg::Codec codec;
    ffmpeg::Packet packet;
    struct ScalerFreer
    {
        void operator() (SwsContext* s) const
        {
            if (const auto* av = ffmpeg::library())
                av->sws_freeContext (s);
        }
    };
    // Kept between frames and rebuilt by convert when the size or the pixel format changes.
    std::unique_ptr<SwsContext, ScalerFreer> scaler;
    int stream = -1;
    AVRational timeBase { 1, 1 };
    double movieStart = 0.0; // the container's start: the movie's time zero
    // Seconds per frame. The start value stays when the file names no usable rate; it is used to
    // judge lateness and to fill in missing timestamps.
    double interval = 1.0 / 30.0;
    int rotation = 0;

    // `draining` means the decoder has been told that no more packets come, `finished` that
    // nextFrame ran out of frames. A seek clears both.
    bool draining = false, finished = false;
    ffmpeg::Frame held; // the last frame taken from the decoder
    ffmpeg::Frame pending; // decoded past a seek target, not taken yet
    // Time of the frame decoded last, from which nextFrame estimates the time of a frame without a
    // timestamp.
    double lastTime = 0.0;

    bool stale() const { return generation->load() != mine; }

    // Stream ticks to movie time: 135000 in 1/90000 with a movie start of 0.5 gives 1.0. nextFrame
    // has filled in missing timestamps, so the marker for none does not get here.
    double timeOf (const AVFrame* frame) const
    {
        return (double) frame->best_effort_timestamp * av_q2d (timeBase) - movieStart;
    }

    // FFmpeg gets the address of this object, so a Source must not move in memory. It lives behind
    // a unique_ptr, and passing that pointer on leaves the address unchanged.
    static int interrupt (void* self) { return static_cast<const Source*> (self)->stale() ? 1 : 0; }

    // A second reference to the same pixels, not a copy of them. Null when there is no memory for
    // it.
    ffmpeg::Frame ref (const AVFrame* frame) const { return ffmpeg::Frame (av.av_frame_clone (frame)); }

    /** "" or why the file cannot be shown; fills `info` on success. */
    juce::String open (const juce::File& file, Info& info)
    {
        const auto unreadable = unplayable (file);
        // Only regular files: a named pipe or a device would block or never end.
        struct stat status
        {
        };
        const auto path = file.getFullPathName();
        if (::stat (path.toRawUTF8(), &status) != 0 || ! S_ISREG (status.st_mode))
            return unreadable;
        input = ffmpeg::openInput (av, file, { interrupt, this });
        if (input == nullptr)
            return unreadable;
        auto* context = input.get();

        // Cover art is a picture stream too, but not a movie.
        for (unsigned int i = 0; i < context->nb_streams; ++i)
        {
            // The first real video stream wins. The others, sound included, are discarded so that
            // the demuxer need not deliver their packets.
            const AVStream* candidate = context->streams[i];
            if (stream < 0 && candidate->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
                && (candidate->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
                stream = (int) i;
            else
                context->streams[i]->discard = AVDISCARD_ALL;
        }
        if (stream < 0)
            return file.getFileName() + " has no picture.";

        const AVStream* video = context->streams[stream];
        codec = ffmpeg::openDecoder (av, *video);
        if (codec == nullptr)
            return unreadable;
        packet.reset (av.av_packet_alloc());
        if (packet == nullptr || video->codecpar->width <= 0 || video->codecpar->height <= 0)
            return unreadable;

        timeBase = video->time_base;
        movieStart = context->start_time != AV_NOPTS_VALUE ? (double) context->start_time / AV_TIME_BASE : 0.0;
        // The average rate is preferred, and the second one is used when the average is missing or
        // zero.
        for (const auto rate : { video->avg_frame_rate, video->r_frame_rate })
            if (rate.num > 0 && rate.den > 0)
            {
                interval = 1.0 / av_q2d (rate);
                break;
            }
        rotation = rotationOf (av, video);

        // Pixels need not be square: 1440 × 1080 with an aspect of 4:3 is shown as 1920 × 1080.
        const auto aspect = av.av_guess_sample_aspect_ratio (context, const_cast<AVStream*> (video), nullptr);
        double width = video->codecpar->width;
        if (aspect.num > 0 && aspect.den > 0)
            width *= av_q2d (aspect);
        info.width = std::max (1, (int) std::lround (width));
        info.height = video->codecpar->height;
        // Swapped last, because the aspect applies to the width as stored, before the picture is
        // turned.
        if (rotation == 90 || rotation == 270)
            std::swap (info.width, info.height);
        // The container's duration is in microseconds, the stream's in its own time base. If
        // neither is known, the duration is left alone, and positions are not limited at the end
        // while it is zero.
        if (context->duration > 0)
            info.duration = (double) context->duration / AV_TIME_BASE;
        else if (video->duration > 0)
            info.duration = (double) video->duration * av_q2d (timeBase);
        info.frameInterval = interval;
        return {};
    }
};

//==============================================================================
VideoDecoder::VideoDecoder (std::function<double()> clockToUse)
    : clock (clockToUse
            ? std::move (clockToUse)
            : std::function<double()> (
                [] {
                    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
                }))
{
    // Started in the body, when all members exist, because the thread uses them at once.
    thread = std::thread ([this] { run(); });
}

VideoDecoder::~VideoDecoder()
{
    {
        // Waits for a callback that is running. A later one finds another generation and is not
        // called, so none runs once this block is left.
        const std::lock_guard<std::mutex> callbackLock (callbackMutex);
        ++generation; // interrupts a read in progress
    }
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        // Set under the mutex, so the thread cannot test the condition, miss the change and then
        // sleep through the wake-up.
        quit = true;
    }
    wake.notify_all();
    // The thread uses the members until it returns, so it must end before they are destroyed.
    thread.join();
}

// Returns at once and `done` runs later on the decoder thread, unless another open or a close
// comes first. It runs with callbackMutex held, so it must not open, close or destroy this decoder
// itself.
void VideoDecoder::open (const juce::File& file, OpenDone done)
{
    juce::uint64 mine = 0;
    {
        const std::lock_guard<std::mutex> callbackLock (callbackMutex);
        mine = ++generation;
    }
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        // Clears first, since clearing also drops openRequest.
        clearLocked();
        openRequest = OpenRequest { file, std::move (done), mine };
    }
    wake.notify_all();
}

// Without a new request, the wake-up serves to let the thread notice the stale Source and release
// the file.
void VideoDecoder::close()
{
    {
        const std::lock_guard<std::mutex> callbackLock (callbackMutex);
        ++generation;
    }
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        clearLocked();
    }
    wake.notify_all();
}

// The caller holds stateMutex. Rate, output size and display delay survive, so they apply to the
// next file too. `source` is left alone because it belongs to the decoder thread, which drops it
// once it is stale.
void VideoDecoder::clearLocked()
{
    openRequest.reset();
    seekTarget.reset();
    current.reset();
    queue.clear();
    openInfo = {};
    live = false;
    ended = false;
    playing = false;
    anchorPosition = 0.0;
    anchorTime = clock();
}

VideoDecoder::Info VideoDecoder::info() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    return openInfo;
}

// If either side is zero, pictures are made in the movie's own size. An unchanged size returns
// early and spares converting all held frames again.
void VideoDecoder::setOutputSize (int width, int height)
{
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        width = std::max (0, width);
        height = std::max (0, height);
        if (width == outWidth && height == outHeight)
            return;
        outWidth = width;
        outHeight = height;
        resizeWanted = true;
    }
    wake.notify_all();
}

void VideoDecoder::setDisplayDelay (double seconds)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    displayDelay = std::max (0.0, seconds);
}

void VideoDecoder::play()
{
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        // Moving the anchor time while already playing would lose the time played since the last
        // anchor.
        if (playing)
            return;
        anchorTime = clock();
        playing = true;
    }
    wake.notify_all();
}

// The position is worked out while `playing` and the old anchor time still hold; clearing them
// first would throw away the time since the anchor.
void VideoDecoder::stop()
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    anchorPosition = positionLocked();
    anchorTime = clock();
    playing = false;
}

bool VideoDecoder::isPlaying() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    return playing;
}

// Time already played is settled at the old rate. From 10 s, two seconds at rate 1 make the anchor
// 12, and one more second at rate 2 gives 14. A rate of zero holds the position.
void VideoDecoder::setRate (double newRate)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    anchorPosition = positionLocked();
    anchorTime = clock();
    playRate = std::max (0.0, newRate);
}

double VideoDecoder::rate() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    return playRate;
}

// The position jumps at once, while the picture follows when the thread gets there. A seek made
// while the file is still opening waits until the file is live.
void VideoDecoder::seek (double seconds)
{
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        anchorPosition = std::max (0.0, seconds);
        if (openInfo.duration > 0.0)
            anchorPosition = std::min (anchorPosition, openInfo.duration);
        anchorTime = clock();
        seekTarget = anchorPosition; // replaces a target not reached yet
    }
    wake.notify_all();
}

double VideoDecoder::position() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    return positionLocked();
}

// The caller holds stateMutex. From an anchor of 5 s, two seconds of clock at rate 0.5 give 6 s.
// The result stays within the movie once its duration is known.
double VideoDecoder::positionLocked() const
{
    double p = anchorPosition;
    if (playing)
        p += (clock() - anchorTime) * playRate;
    p = std::max (0.0, p);
    return openInfo.duration > 0.0 ? std::min (p, openInfo.duration) : p;
}

// The delay is in real seconds and is multiplied by the rate to become movie time: position 10,
// delay 0.1 and rate 2 give 9.8. A stopped movie shows its exact position.
double VideoDecoder::shownTimeLocked() const
{
    return playing ? positionLocked() - displayDelay * playRate : positionLocked();
}

// With frames at 1.00, 1.04 and 1.08 queued and a shown time of 1.05, the first two are taken,
// 1.04 becomes current and 1.08 waits. The caller shares ownership, so its picture stays valid
// when the next one replaces it. Null means no picture is available.
std::shared_ptr<const VideoDecoder::Picture> VideoDecoder::currentPicture()
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    const double shown = shownTimeLocked();
    bool taken = false;
    while (! queue.empty() && queue.front().time <= shown + timeSlack)
    {
        current = std::move (queue.front());
        queue.pop_front();
        taken = true;
    }
    if (taken)
        wake.notify_all(); // room to decode ahead
    return current ? current->picture : nullptr;
}

// Each counter is read separately, so together they need not describe one moment.
VideoDecoder::Counters VideoDecoder::counters() const
{
    return { decodedCount.load(), convertedCount.load(), droppedCount.load() };
}

//==============================================================================
void VideoDecoder::run()
{
    pthread_setname_np (pthread_self(), "orvanthe.video");
    std::unique_lock<std::mutex> lock (stateMutex);
    for (;;)
    {
        wake.wait (lock, [this] { return quit || hasWorkLocked(); });
        if (quit)
            return;
        // step takes stateMutex itself, and callers must be able to get in while a frame is
        // decoded.
        lock.unlock();
        {
            const std::lock_guard<std::mutex> work (workMutex);
            step();
        }
        lock.lock();
    }
}

// The caller holds stateMutex. A stale file counts as work so that it is released promptly. A full
// queue or the end of the movie stops decoding ahead, but a seek or a new size still gets through.
bool VideoDecoder::hasWorkLocked() const
{
    if (openRequest || (source != nullptr && source->stale()))
        return true;
    return live && (seekTarget || resizeWanted || (! ended && queue.size() < maxQueued));
}

// Polled during long seeks to give up early. It locks stateMutex, so it must not be called with
// that mutex held, and `source` must exist.
bool VideoDecoder::seekWaiting() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    return seekTarget.has_value() || openRequest.has_value() || source->stale();
}

void VideoDecoder::step()
{
    std::optional<OpenRequest> request;
    std::optional<double> target;
    bool resize = false;
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        request = std::exchange (openRequest, std::nullopt);
        if (! request && live)
        {
            // Requests other than opening stay in place until a file is live. When a seek is
            // taken, the short circuit leaves resizeWanted set, and the next step deals with it.
            target = std::exchange (seekTarget, std::nullopt);
            resize = ! target && std::exchange (resizeWanted, false);
        }
    }
    if (source != nullptr && source->stale())
        source.reset();

    // One job per step, so a request that arrives meanwhile is seen before more frames are
    // decoded.
    if (request)
        openFile (std::move (*request));
    else if (source == nullptr)
        return;
    else if (target)
        seekTo (*target);
    else if (resize)
        remakePictures();
    else
        decodeAhead();
}

void VideoDecoder::openFile (OpenRequest request)
{
    // The previous file is let go before the new one is opened, so the two are not held together.
    source.reset();
    const auto unreadable = unplayable (request.file);
    const auto* av = ffmpeg::library();
    auto opened = av != nullptr ? std::make_unique<Source> (*av) : nullptr;

    Info fileInfo;
    auto error = unreadable;
    if (opened != nullptr)
    {
        opened->generation = &generation;
        opened->mine = request.generation;
        error = opened->open (request.file, fileInfo);
    }
    std::shared_ptr<const Picture> picture;
    ffmpeg::Frame first;
    if (error.isEmpty())
    {
        // nextFrame and convert work on `source`, so the file is installed before its first frame
        // is tried. A file that opens but yields no picture is reported as unplayable and removed
        // again.
        source = std::move (opened);
        first = nextFrame();
        int width = 0, height = 0;
        {
            const std::lock_guard<std::mutex> lock (stateMutex);
            width = outWidth > 0 && outHeight > 0 ? outWidth : fileInfo.width;
            height = outWidth > 0 && outHeight > 0 ? outHeight : fileInfo.height;
        }
        if (first != nullptr)
            picture = convert (first.get(), width, height);
        if (picture == nullptr)
        {
            error = unreadable;
            source.reset();
        }
        else
            source->held = source->ref (first.get());
    }

    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        // A newer open or close may have come during the work. Then nothing is published, and a
        // later step drops the stale file.
        if (error.isEmpty() && generation.load() == request.generation)
        {
            openInfo = fileInfo;
            current = Entry { picture->time, picture, std::move (first) };
            live = true;
            ended = source->finished;
        }
    }
    // Comes after the state is published, so `done` finds info and the first picture ready.
    // Holding callbackMutex across the test and the call keeps the generation from changing
    // between them.
    const std::lock_guard<std::mutex> callbackLock (callbackMutex);
    if (generation.load() == request.generation && request.done)
        request.done (error);
}

// Gives the next frame in display order, or null at the end, on an error or when the file is
// stale. Only the decoder thread calls it, with `source` set and stateMutex free.
ffmpeg::Frame VideoDecoder::nextFrame()
{
    auto& s = *source;
    // A frame that a seek decoded too far goes first, or it would be skipped.
    if (s.pending != nullptr)
        return std::move (s.pending);
    ffmpeg::Frame frame (s.av.av_frame_alloc());
    if (frame == nullptr)
        return {};
    for (;;)
    {
        const int received = s.av.avcodec_receive_frame (s.codec.get(), frame.get());
        if (received >= 0)
        {
            ++decodedCount;
            // Without any timestamp the frame is placed one interval after the last: 2.0 + 0.04 +
            // 0.5 of movie start in 1/90000 gives 228600. The movie start is added because timeOf
            // subtracts it again.
            if (frame->best_effort_timestamp == AV_NOPTS_VALUE)
                frame->best_effort_timestamp = frame->pts != AV_NOPTS_VALUE
                    ? frame->pts
                    : (int64_t) std::llround ((s.lastTime + s.interval + s.movieStart) / av_q2d (s.timeBase));
            s.lastTime = s.timeOf (frame.get());
            return frame;
        }
        // EAGAIN is the decoder asking for a packet, and no other failure continues the loop.
        // While draining there are no more packets to give.
        if (received != AVERROR (EAGAIN) || s.draining || s.stale())
        {
            s.finished = true;
            return {};
        }
        if (s.av.av_read_frame (s.input.get(), s.packet.get()) < 0)
        {
            // The end, or a read error: what the decoder still holds is shown all the same.
            s.draining = true;
            // The null packet makes the decoder hand out the frames it kept back for reordering.
            s.av.avcodec_send_packet (s.codec.get(), nullptr);
            continue;
        }
        // A damaged packet costs its own frames, not the movie.
        if (s.packet->stream_index == s.stream)
            s.av.avcodec_send_packet (s.codec.get(), s.packet.get());
        s.av.av_packet_unref (s.packet.get());
    }
}

void VideoDecoder::seekTo (double target)
{
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        // Already decoded: the frames from the current one on are consecutive.
        if (current && ! queue.empty() && current->time <= target + timeSlack && target < queue.back().time)
        {
            // With 1.00 current, 1.04 to 1.20 queued and a target of 1.10, frames move up until
            // 1.08 is current. The queue has to reach beyond the target, otherwise a later frame
            // not decoded yet might fit better.
            while (! queue.empty() && queue.front().time <= target + timeSlack)
            {
                current = std::move (queue.front());
                queue.pop_front();
            }
            return;
        }
        // These frames do not lead to the target. The current picture stays up until its
        // replacement is ready.
        queue.clear();
    }

    auto& s = *source;
    // With the last decoded frame at 3.0, a target of 3.5 is reached by decoding, while 4.2 or 2.9
    // needs a seek in the file.
    const bool decodeOn = s.held != nullptr && s.timeOf (s.held.get()) <= target + timeSlack
        && target - s.timeOf (s.held.get()) < decodeOnLimit;
    if (! decodeOn)
    {
        // Back to the key frame before the target. With reordered frames that key frame can show
        // later than the target; then look further back.
        double point = target, back = 1.0;
        // For a target of 10 whose key frame shows at 10.4, the next points tried are 9, 7 and 3,
        // as the step back doubles each time.
        for (;;)
        {
            const auto stamp = (int64_t) std::llround ((point + s.movieStart) / av_q2d (s.timeBase));
            const bool sought = s.av.av_seek_frame (s.input.get(), s.stream, stamp, AVSEEK_FLAG_BACKWARD) >= 0;
            // Drops frames from the old place, and also lets a decoder that was drained take
            // packets again.
            s.av.avcodec_flush_buffers (s.codec.get());
            s.draining = s.finished = false;
            s.held.reset();
            s.pending.reset();
            auto first = nextFrame();
            if (first == nullptr)
                return;
            const double t = s.timeOf (first.get());
            // Accepted as well when the start has been tried or the file refused to seek, since
            // looking further back would not help then.
            if (t <= target + timeSlack || point < 0.0 || ! sought)
            {
                s.held = std::move (first);
                break;
            }
            point = std::min (point, t) - back;
            back *= 2.0;
            // A negative point marks the last attempt: whatever frame it gives is accepted, so the
            // loop ends.
            if (point < 0.0)
                point = -1.0;
            // `held` is empty here, so the newer seek cannot decode on from this half-finished
            // search and looks for a key frame itself.
            if (seekWaiting())
                return;
        }
    }

    // Decode on to the last frame at or before the target, converting nothing on the way.
    for (;;)
    {
        if (seekWaiting())
            return; // a newer target: it starts from where decoding stands
        auto frame = nextFrame();
        // The movie ends before the target, so the last frame held is the one to show.
        if (frame == nullptr)
            break;
        if (s.timeOf (frame.get()) > target + timeSlack)
        {
            // Kept for nextFrame, so decoding ahead goes on without a gap after the target.
            s.pending = std::move (frame);
            break;
        }
        s.held = std::move (frame);
    }

    int width = 0, height = 0;
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        width = outWidth > 0 && outHeight > 0 ? outWidth : openInfo.width;
        height = outWidth > 0 && outHeight > 0 ? outHeight : openInfo.height;
    }
    auto picture = convert (s.held.get(), width, height);
    if (picture == nullptr)
        return;
    lateInARow = 0;
    const std::lock_guard<std::mutex> lock (stateMutex);
    current = Entry { picture->time, picture, s.ref (s.held.get()) };
    // Decoding ahead may resume unless all frames are used up; a pending frame still has to be
    // queued.
    ended = s.finished && s.pending == nullptr;
}

void VideoDecoder::decodeAhead()
{
    auto& s = *source;
    auto frame = nextFrame();
    if (frame == nullptr)
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        ended = true;
        return;
    }
    // The frame itself goes into the queue below, and this second reference marks where decoding
    // stands for the next seek.
    s.held = s.ref (frame.get());
    const double t = s.timeOf (frame.get());

    int width = 0, height = 0;
    bool late = false;
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        // Late means that its whole interval is over: at 2.00 with 0.04 per frame and 2.05 on
        // show, the frame is dropped. After five drops in a row the next one is converted even if
        // late.
        late = playing && t + s.interval <= shownTimeLocked() && lateInARow < maxLateInARow;
        width = outWidth > 0 && outHeight > 0 ? outWidth : openInfo.width;
        height = outWidth > 0 && outHeight > 0 ? outHeight : openInfo.height;
    }
    // Dropping saves the conversion alone. The decoding is done by now and was needed for the
    // frames that build on this one.
    if (late)
    {
        ++lateInARow;
        ++droppedCount;
        return;
    }
    lateInARow = 0;
    auto picture = convert (frame.get(), width, height);
    if (picture == nullptr)
        return;
    const std::lock_guard<std::mutex> lock (stateMutex);
    queue.push_back (Entry { t, std::move (picture), std::move (frame) });
}

void VideoDecoder::remakePictures()
{
    std::vector<std::pair<double, ffmpeg::Frame>> frames;
    int width = 0, height = 0;
    {
        // References are taken under the mutex because currentPicture may empty the queue during
        // the conversion, which runs without it.
        const std::lock_guard<std::mutex> lock (stateMutex);
        width = outWidth > 0 && outHeight > 0 ? outWidth : openInfo.width;
        height = outWidth > 0 && outHeight > 0 ? outHeight : openInfo.height;
        if (current && current->frame != nullptr)
            frames.emplace_back (current->time, source->ref (current->frame.get()));
        for (const auto& entry : queue)
            frames.emplace_back (entry.time, source->ref (entry.frame.get()));
    }
    std::vector<std::shared_ptr<const Picture>> pictures;
    for (const auto& [time, frame] : frames)
        pictures.push_back (frame != nullptr ? convert (frame.get(), width, height) : nullptr);

    // Only this thread adds frames, so an entry with the same time is the same frame.
    const std::lock_guard<std::mutex> lock (stateMutex);
    for (const auto& picture : pictures)
    {
        // A frame that could not be converted keeps its picture in the old size.
        if (picture == nullptr)
            continue;
        if (current && current->time == picture->time)
            current->picture = picture;
        for (auto& entry : queue)
            if (entry.time == picture->time)
                entry.picture = picture;
    }
}

// Gives tightly packed pixels of four bytes each, or null on failure. The size asked for is that
// of the finished picture, after turning. Decoder thread only, as the scaler is shared between
// calls.
std::shared_ptr<const VideoDecoder::Picture> VideoDecoder::convert (const AVFrame* frame, int width, int height)
{
    auto& s = *source;
    if (width <= 0 || height <= 0 || frame->width <= 0 || frame->height <= 0)
        return nullptr;
    // Scaling comes before turning, so for a sideways movie the sides are exchanged: a 1080 × 1920
    // picture is scaled to 1920 × 1080 and then turned.
    const bool sideways = s.rotation == 90 || s.rotation == 270;
    const int scaledWidth = sideways ? height : width;
    const int scaledHeight = sideways ? width : height;
    // FFmpeg either returns the old scaler or frees it and makes another. It must therefore be
    // released from the pointer first, or it would be freed twice.
    s.scaler.reset (
        s.av.sws_getCachedContext (s.scaler.release(), frame->width, frame->height, (AVPixelFormat) frame->format,
            scaledWidth, scaledHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (s.scaler == nullptr)
        return nullptr;

    auto picture = std::make_shared<Picture>();
    picture->time = s.timeOf (frame);
    picture->width = width;
    picture->height = height;
    picture->pixels.resize ((size_t) width * (size_t) height * 4);

    std::vector<juce::uint8> turned;
    // Without rotation the scaler writes straight into the picture, and the extra buffer stays
    // empty.
    auto& target = s.rotation == 0 ? picture->pixels : turned;
    target.resize (picture->pixels.size());
    uint8_t* planes[4] = { target.data(), nullptr, nullptr, nullptr };
    const int strides[4] = { scaledWidth * 4, 0, 0, 0 };
    if (s.av.sws_scale (s.scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0)
        return nullptr;
    if (s.rotation != 0)
        rotatePixels (reinterpret_cast<const juce::uint32*> (turned.data()), scaledWidth, scaledHeight, s.rotation,
            reinterpret_cast<juce::uint32*> (picture->pixels.data()));
    ++convertedCount;
    return picture;
}

} // namespace orvanthe
