/*
 * Captures the sound server's default output through its monitor and streams it to a temporary WAV
 * file, beginning with the first audible block. Starting opens the source, builds the file writer
 * and the buffers, and only then lets the source deliver blocks; the capture thread queues their
 * samples for the disk writer thread and publishes level columns for the display. Stopping runs in
 * the opposite order: clear the active flag, close the source so that no block can still arrive,
 * then drain the writer. The threads share Impl without a lock, so this order is what keeps the
 * writer and buffers valid while a block is being handled.
 */
#include "engine/SystemAudioRecorder.h"

#include "engine/PulseLibrary.h"
#include "model/PrivateTempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace orvanthe
{
namespace
{

const juce::String unreachableText = "Could not reach the sound server to record system audio.";
const juce::String noOutputText = "The sound server has no output to record system audio from.";
const juce::String fileText = "Could not create the recording file.";
const juce::String damageText = "Part of the recording was lost because it could not be written to disk.";

juce::String deviceText (const char* what, int status)
{
    return juce::String ("Could not ") + what + " the recording device (error " + juce::String (status)
        + ").";
}

/** The monitor of the sound server's default output, read through libpulse's threaded main loop.
    Its loop thread is the capture thread; the message thread waits on it only while opening and
    starting, at most `answerTimeMs` per answer, so a hung server cannot freeze the program. */
class PulseMonitorSource final : public SystemAudioRecorder::Source
{
public:
    ~PulseMonitorSource() override { close(); }

    // A session that fails to open stays in place until the next open or close. It has no stream
    // then, so a start on it returns an error instead of touching the server.
    juce::String open (double& sampleRate, int& channels) override
    {
        close();
        const auto* libpulse = pulse::library();
        if (libpulse == nullptr)
            return unreachableText;
        session = std::make_unique<Session> (*libpulse);
        return session->open (sampleRate, channels);
    }

    juce::String start (BlockHandler blockHandler) override
    {
        return session != nullptr ? session->start (std::move (blockHandler)) : unreachableText;
    }

    void close() override { session.reset(); }

private:
    /** One connection to the sound server, made only with libpulse at hand. */
    class Session
    {
    public:
        explicit Session (const pulse::Library& library)
            : libpulse (library)
        {
        }

        // Also cleans up after an open that failed halfway: each pointer is null until its object
        // has been made, and a null loop means there is nothing to release.
        ~Session()
        {
            if (loop == nullptr)
                return;
            {
                // The loop thread still runs here, so its objects may be taken down only under its
                // lock. The scope ends before the loop is stopped, because stopping joins the loop
                // thread, which needs this same lock to finish.
                Lock lock (*this);
                if (stream != nullptr)
                {
                    // Callbacks go first, since disconnecting changes the state and would
                    // otherwise call back into a session that is being destroyed.
                    libpulse.pa_stream_set_read_callback (stream, nullptr, nullptr);
                    libpulse.pa_stream_set_state_callback (stream, nullptr, nullptr);
                    libpulse.pa_stream_disconnect (stream);
                    libpulse.pa_stream_unref (stream);
                }
                if (context != nullptr)
                {
                    libpulse.pa_context_set_state_callback (context, nullptr, nullptr);
                    libpulse.pa_context_disconnect (context);
                    libpulse.pa_context_unref (context);
                }
            }
            // Joins the loop thread: after this no callback can run.
            libpulse.pa_threaded_mainloop_stop (loop);
            libpulse.pa_threaded_mainloop_free (loop);
        }

        Session (const Session&) = delete;
        Session& operator= (const Session&) = delete;

        // Connects, asks for the default output's name, then asks for that output's monitor and
        // format. Each step needs the answer of the one before. Early returns leave the cleanup to
        // the destructor.
        juce::String open (double& sampleRate, int& channels)
        {
            loop = libpulse.pa_threaded_mainloop_new();
            if (loop == nullptr || libpulse.pa_threaded_mainloop_start (loop) < 0)
                return unreachableText;

            // Taken only once the loop runs; from here on the loop thread may touch the session
            // only while a wait gives up the lock.
            Lock lock (*this);
            context = libpulse.pa_context_new (libpulse.pa_threaded_mainloop_get_api (loop), "Orvanthe");
            if (context == nullptr)
                return unreachableText;
            libpulse.pa_context_set_state_callback (context, signalContext, this);
            // Starting a sound server is the desktop's business, not a recorder's.
            if (libpulse.pa_context_connect (context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
                return unreachableText;
            // A refused or broken connection also counts as settled, so it ends the wait at once
            // instead of using up the time limit. The state is then read again to tell the two
            // apart.
            const auto settled = [this]
            {
                const auto state = libpulse.pa_context_get_state (context);
                return state == PA_CONTEXT_READY || ! PA_CONTEXT_IS_GOOD (state);
            };
            if (! waitFor (settled) || libpulse.pa_context_get_state (context) != PA_CONTEXT_READY)
                return unreachableText;

            if (! finish (libpulse.pa_context_get_server_info (context, takeServerInfo, this)))
                return unreachableText;
            // A finished request does not prove that a name came back, so the result itself is
            // checked.
            if (defaultSink.empty())
                return noOutputText;
            if (! finish (libpulse.pa_context_get_sink_info_by_name (context, defaultSink.c_str(), takeSinkInfo, this)))
                return unreachableText;
            if (monitor.empty() || ! libpulse.pa_sample_spec_valid (&spec))
                return noOutputText;

            stream = libpulse.pa_stream_new (context, "Orvanthe system audio", &spec, &map);
            if (stream == nullptr)
                return deviceText ("create", libpulse.pa_context_errno (context));
            sampleRate = spec.rate;
            channels = spec.channels;
            return {};
        }

        // Needs a successful open. The handler and both callbacks are in place before the stream
        // connects, because fragments can arrive as soon as the first wait releases the lock,
        // which is before this method returns.
        juce::String start (BlockHandler blockHandler)
        {
            if (stream == nullptr)
                return unreachableText;
            Lock lock (*this);
            handler = std::move (blockHandler);
            libpulse.pa_stream_set_state_callback (stream, signalStream, this);
            libpulse.pa_stream_set_read_callback (stream, readBlocks, this);

            // Small fragments keep the live display close to the sound; the default would be seconds.
            pa_buffer_attr attributes;
            // All bits set asks the server for its own default. Only the fragment size is chosen
            // here: 20 ms at 48000 Hz in stereo is 960 frames of 8 bytes, or 7680 bytes.
            attributes.maxlength = (uint32_t) -1;
            attributes.tlength = attributes.prebuf = attributes.minreq = (uint32_t) -1;
            attributes.fragsize = (uint32_t) libpulse.pa_usec_to_bytes (20 * PA_USEC_PER_MSEC, &spec);
            if (libpulse.pa_stream_connect_record (stream, monitor.c_str(), &attributes, PA_STREAM_ADJUST_LATENCY) < 0)
                return deviceText ("start", libpulse.pa_context_errno (context));
            if (! waitFor ([this] { return libpulse.pa_stream_get_state (stream) != PA_STREAM_CREATING; })
                || libpulse.pa_stream_get_state (stream) != PA_STREAM_READY)
                return deviceText ("start", libpulse.pa_context_errno (context));
            return {};
        }

    private:
        // Applies to each wait separately. Opening makes three waits in a row, so a slow server
        // can hold the caller for longer than this in total.
        static constexpr pa_usec_t answerTimeMs = 3000;

        const pulse::Library& libpulse;
        pa_threaded_mainloop* loop = nullptr;
        pa_context* context = nullptr;
        pa_stream* stream = nullptr;
        std::string defaultSink, monitor;
        pa_sample_spec spec {};
        pa_channel_map map {};
        BlockHandler handler;
        bool late = false; // an answer took longer than answerTimeMs; guarded by the loop's lock

        struct Lock
        {
            explicit Lock (Session& s)
                : session (s)
            {
                session.libpulse.pa_threaded_mainloop_lock (session.loop);
            }
            ~Lock() { session.libpulse.pa_threaded_mainloop_unlock (session.loop); }
            Session& session;
        };

        // Wakes the waiting message thread, which then tests its own condition again. A signal
        // therefore carries no meaning of its own, and an extra one does no harm.
        void signal() { libpulse.pa_threaded_mainloop_signal (loop, 0); }
        static void signalContext (pa_context*, void* self) { static_cast<Session*> (self)->signal(); }
        static void signalStream (pa_stream*, void* self) { static_cast<Session*> (self)->signal(); }

        /** Waits, holding the loop's lock, until `done` or the time runs out. */
        template <typename Done> bool waitFor (Done done)
        {
            late = false;
            // The deadline is absolute, in microseconds: now plus 3000 * 1000.
            auto* timer = libpulse.pa_context_rttime_new (
                context, libpulse.pa_rtclock_now() + answerTimeMs * PA_USEC_PER_MSEC,
                [] (pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
                {
                    auto& session = *static_cast<Session*> (self);
                    session.late = true;
                    session.signal();
                },
                this);
            while (! done() && ! late)
                libpulse.pa_threaded_mainloop_wait (loop);
            // Freed before the lock is released, so that an old timer cannot mark a later wait as
            // late.
            if (timer != nullptr)
                libpulse.pa_threaded_mainloop_get_api (loop)->time_free (timer);
            // Asked once more, so an answer that came together with the timeout still counts.
            return done();
        }

        // Takes over the operation and releases it in every case. True means only that the request
        // no longer runs, which includes one that was cancelled with the connection, so callers
        // check the values that the callbacks stored.
        bool finish (pa_operation* operation)
        {
            if (operation == nullptr)
                return false;
            const bool done = waitFor (
                [this, operation] { return libpulse.pa_operation_get_state (operation) != PA_OPERATION_RUNNING; });
            // Without this, a late answer could still run its callback after the caller has given
            // up.
            if (! done)
                libpulse.pa_operation_cancel (operation);
            libpulse.pa_operation_unref (operation);
            return done;
        }

        static void takeServerInfo (pa_context*, const pa_server_info* info, void* self)
        {
            auto& session = *static_cast<Session*> (self);
            // The info belongs to the library and lasts only for this call, so the name is copied.
            if (info != nullptr && info->default_sink_name != nullptr)
                session.defaultSink = info->default_sink_name;
            session.signal();
        }

        // Called once with the output's details and again with a null info to mark the end of the
        // list; the null test keeps that last call from disturbing what was stored.
        static void takeSinkInfo (pa_context*, const pa_sink_info* info, int, void* self)
        {
            auto& session = *static_cast<Session*> (self);
            if (info != nullptr && info->monitor_source_name != nullptr)
            {
                session.monitor = info->monitor_source_name;
                // Asks for native-endian floats whatever format the output uses, so the server
                // converts and the read callback can cast the bytes to float. Rate and channel
                // count stay those of the output.
                session.spec = { PA_SAMPLE_FLOAT32NE, info->sample_spec.rate, info->sample_spec.channels };
                session.map = info->channel_map;
            }
            session.signal();
        }

        // The capture thread: hands over each fragment in place, without copying.
        static void readBlocks (pa_stream* stream, size_t, void* self)
        {
            auto& session = *static_cast<Session*> (self);
            const int channels = session.spec.channels;
            // Runs until nothing is queued, since several fragments may be waiting. An empty peek
            // must not be followed by a drop, but a hole has a size and must be dropped, or the
            // next peek would return it again.
            for (;;)
            {
                const void* data = nullptr;
                size_t bytes = 0;
                if (session.libpulse.pa_stream_peek (stream, &data, &bytes) < 0 || bytes == 0)
                    return;
                // With two channels, 7680 bytes become 7680 / (4 * 2) = 960 frames. The data is
                // valid only until the drop below, so the handler must finish with it before
                // returning.
                if (data != nullptr) // nullptr: a hole in the stream, nothing to read
                    session.handler (static_cast<const float*> (data),
                        (int) (bytes / (sizeof (float) * (size_t) channels)), channels);
                session.libpulse.pa_stream_drop (stream);
            }
        }
    };

    std::unique_ptr<Session> session;
};

/** A file stream that remembers a failed write. The WAV writer and the threaded writer ignore
    some failures (the last buffer flushed while seeking back to the header, for one), so this
    stream keeps its own buffer and checks every write that reaches the disk. */
class CheckedFileStream final : public juce::OutputStream
{
public:
    CheckedFileStream (const juce::File& file, std::atomic<bool>& failedFlag)
        : disk (file, 0)
        , failed (failedFlag)
    {
        buffer.ensureStorageAllocated (bufferBytes);
    }

    ~CheckedFileStream() override { flushBuffer(); }

    bool openedOk() const { return disk.openedOk(); }

    // With 32000 bytes buffered, a write of 1000 would exceed 32768, so the buffer goes to disk
    // first and the 1000 bytes start a new one. Data as large as the buffer skips it, but only
    // after the older bytes are out, which keeps the file in order.
    bool write (const void* data, size_t bytes) override
    {
        if ((size_t) buffer.size() + bytes > (size_t) bufferBytes && ! flushBuffer())
            return false;
        if (bytes >= (size_t) bufferBytes)
            return check (disk.write (data, bytes));
        buffer.addArray (static_cast<const char*> (data), (int) bytes);
        return true;
    }

    void flush() override { flushBuffer(); }
    bool setPosition (juce::int64 newPosition) override
    {
        // Buffered bytes belong at the old position, so they must reach the disk before the move.
        return check (flushBuffer() && disk.setPosition (newPosition));
    }
    // Counts the bytes still in memory, so the position reads as if each write had already reached
    // the file.
    juce::int64 getPosition() override { return disk.getPosition() + buffer.size(); }

private:
    static constexpr int bufferBytes = 32768;
    juce::FileOutputStream disk; // unbuffered, so that each write reaching the disk is checked here
    juce::Array<char> buffer;
    std::atomic<bool>& failed; // read on the message thread

    bool flushBuffer()
    {
        if (buffer.isEmpty())
            return true;
        const bool ok = disk.write (buffer.getRawDataPointer(), (size_t) buffer.size());
        // Emptied even after a failure: the bytes are given up rather than retried, and the flag
        // records the loss.
        buffer.clearQuick();
        return check (ok);
    }

    bool check (bool ok)
    {
        if (! ok)
            failed = true;
        return ok;
    }
};

} // namespace

struct SystemAudioRecorder::Impl
{
    std::unique_ptr<Source> source;
    juce::File file; // of the current or last recording
    juce::TimeSliceThread writerThread { "recorder disk writer" };
    // Declared after the thread it runs on, so that it is destroyed before that thread.
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writer;
    double sampleRate = 48000.0;
    int channels = 2; // written: 2, or 1 for mono sound

    std::atomic<juce::int64> framesWritten { 0 };
    std::atomic<bool> active { false };
    std::atomic<bool> audioStarted { false };
    std::atomic<float> peak { 0.0f };
    std::atomic<bool> framesLost { false }; // the writer's FIFO was full
    std::atomic<bool> diskFailed { false }; // set on the disk writer thread

    // Sized at start, before the capture thread runs; written only by it while active.
    juce::AudioBuffer<float> scratch;
    std::vector<float> columnMin, columnMax;
    std::atomic<int> columnCount { 0 };
    int framesPerColumn = 2048;
    float pendingMin = 0.0f, pendingMax = 0.0f; // capture thread only
    int pendingFrames = 0;

    explicit Impl (std::unique_ptr<Source> s)
        : source (std::move (s))
    {
    }

    /** The capture thread's work: never allocates, never touches a file. */
    void handleBlock (const float* interleaved, int frames, int inputChannels)
    {
        if (interleaved == nullptr || frames < 1 || inputChannels < 1 || ! active.load())
            return;
        if (! audioStarted.load())
        {
            if (! startsSound (interleaved, frames * inputChannels))
                return;
            audioStarted = true; // and the whole block is kept, from its first frame
        }

        float blockPeak = 0.0f;
        // Cuts a block to the size of the scratch buffer: 20000 frames become slices of 8192, 8192
        // and 3616.
        for (int offset = 0; offset < frames; offset += sliceFrames)
        {
            // Tested before each slice, so the file may pass the limit by less than one slice. At
            // 48000 Hz the limit is 57,600,000 frames. Once it is reached, later blocks leave the
            // peak at 0.
            if ((double) framesWritten.load() >= maxSeconds * sampleRate)
                break;
            const int count = std::min (sliceFrames, frames - offset);
            const float* slice = interleaved + (size_t) offset * (size_t) inputChannels;
            addColumns (slice, count, inputChannels);
            for (int c = 0; c < channels; ++c)
            {
                // Picks one input channel for each written one. Input beyond the second channel is
                // not written, and if a block has fewer channels than the file, its last one is
                // repeated.
                const int from = std::min (c, inputChannels - 1);
                float* to = scratch.getWritePointer (c);
                for (int i = 0; i < count; ++i)
                    to[i] = slice[(size_t) i * (size_t) inputChannels + (size_t) from];
                const auto range = juce::FloatVectorOperations::findMinAndMax (to, count);
                blockPeak = std::max ({ blockPeak, -range.getStart(), range.getEnd() });
            }
            // Only copies into the FIFO. When that is full the whole slice is lost, and the frame
            // count, and with it the elapsed time, stands still.
            if (writer->write (scratch.getArrayOfReadPointers(), count))
                framesWritten += count;
            else
                framesLost = true;
        }
        peak = blockPeak;
    }

    /** Sound in any channel starts the recording; the silence before it is never written. */
    static bool startsSound (const float* samples, int count)
    {
        for (int i = 0; i < count; ++i)
            if (std::abs (samples[i]) > 0.004f)
                return true;
        return false;
    }

    // A column may span blocks, so its unfinished part is carried over. With 1896 frames per
    // column and blocks of 1000, the second block completes a column at its 896th frame and leaves
    // 104 pending.
    void addColumns (const float* frames, int count, int inputChannels)
    {
        int finished = columnCount.load (std::memory_order_relaxed);
        // Slices refused by the FIFO still make columns without counting toward the length limit,
        // so the vectors need this bound of their own.
        for (int i = 0; i < count && finished < maxColumns; ++i)
        {
            float sum = 0.0f;
            for (int c = 0; c < inputChannels; ++c)
                sum += frames[(size_t) i * (size_t) inputChannels + (size_t) c];
            // The mean of the channels, so opposite samples such as 0.5 and -0.5 show as 0.
            const float mono = sum / (float) inputChannels;
            pendingMin = pendingFrames == 0 ? mono : std::min (pendingMin, mono);
            pendingMax = pendingFrames == 0 ? mono : std::max (pendingMax, mono);
            if (++pendingFrames == framesPerColumn)
            {
                columnMin[(size_t) finished] = pendingMin;
                columnMax[(size_t) finished] = pendingMax;
                columnCount.store (++finished, std::memory_order_release); // after the values
                pendingFrames = 0;
            }
        }
    }

    // Call only after the source is closed, because the capture thread uses the writer without a
    // lock. The remaining FIFO is written by the calling thread, so a disk failure can still be
    // recorded here.
    void stopWriting()
    {
        writer.reset(); // writes what its FIFO still holds and closes the file
        writerThread.stopThread (2000);
    }
};

SystemAudioRecorder::SystemAudioRecorder()
    : SystemAudioRecorder (std::make_unique<PulseMonitorSource>())
{
}

// Goes only as far as opening: it never starts a stream, and the probe's destructor ends the
// connection.
bool SystemAudioRecorder::captureAvailable()
{
    PulseMonitorSource probe;
    double sampleRate = 0.0;
    int channels = 0;
    return probe.open (sampleRate, channels).isEmpty();
}

SystemAudioRecorder::SystemAudioRecorder (std::unique_ptr<Source> source)
    : impl (std::make_unique<Impl> (std::move (source)))
{
}

SystemAudioRecorder::~SystemAudioRecorder()
{
    // Closes the source before Impl goes, since the block handler holds a reference to it. A
    // finished file still at its path is deleted too, so a caller who wants to keep it must move
    // it first.
    cancel();
}

int SystemAudioRecorder::framesPerColumn (double sampleRate)
{
    // At 44100 Hz this gives 1896 frames. At 5000 Hz 43 ms would be 215 frames, so the minimum of
    // 256 applies.
    return std::max (256, (int) (sampleRate * 0.043));
}

juce::String SystemAudioRecorder::start()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& d = *impl;
    // Going on would resize buffers that the capture thread is using.
    if (d.active)
        return {};

    // Preset with the last known format, which stays in force if the source cannot tell.
    double rate = d.sampleRate;
    int inputChannels = d.channels;
    if (auto failure = d.source->open (rate, inputChannels); failure.isNotEmpty())
    {
        d.source->close();
        return failure;
    }
    if (rate > 0.0 && inputChannels > 0)
    {
        d.sampleRate = rate;
        d.channels = inputChannels >= 2 ? 2 : 1;
    }

    const auto folder = privateTempFolder();
    d.file = folder == juce::File()
        ? juce::File()
        : folder.getChildFile ("Orvanthe-Recording-" + juce::Uuid().toString() + ".wav");
    // Cleared before the stream exists, since creating the WAV writer already writes a header and
    // may fail on disk.
    d.diskFailed = false;
    std::unique_ptr<juce::AudioFormatWriter> wavWriter;
    if (d.file != juce::File())
    {
        auto stream = std::make_unique<CheckedFileStream> (d.file, d.diskFailed);
        if (stream->openedOk())
        {
            wavWriter.reset (juce::WavAudioFormat().createWriterFor (
                stream.get(), d.sampleRate, (unsigned int) d.channels, 32, {}, 0));
            // Until this point the stream is deleted on leaving the scope, which closes the file
            // before the failure path below deletes it.
            if (wavWriter != nullptr)
                stream.release(); // the writer owns it now
        }
    }
    if (wavWriter == nullptr)
    {
        d.source->close();
        d.file.deleteFile();
        return fileText;
    }

    d.writerThread.startThread();
    // Room for 524288 frames, about 10.9 seconds at 48000 Hz, lets the disk stall that long before
    // frames are lost.
    d.writer = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (wavWriter.release(), d.writerThread,
                                                                          524288);

    // All allocation happens here, before the source starts, so that handling a block needs none.
    d.scratch.setSize (d.channels, sliceFrames);
    d.framesWritten = 0;
    d.framesPerColumn = framesPerColumn (d.sampleRate);
    d.columnMin.assign ((size_t) maxColumns, 0.0f);
    d.columnMax.assign ((size_t) maxColumns, 0.0f);
    d.columnCount = 0;
    d.pendingFrames = 0;
    d.audioStarted = false;
    d.peak = 0.0f;
    d.framesLost = false;

    if (auto failure
        = d.source->start ([&d] (const float* data, int frames, int n) { d.handleBlock (data, frames, n); });
        failure.isNotEmpty())
    {
        // The same order as stopping: end the calls, close the file, then delete it.
        d.source->close();
        d.stopWriting();
        d.file.deleteFile();
        return failure;
    }
    // Set last; blocks delivered up to now were ignored, so none meets a half-prepared state.
    d.active = true;
    return {};
}

juce::File SystemAudioRecorder::stop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& d = *impl;
    if (! d.active.exchange (false))
        return {};
    // Must come before the writer is released, because a block already past its test of `active`
    // may still be writing.
    d.source->close();
    d.stopWriting();
    return d.file;
}

void SystemAudioRecorder::cancel()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& d = *impl;
    const bool wasActive = d.active.exchange (false);
    d.source->close();
    d.stopWriting();
    if (wasActive || d.file.existsAsFile())
        d.file.deleteFile();
}

bool SystemAudioRecorder::isRecording() const
{
    return impl->active;
}

bool SystemAudioRecorder::hasAudio() const
{
    return impl->audioStarted;
}

double SystemAudioRecorder::elapsedSeconds() const
{
    // The rate is a plain field that start changes, which ties this read-out to the message
    // thread.
    return impl->sampleRate > 0.0 ? (double) impl->framesWritten.load() / impl->sampleRate : 0.0;
}

float SystemAudioRecorder::peakLevel() const
{
    return impl->peak;
}

// With 500 finished columns and a count of 200, this copies indices 300 to 499. A negative count
// gives empty vectors. Start refills the source vectors on the same message thread, so they cannot
// be reallocated during the copy.
void SystemAudioRecorder::recentColumns (int count, std::vector<float>& minima,
                                         std::vector<float>& maxima) const
{
    const auto& d = *impl;
    const int finished
        = d.columnCount.load (std::memory_order_acquire); // first: the values below it are complete
    const int n = std::max (0, std::min (count, finished));
    minima.assign (d.columnMin.begin() + (finished - n), d.columnMin.begin() + finished);
    maxima.assign (d.columnMax.begin() + (finished - n), d.columnMax.begin() + finished);
}

juce::String SystemAudioRecorder::damageMessage() const
{
    // Stop returns the file even when this is not empty, so callers have to ask separately.
    return impl->framesLost || impl->diskFailed ? damageText : juce::String();
}

} // namespace orvanthe
