/*
 * Turns the sound of a video into a new .m4a file, by copying packets where that is possible and
 * otherwise by decoding, resampling and encoding to AAC. extractVideoAudio opens the input, picks
 * the audio stream, claims a file name and hands the work to copyStream or Transcoder; both pull
 * packets through forEachPacket and end with finishOutput. One Deadline is shared by the input,
 * the output and the loops, so it has to outlive them. Times of the movie are in AV_TIME_BASE
 * units until they are rescaled for a stream. If a step fails after the name is claimed, the
 * claimed file is deleted.
 */
#include "engine/VideoAudio.h"

#include "model/FFmpegAudioFormat.h"
#include "model/FFmpegHandles.h"
#include "model/SharedFormatManager.h"

extern "C"
{
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanthe
{
namespace
{

using Clock = std::chrono::steady_clock;

// A fixed moment on the monotonic clock, so a change of the system time neither shortens nor
// extends the limit. FFmpeg keeps a plain pointer to it, which means it must stay in place as long
// as the contexts that use it.
struct Deadline
{
    Clock::time_point end;
    bool passed() const { return Clock::now() >= end; }
};

// FFmpeg polls this during every blocking read and write.
int interruptWhenLate (void* deadline)
{
    return static_cast<const Deadline*> (deadline)->passed() ? 1 : 0;
}

// Cleans up an output on every way out. After finishOutput has closed the file, pb is null and
// just the context is freed; after a failure the file is still open and is closed here.
struct OutputCloser
{
    void operator() (AVFormatContext* c) const
    {
        if (const auto* av = ffmpeg::library())
        {
            if (c->pb != nullptr)
                av->avio_closep (&c->pb);
            av->avformat_free_context (c);
        }
    }
};
struct FifoFreer
{
    void operator() (AVAudioFifo* f) const
    {
        if (const auto* av = ffmpeg::library())
            av->av_audio_fifo_free (f);
    }
};

using ffmpeg::Codec;
using ffmpeg::Frame;
using ffmpeg::Packet;
using ffmpeg::Resampler;
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;
using Fifo = std::unique_ptr<AVAudioFifo, FifoFreer>;

/** Hands every packet of one stream to `take`, in file order, until the end of the input.
    False on a read error, when the deadline passes or when `take` fails. */
template <typename Take>
bool forEachPacket (const ffmpeg::Library& av, AVFormatContext* input, int streamIndex, AVPacket* packet,
    const Deadline& deadline, Take&& take)
{
    // The caller's one packet is reused for each read, so whatever `take` leaves in it must be
    // released before the next turn.
    for (;;)
    {
        // The interrupt callback is polled while FFmpeg blocks. Decoding and encoding inside
        // `take` do not pass through it, so the limit is tested between packets as well.
        if (deadline.passed())
            return false;
        const int result = av.av_read_frame (input, packet);
        if (result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        // Packets of other streams count as handled: the short circuit skips `take` and leaves the
        // result true.
        const bool ok = packet->stream_index != streamIndex || take (packet);
        // Released before the result is looked at, so a failing `take` leaves no data behind in
        // the packet.
        av.av_packet_unref (packet);
        if (! ok)
            return false;
    }
}

// Makes the name ours before anything is written: a second extraction of the same video running
// at the same time then takes the next free name instead of writing into this one.
juce::File claimTarget (const juce::File& folder, const juce::String& baseName)
{
    // Each turn that loses the race for a name asks for the next free one. The limit keeps a
    // folder that keeps changing from holding the loop for ever.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto target = folder.getNonexistentChildFile (baseName, ".m4a", false);
        // O_EXCL makes the check and the creation one step: if another process made the file after
        // the name was chosen, the call fails with EEXIST instead of opening that file.
        const int fd
            = ::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            ::close (fd);
            // The empty file stays on disk as the claim, and openOutput later opens the same path
            // for writing. From here on the caller has to delete it on failure.
            return target;
        }
        // Any other error, such as a missing permission or a full disk, would meet the next name
        // too.
        if (errno != EEXIST)
            break;
    }
    return {};
}

// Returns an output with its file open but no stream and no header yet, or null. The context
// belongs to `output` from the moment it exists, so the early returns free it.
Output openOutput (const ffmpeg::Library& av, const juce::File& target, Deadline& deadline)
{
    AVFormatContext* context = nullptr;
    const auto path = target.getFullPathName().toStdString();
    if (av.avformat_alloc_output_context2 (&context, nullptr, "ipod", path.c_str()) < 0 || context == nullptr)
        return {};
    Output output (context);
    // Set before the file is opened, so that later blocking writes through this context obey the
    // same time limit.
    context->interrupt_callback = { interruptWhenLate, &deadline };
    if (av.avio_open2 (&context->pb, path.c_str(), AVIO_FLAG_WRITE, &context->interrupt_callback, nullptr) < 0)
        return {};
    return output;
}

// The trailer holds the index without which the file cannot be played, so it is written before
// closing. Closing flushes the last buffered bytes, and its result is checked because a full disk
// may show up just then. avio_closep also clears pb, which keeps OutputCloser from closing it
// twice.
bool finishOutput (const ffmpeg::Library& av, Output& output)
{
    if (av.av_write_trailer (output.get()) < 0)
        return false;
    return av.avio_closep (&output->pb) >= 0;
}

// For example 96000 in a time base of 1/48000 is 2.0 seconds. The caller must have ruled out
// AV_NOPTS_VALUE, which would come out as a huge negative time.
double secondsOf (int64_t timestamp, AVRational timeBase)
{
    return (double) timestamp * av_q2d (timeBase);
}

/** Copies the packets of one AAC or ALAC stream unchanged. */
bool copyStream (const ffmpeg::Library& av, AVFormatContext* input, const AVStream* source, int64_t movieStart,
    const juce::File& target, Deadline& deadline)
{
    auto output = openOutput (av, target, deadline);
    if (output == nullptr)
        return false;
    AVStream* stream = av.avformat_new_stream (output.get(), nullptr);
    if (stream == nullptr || av.avcodec_parameters_copy (stream->codecpar, source->codecpar) < 0)
        return false;
    stream->codecpar->codec_tag = 0; // the tag of the source container may mean nothing in ours
    // A wish, not a promise: writing the header may replace it with a time base the muxer prefers.
    // Packets are therefore rescaled to stream->time_base as it stands after the header.
    stream->time_base = source->time_base;
    if (av.avformat_write_header (output.get(), nullptr) < 0)
        return false;

    // Brings the movie's start into the units of the packets: 500000 microseconds become 24000 in
    // a time base of 1/48000.
    const int64_t shift = av.av_rescale_q (movieStart, AV_TIME_BASE_Q, source->time_base);
    Packet packet (av.av_packet_alloc());
    if (packet == nullptr)
        return false;
    int copied = 0;
    const bool readAll = forEachPacket (av, input, source->index, packet.get(), deadline,
        [&] (AVPacket* p)
        {
            // AV_NOPTS_VALUE is a marker, and subtracting from it would turn it into an ordinary
            // but senseless timestamp.
            if (p->pts != AV_NOPTS_VALUE)
                p->pts -= shift;
            if (p->dts != AV_NOPTS_VALUE)
                p->dts -= shift;
            // Shifting comes first because `shift` is in the source's time base.
            av.av_packet_rescale_ts (p, source->time_base, stream->time_base);
            // The output has a single stream, whatever number the sound had in the source.
            p->stream_index = 0;
            // The byte position belongs to the source file and says nothing about the new one, so
            // it is marked unknown.
            p->pos = -1;
            // The muxer takes over the packet's data here and leaves the packet blank, so the
            // release in forEachPacket finds nothing to free.
            if (av.av_interleaved_write_frame (output.get(), p) < 0)
                return false;
            ++copied;
            return true;
        });
    // Evaluated left to right: an incomplete read or a stream without packets fails before a
    // trailer is written.
    return readAll && copied > 0 && finishOutput (av, output);
}

/** Decodes one stream, lines it up with the movie's time zero and encodes it as AAC. */
class Transcoder
{
public:
    // Keeps references and plain pointers to the arguments, so the library, the input with its
    // stream and the deadline must outlive the object. `mostFrames` counts samples per channel at
    // the source's rate.
    Transcoder (const ffmpeg::Library& library, AVFormatContext* in, const AVStream* s, int64_t start,
        int64_t mostFrames, Deadline& d)
        : av (library)
        , input (in)
        , source (s)
        , movieStart (start)
        , maxFrames (mostFrames)
        , deadline (d)
    {
    }
    // The layout may own memory when the channels are in a custom order. That ownership is also
    // why copying is ruled out.
    ~Transcoder() { av.av_channel_layout_uninit (&resamplerLayout); }
    Transcoder (const Transcoder&) = delete;
    Transcoder& operator= (const Transcoder&) = delete;

    // Meant for one call per object, as the counters and the position are not reset. Decoder and
    // encoder are opened before the output, because the stream's parameters are taken from the
    // opened encoder.
    bool run (const juce::File& target)
    {
        decoder = ffmpeg::openDecoder (av, *source);
        if (decoder == nullptr || ! openEncoder() || (output = openOutput (av, target, deadline)) == nullptr)
            return false;
        stream = av.avformat_new_stream (output.get(), nullptr);
        if (stream == nullptr || av.avcodec_parameters_from_context (stream->codecpar, encoder.get()) < 0)
            return false;
        stream->time_base = encoder->time_base;
        if (av.avformat_write_header (output.get(), nullptr) < 0)
            return false;

        packet.reset (av.av_packet_alloc());
        decoded.reset (av.av_frame_alloc());
        // frame_size is known once the encoder has been opened. The queue is needed because
        // decoded blocks come in any length while the encoder wants blocks of exactly this size.
        fifo.reset (av.av_audio_fifo_alloc (encoder->sample_fmt, encoder->ch_layout.nb_channels, encoder->frame_size));
        if (packet == nullptr || decoded == nullptr || fifo == nullptr)
            return false;

        // Once maxFrames is reached, the remaining packets are read but no longer decoded, and the
        // loop still ends as a success.
        if (! forEachPacket (av, input, source->index, packet.get(), deadline,
                [this] (AVPacket* p) { return decodedSamples >= maxFrames || decode (p); }))
            return false;
        // Each stage is emptied into the next: decoder, resampler, queue, encoder. In another
        // order the sound still held by an earlier stage would be lost. If nothing was ever
        // decoded, the result is a failure.
        return decode (nullptr) && drainResampler() && encodeQueued (true) && sendToEncoder (nullptr)
            && decodedSamples > 0 && finishOutput (av, output);
    }

private:
    const ffmpeg::Library& av;
    AVFormatContext* input; // not owned, like the stream
    const AVStream* source;
    const int64_t movieStart;
    const int64_t maxFrames; // of the source: no more sound than the file can hold
    Deadline& deadline;

    Codec decoder, encoder;
    Output output;
    AVStream* stream = nullptr;
    Packet packet;
    Frame decoded;
    Resampler resampler;
    AVChannelLayout resamplerLayout {};
    // Start values that no real frame has; the null resampler alone already forces a set-up on the
    // first frame.
    int resamplerFormat = -1, resamplerRate = 0;
    Fifo fifo;
    bool placed = false; // the first sound has been lined up with the movie's start
    // samplesToCut and nextPts count samples at the encoder's rate, decodedSamples counts them at
    // the source's rate.
    int64_t samplesToCut = 0, decodedSamples = 0, nextPts = 0;

    bool openEncoder()
    {
        const AVCodec* codec = av.avcodec_find_encoder (AV_CODEC_ID_AAC);
        if (codec == nullptr)
            return false;
        encoder.reset (av.avcodec_alloc_context3 (codec));
        if (encoder == nullptr)
            return false;

        // The program plays in stereo; wider sound is folded down, mono stays mono.
        const int channels = source->codecpar->ch_layout.nb_channels == 1 ? 1 : 2;
        av.av_channel_layout_default (&encoder->ch_layout, channels);
        // Planar float, one plane per channel. queue and clipToEncoderRange rely on this format
        // when they address the samples.
        encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder->sample_rate = closestRate (codec, source->codecpar->sample_rate);
        encoder->bit_rate = 96000 * channels;
        // One tick is one sample, so a frame's timestamp is simply the number of samples before
        // it.
        encoder->time_base = { 1, encoder->sample_rate };
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER; // the MP4 family keeps the decoder set-up in the header
        return av.avcodec_open2 (encoder.get(), codec, nullptr) >= 0;
    }

    // The list of rates ends with a zero. If it holds 44100, a wish for 46000 gives 44100, as 1900
    // is less than the 2000 to the starting value 48000; on a tie the earlier choice stays.
    static int closestRate (const AVCodec* codec, int wanted)
    {
        if (codec->supported_samplerates == nullptr)
            return wanted > 0 ? wanted : 48000;
        int best = 48000;
        for (const int* rate = codec->supported_samplerates; *rate != 0; ++rate)
            if (std::abs (*rate - wanted) < std::abs (best - wanted))
                best = *rate;
        return best;
    }

    // A damaged packet costs its few milliseconds of sound, not the whole extraction; a file
    // with no decodable packet at all fails at the end for want of sound.
    bool decode (const AVPacket* p)
    {
        // A null packet tells the decoder that the input has ended, and the loop below then
        // collects what it still holds. As that loop empties the decoder on each call, there is
        // room for the next packet.
        const int sent = av.avcodec_send_packet (decoder.get(), p);
        if (sent < 0 && sent != AVERROR_INVALIDDATA)
            return false;
        for (;;)
        {
            const int result = av.avcodec_receive_frame (decoder.get(), decoded.get());
            // EAGAIN means the decoder wants another packet, end of file that draining is
            // complete. Both are the normal way out.
            if (result == AVERROR (EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result == AVERROR_INVALIDDATA)
                continue;
            if (result < 0)
                return false;
            const bool ok = resample (decoded.get());
            av.av_frame_unref (decoded.get());
            if (! ok)
                return false;
        }
    }

    bool resample (const AVFrame* frame)
    {
        if (frame->nb_samples <= 0)
            return true;
        // Comes before the conversion, so that leading silence enters the queue ahead of the first
        // real samples.
        if (! placed && ! placeFirstSound (frame))
            return false;
        if (! matchResampler (frame))
            return false;
        // Cuts the frame that crosses the limit: with maxFrames 1000 and 900 already decoded, a
        // frame of 1024 samples gives 100.
        const auto count = (int) std::min<int64_t> (frame->nb_samples, maxFrames - decodedSamples);
        if (count <= 0)
            return true;
        decodedSamples += count;
        return convert (const_cast<const uint8_t**> (frame->extended_data), count);
    }

    // Sound that starts after the movie gets silence in front; sound before it is cut.
    bool placeFirstSound (const AVFrame* frame)
    {
        // Set even if no timestamp turns up below; such sound is taken to start with the movie.
        placed = true;
        auto pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = source->start_time;
        if (pts == AV_NOPTS_VALUE)
            return true;
        // With pts 96000 in 1/48000 and a movie start of 500000, the offset is 2.0 - 0.5 = 1.5
        // seconds, or 72000 samples at 48000 Hz. An offset of -0.02 gives -960, so 960 samples are
        // cut.
        const double offset = secondsOf (pts, source->time_base) - (double) movieStart / AV_TIME_BASE;
        // Sound cannot begin after the movie has ended; a file that says so is broken.
        const double longest = input->duration > 0 ? (double) input->duration / AV_TIME_BASE : 3600.0;
        if (offset > longest)
            return false;
        const auto samples = (int64_t) std::llround (offset * encoder->sample_rate);
        if (samples < 0)
            samplesToCut = -samples;
        return samples <= 0 || addSilence (samples);
    }

    bool addSilence (int64_t samples)
    {
        Frame silence (av.av_frame_alloc());
        if (silence == nullptr)
            return false;
        // One block of silence is written again and again, so a long gap takes no more memory than
        // a short one. 72000 samples with a frame size of 1024 are 70 full blocks and one of 320.
        silence->nb_samples = encoder->frame_size;
        silence->format = encoder->sample_fmt;
        if (av.av_channel_layout_copy (&silence->ch_layout, &encoder->ch_layout) < 0
            || av.av_frame_get_buffer (silence.get(), 0) < 0)
            return false;
        av.av_samples_set_silence (
            silence->extended_data, 0, silence->nb_samples, silence->ch_layout.nb_channels, encoder->sample_fmt);
        while (samples > 0)
        {
            // A long gap is filled without reading the input, so forEachPacket cannot notice the
            // deadline meanwhile.
            if (deadline.passed())
                return false;
            const int count = (int) std::min<int64_t> (samples, silence->nb_samples);
            // Encoding after each block keeps the queue shorter than one frame between turns.
            if (av.av_audio_fifo_write (fifo.get(), (void**) silence->extended_data, count) < count
                || ! encodeQueued (false))
                return false;
            samples -= count;
        }
        return true;
    }

    bool matchResampler (const AVFrame* frame)
    {
        AVChannelLayout layout {};
        // Some streams give a channel count without saying which speaker each one is. The usual
        // layout for that count is assumed, as the mix to stereo depends on it.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av.av_channel_layout_default (&layout, frame->ch_layout.nb_channels);
        else if (av.av_channel_layout_copy (&layout, &frame->ch_layout) < 0)
            return false;

        const bool same = resampler != nullptr && frame->format == resamplerFormat
            && frame->sample_rate == resamplerRate && av.av_channel_layout_compare (&layout, &resamplerLayout) == 0;
        if (same)
        {
            av.av_channel_layout_uninit (&layout);
            return true;
        }

        // The sound's format changed mid-stream (or this is the first frame): what the old
        // resampler still holds is a few samples, given up for simplicity.
        av.av_channel_layout_uninit (&resamplerLayout);
        // Hands over whatever memory `layout` owns, so `layout` must not be released after this.
        resamplerLayout = layout;
        resamplerFormat = frame->format;
        resamplerRate = frame->sample_rate;
        SwrContext* context = nullptr;
        if (av.swr_alloc_set_opts2 (&context, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate, &layout,
                (AVSampleFormat) frame->format, frame->sample_rate, 0, nullptr)
            < 0)
            return false;
        // Takes ownership before swr_init, so a failed start still frees the context; the previous
        // resampler is freed here.
        resampler.reset (context);
        return av.swr_init (context) >= 0;
    }

    bool convert (const uint8_t** in, int inSamples)
    {
        // An upper bound that includes samples the resampler still holds from earlier calls. With
        // no input, as drainResampler calls it, it covers just those.
        const int capacity = av.swr_get_out_samples (resampler.get(), inSamples);
        if (capacity < 0)
            return false;
        if (capacity == 0)
            return true;
        uint8_t** planes = nullptr;
        if (av.av_samples_alloc_array_and_samples (
                &planes, nullptr, encoder->ch_layout.nb_channels, capacity, encoder->sample_fmt, 0)
            < 0)
            return false;
        const int made = av.swr_convert (resampler.get(), planes, capacity, in, inSamples);
        const bool ok = made >= 0 && queue (planes, made);
        // The samples of all channels lie in one block that starts at planes[0]; the array of
        // pointers is a second allocation and goes last.
        av.av_freep (&planes[0]);
        av.av_freep (&planes);
        return ok;
    }

    bool queue (uint8_t** planes, int samples)
    {
        // The cut may span several blocks. With 960 to cut, a block of 400 vanishes and leaves
        // 560; the next block of 1024 then loses 560 and passes on 464.
        const int cut = (int) std::min<int64_t> (samplesToCut, samples);
        samplesToCut -= cut;
        samples -= cut;
        if (samples == 0)
            return true;
        const int bytesPerSample = av.av_get_bytes_per_sample (encoder->sample_fmt);
        uint8_t* from[AV_NUM_DATA_POINTERS] = {};
        for (int c = 0; c < encoder->ch_layout.nb_channels; ++c)
            from[c] = planes[c] + cut * bytesPerSample;
        return av.av_audio_fifo_write (fifo.get(), (void**) from, samples) == samples && encodeQueued (false);
    }

    // Without a single decoded frame there is no resampler, and nothing to drain is a success.
    bool drainResampler() { return resampler == nullptr || convert (nullptr, 0); }

    // With 2500 samples queued and a frame size of 1024, two frames are encoded and 452 samples
    // wait for more. Just the last call passes `final`, which sends those 452 as a short frame;
    // the encoder accepts a short one at the very end.
    bool encodeQueued (bool final)
    {
        while (av.av_audio_fifo_size (fifo.get()) >= encoder->frame_size
            || (final && av.av_audio_fifo_size (fifo.get()) > 0))
        {
            // A fresh frame each time, because the encoder may keep a reference to the one it was
            // given.
            Frame frame (av.av_frame_alloc());
            if (frame == nullptr)
                return false;
            frame->nb_samples = std::min (av.av_audio_fifo_size (fifo.get()), encoder->frame_size);
            frame->format = encoder->sample_fmt;
            frame->sample_rate = encoder->sample_rate;
            if (av.av_channel_layout_copy (&frame->ch_layout, &encoder->ch_layout) < 0
                || av.av_frame_get_buffer (frame.get(), 0) < 0
                || av.av_audio_fifo_read (fifo.get(), (void**) frame->extended_data, frame->nb_samples)
                    < frame->nb_samples)
                return false;
            clipToEncoderRange (*frame);
            frame->pts = nextPts;
            nextPts += frame->nb_samples;
            if (! sendToEncoder (frame.get()))
                return false;
        }
        return true;
    }

    // FFmpeg's AAC encoder can spin for ever inside one call on samples far outside ±1 (float
    // sound in a movie may hold anything), where the time limit cannot reach it.
    static void clipToEncoderRange (AVFrame& frame)
    {
        for (int c = 0; c < frame.ch_layout.nb_channels; ++c)
        {
            auto* samples = reinterpret_cast<float*> (frame.extended_data[c]);
            // Done before clipping, since NaN compares with neither limit and clipping cannot be
            // relied on to remove it.
            zeroNonFinite (samples, frame.nb_samples);
            juce::FloatVectorOperations::clip (samples, samples, -1.0f, 1.0f, frame.nb_samples);
        }
    }

    // A null frame starts the draining of the encoder. `packet` is the one forEachPacket is
    // holding at that moment; it can be reused because the decoder has taken its own reference and
    // decode does not look at the packet again.
    bool sendToEncoder (const AVFrame* frame)
    {
        if (av.avcodec_send_frame (encoder.get(), frame) < 0)
            return false;
        for (;;)
        {
            const int result = av.avcodec_receive_packet (encoder.get(), packet.get());
            if (result == AVERROR (EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result < 0)
                return false;
            av.av_packet_rescale_ts (packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = 0;
            if (av.av_interleaved_write_frame (output.get(), packet.get()) < 0)
                return false;
        }
    }
};

// Decides between the two ways of writing. Sound with an unknown start counts as starting with the
// movie.
bool isCopyable (const AVStream* stream, int64_t movieStart)
{
    const auto id = stream->codecpar->codec_id;
    if (id != AV_CODEC_ID_AAC && id != AV_CODEC_ID_ALAC)
        return false;
    // Copied packets cannot be given silence in front, so sound that starts late is converted.
    if (stream->start_time == AV_NOPTS_VALUE)
        return true;
    const double offset
        = secondsOf (stream->start_time, stream->time_base) - (double) movieStart / AV_TIME_BASE;
    // A millisecond of lateness is tolerated. A start of 1024 in 1/48000 is about 0.021 seconds
    // late, so that stream goes through Transcoder.
    return offset < 0.001;
}

} // namespace

bool isVideoFile (const juce::File& file)
{
    static const juce::StringArray videoExtensions { "mp4", "mov", "m4v" };
    auto extension = file.getFileExtension();
    // getFileExtension keeps the leading dot, while the list holds bare names. The list is in
    // lower case, so the name is lowered before the comparison.
    while (extension.startsWithChar ('.'))
        extension = extension.substring (1);
    return videoExtensions.contains (extension.toLowerCase());
}

juce::String extractVideoAudio (
    const juce::File& video, const juce::File& destFolder, juce::File& out, double timeLimitSeconds)
{
    const juce::String unreadable = "Couldn't read the audio in " + video.getFileName() + ".";
    const auto* av = ffmpeg::library();
    if (av == nullptr)
        return unreadable;
    // A negative limit becomes zero, which makes the deadline pass at once.
    Deadline deadline { Clock::now()
                        + std::chrono::duration_cast<Clock::duration> (
                            std::chrono::duration<double> (std::max (0.0, timeLimitSeconds))) };

    struct stat info
    {
    };
    // Asked before opening, because merely opening a named pipe can block. The size found here
    // also feeds the cap on decoded sound below.
    if (::stat (video.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return unreadable;

    const auto input = ffmpeg::openInput (*av, video, { interruptWhenLate, &deadline });
    if (input == nullptr)
        return unreadable;
    const int index = av->av_find_best_stream (input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index == AVERROR_STREAM_NOT_FOUND)
        return video.getFileName() + " has no sound to import.";
    if (index < 0)
        return unreadable;
    const AVStream* source = input->streams[index];
    // The limits a reader of the file keeps to: a damaged header claiming a rate of a few hertz
    // would otherwise be resampled into hours of sound.
    if (! MediaLimits::admitsFormat (source->codecpar->sample_rate, source->codecpar->ch_layout.nb_channels))
        return unreadable;
    for (unsigned int i = 0; i < input->nb_streams; ++i)
        if ((int) i != index)
            input->streams[i]->discard = AVDISCARD_ALL; // the picture is not read at all
    // An unknown start counts as zero. The value is in microseconds, whatever the time bases of
    // the streams.
    const int64_t movieStart = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;

    // Another extraction may create the folder at the same moment.
    if (! destFolder.createDirectory() && ! destFolder.isDirectory())
        return unreadable;
    const auto target = claimTarget (destFolder, video.getFileNameWithoutExtension());
    if (target == juce::File())
        return unreadable;

    // Both ways close their output before the full expression ends, the temporary Transcoder by
    // its destructor. The file is therefore complete on disk when it is opened for the check or
    // deleted.
    const bool written = isCopyable (source, movieStart)
        ? copyStream (*av, input.get(), source, movieStart, target, deadline)
        : Transcoder (
            *av, input.get(), source, movieStart, framesBytesCanHold (*av, *source->codecpar, info.st_size), deadline)
              .run (target);
    // Copied packets may be damaged beyond decoding: only sound the program can open counts.
    if (! written || openMediaReader (target) == nullptr)
    {
        target.deleteFile();
        return unreadable;
    }
    // Assigned on success alone, so a caller's `out` keeps its value after an error.
    out = target;
    return {};
}

} // namespace orvanthe
