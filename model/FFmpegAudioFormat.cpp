#include "model/FFmpegAudioFormat.h"

#include "model/FFmpegHandles.h"
#include "model/SharedFormatManager.h"

extern "C"
{
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvanthe
{
namespace
{

constexpr int ioBufferSize = 1 << 16;

// How far ahead a read may lie and still be reached by decoding on instead of seeking.
constexpr juce::int64 forwardReach = 8192;

struct IOFreer
{
    void operator() (AVIOContext* io) const
    {
        if (const auto* av = ffmpeg::library())
        {
            av->av_freep (&io->buffer); // FFmpeg may have replaced the buffer it was given
            av->avio_context_free (&io);
        }
    }
};

int readFromStream (void* opaque, uint8_t* buffer, int size)
{
    const auto count = static_cast<juce::InputStream*> (opaque)->read (buffer, size);
    return count > 0 ? count : AVERROR_EOF;
}

int64_t seekInStream (void* opaque, int64_t offset, int whence)
{
    auto& stream = *static_cast<juce::InputStream*> (opaque);
    switch (whence & ~AVSEEK_FORCE)
    {
        case AVSEEK_SIZE:
            return stream.getTotalLength() >= 0 ? stream.getTotalLength() : -1;
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += stream.getPosition();
            break;
        case SEEK_END:
            if (stream.getTotalLength() < 0)
                return -1;
            offset += stream.getTotalLength();
            break;
        default:
            return -1;
    }
    return stream.setPosition (offset) ? offset : -1;
}

juce::int64 timestampOf (const AVPacket& packet)
{
    return packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
}

// The samples that the decoder drops from the end of this packet's frame (the encoder's padding).
juce::int64 endPaddingOf (const ffmpeg::Library& av, const AVPacket& packet)
{
    size_t size = 0;
    const auto* data = av.av_packet_get_side_data (&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    return data != nullptr && size >= 8 ? (juce::int64) AV_RL32 (data + 4) : 0;
}

bool isPlainPcm (AVCodecID id)
{
    return id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

// Samples decoded and thrown away before a seek target, so that the decoder's state there is the
// same as after a straight decode.
juce::int64 prerollOf (const AVCodecContext& codec)
{
    // FFmpeg marks nearly every audio codec intra-only, decoder state or not; these really are.
    const auto id = codec.codec_id;
    if (isPlainPcm (id) || id == AV_CODEC_ID_ALAC || id == AV_CODEC_ID_FLAC)
        return codec.seek_preroll;

    // mp3's bit reservoir reaches up to 511 bytes back, nine frames at the lowest bit rates, and one
    // more frame settles the filter banks; ten frames also cover AAC's overlapping transforms.
    const auto frameSize = codec.frame_size > 0 ? codec.frame_size : 2048;
    return std::max<juce::int64> (codec.seek_preroll, 10 * (juce::int64) frameSize);
}

class FFmpegReader final : public juce::AudioFormatReader
{
public:
    FFmpegReader (const ffmpeg::Library& library, juce::InputStream* source)
        : juce::AudioFormatReader (source, "FFmpeg")
        , av (library)
    {
    }
    ~FFmpegReader() override { av.av_channel_layout_uninit (&converterLayout); }

    // False when the stream holds nothing this reader can decode.
    bool open()
    {
        if (frame == nullptr || packet == nullptr || ! openInput() || ! openDecoder())
            return false;

        // The first decoded frame fixes where frame 0 lies on the stream's clock.
        if (! receiveFrame() || frame->best_effort_timestamp == AV_NOPTS_VALUE
            || firstPacketTs == AV_NOPTS_VALUE)
            return false;
        firstSample = toSamples (frame->best_effort_timestamp);

        lengthInSamples = measureLength();
        seekToStart();
        return lengthInSamples > 0;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
        juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (
            destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples, lengthInSamples);
        auto position = startSampleInFile;
        auto offset = startOffsetInDestBuffer;
        auto remaining = numSamples;

        while (remaining > 0)
        {
            const auto inWindow = position >= windowStart && position < windowEnd;
            if (! inWindow && ! decodeUpTo (position))
            {
                clear (destChannels, numDestChannels, offset, remaining); // the stream ended early
                break;
            }

            const auto inGap = position < windowStart;
            const auto count
                = (int) std::min<juce::int64> (remaining, (inGap ? windowStart : windowEnd) - position);
            if (inGap)
                clear (destChannels, numDestChannels, offset, count);
            else
                for (int ch = 0; ch < numDestChannels; ++ch)
                    if (destChannels[ch] != nullptr)
                        juce::FloatVectorOperations::copy (reinterpret_cast<float*> (destChannels[ch]) + offset,
                            window.getReadPointer (ch, (int) (position - windowStart)), count);

            position += count;
            offset += count;
            remaining -= count;
        }
        return true;
    }

private:
    bool openInput()
    {
        const auto* fileStream = dynamic_cast<juce::FileInputStream*> (input);
        if (fileStream == nullptr)
        {
            if (auto* buffer = static_cast<unsigned char*> (av.av_malloc (ioBufferSize)))
            {
                io.reset (
                    av.avio_alloc_context (buffer, ioBufferSize, 0, input, readFromStream, nullptr, seekInStream));
                if (io == nullptr)
                    av.av_free (buffer);
            }
            if (io == nullptr)
                return false;
        }
        format = ffmpeg::openInput (av, fileStream != nullptr ? fileStream->getFile() : juce::File(), {}, io.get());
        return format != nullptr;
    }

    bool openDecoder()
    {
        const auto index = av.av_find_best_stream (format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (index < 0 || decoder == nullptr)
            return false;

        stream = format->streams[index];
        for (unsigned int i = 0; i < format->nb_streams; ++i)
            if ((int) i != index)
                format->streams[i]->discard = AVDISCARD_ALL;

        codec = openCodec();
        timeBase = stream->time_base;
        if (codec == nullptr || codec->sample_rate <= 0 || codec->ch_layout.nb_channels <= 0
            || timeBase.num <= 0 || timeBase.den <= 0)
            return false;

        rate = codec->sample_rate;
        sampleRate = rate;
        numChannels = (unsigned int) codec->ch_layout.nb_channels;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        preroll = prerollOf (*codec);
        return true;
    }

    // A decoder in the state that a decode from the start begins with; null when FFmpeg fails.
    ffmpeg::Codec openCodec() const { return ffmpeg::openDecoder (av, *stream, decoder); }

    juce::int64 toSamples (juce::int64 ts) const { return av.av_rescale_q (ts, timeBase, AVRational { 1, rate }); }

    juce::int64 toTimestamp (juce::int64 samples) const
    {
        return av.av_rescale_q (samples, AVRational { 1, rate }, timeBase);
    }

    // Movies carry an exact duration (the sample table, cut by the edit list) that already leaves out
    // the priming and padding; other containers are measured by reading every packet's timing.
    juce::int64 measureLength()
    {
        if (std::strncmp (format->iformat->name, "mov,", 4) == 0 && stream->duration > 0)
        {
            if (stream->start_time == AV_NOPTS_VALUE)
                return toSamples (stream->duration);
            return av_sat_sub64 (toSamples (av_sat_add64 (stream->start_time, stream->duration)), firstSample);
        }
        if (const auto frames = pcmFramesInFile(); frames >= 0)
            return frames;
        return scannedLength();
    }

    // Plain PCM (wav, aiff) holds as many frames as the bytes from its first packet to the end
    // of the file, or fewer where the header says so, but never more than the file: a data
    // size claimed beyond the end is not believed. -1 for anything else.
    juce::int64 pcmFramesInFile() const
    {
        const auto& par = *stream->codecpar;
        const auto bits = av.av_get_bits_per_sample (par.codec_id);
        const auto size = av.avio_size (format->pb);
        if (! isPlainPcm (par.codec_id) || bits <= 0 || par.block_align != bits * par.ch_layout.nb_channels / 8
            || par.block_align <= 0 || firstPacketPos < 0 || size <= firstPacketPos || firstSample != 0)
            return -1;
        const auto frames = framesBytesCanHold (av, par, size - firstPacketPos);
        return stream->duration > 0 ? std::min (frames, toSamples (stream->duration)) : frames;
    }

    juce::int64 scannedLength()
    {
        seekToStart();
        juce::int64 end = 0, padding = 0;
        auto timed = true;
        while (timed && av.av_read_frame (format.get(), packet.get()) >= 0)
        {
            if (packet->stream_index == stream->index)
            {
                const auto ts = timestampOf (*packet);
                timed = ts != AV_NOPTS_VALUE && packet->duration > 0;
                end = std::max<juce::int64> (end, av_sat_add64 (ts, packet->duration));
                padding = av_sat_add64 (padding, endPaddingOf (av, *packet));
            }
            av.av_packet_unref (packet.get());
        }
        if (! timed)
            return decodedLength();
        return av_sat_sub64 (av_sat_sub64 (toSamples (end), padding), firstSample);
    }

    juce::int64 decodedLength()
    {
        seekToStart();
        while (receiveFrame())
            streamPosition = av_sat_add64 (framePosition(), frame->nb_samples);
        return streamPosition;
    }

    // The next decoded frame into `frame`; false at the end of the stream.
    bool receiveFrame()
    {
        for (;;)
        {
            const auto received = av.avcodec_receive_frame (codec.get(), frame.get());
            if (received == 0)
                return true;
            if (demuxerDone)
                return false; // drained, or failing while draining

            // Anything else than a frame or the end asks for input: a damaged packet is skipped.
            if (av.av_read_frame (format.get(), packet.get()) < 0)
            {
                demuxerDone = true;
                av.avcodec_send_packet (codec.get(), nullptr);
                continue;
            }
            if (packet->stream_index == stream->index)
            {
                if (firstPacketTs == AV_NOPTS_VALUE)
                {
                    firstPacketTs = timestampOf (*packet);
                    firstPacketPos = packet->pos;
                }
                av.avcodec_send_packet (codec.get(), packet.get());
            }
            av.av_packet_unref (packet.get());
        }
    }

    juce::int64 framePosition() const
    {
        const auto ts = frame->best_effort_timestamp;
        return ts == AV_NOPTS_VALUE ? streamPosition : av_sat_sub64 (toSamples (ts), firstSample);
    }

    // False when the demuxer could not seek; it may then be anywhere.
    bool seekTo (juce::int64 ts, juce::int64 position)
    {
        auto moved = av.av_seek_frame (format.get(), stream->index, ts, AVSEEK_FLAG_BACKWARD) >= 0;
        if (! moved)
        {
            // FFmpeg's search by timestamp can fail where the packet index, built while the
            // length was measured, knows the place (seen with flac near the end).
            const auto entry = av.av_index_search_timestamp (stream, ts, AVSEEK_FLAG_BACKWARD);
            if (entry >= 0)
                moved = av.av_seek_frame (format.get(), stream->index, av.avformat_index_get_entry (stream, entry)->pos,
                            AVSEEK_FLAG_BYTE)
                    >= 0;
        }
        av.avcodec_flush_buffers (codec.get());
        demuxerDone = false;
        streamPosition = position;
        return moved;
    }

    // A flushed decoder still remembers things (AAC its last window shape), so a decode from the
    // start gets a fresh one, to give the very samples of a straight decode.
    void seekToStart()
    {
        seekTo (firstPacketTs, 0);
        if (auto fresh = openCodec())
            codec = std::move (fresh);
    }

    // Decodes until the window holds `target` or starts after it (a gap in the stream).
    // False when the stream ends before `target`.
    bool decodeUpTo (juce::int64 target)
    {
        if (decodedEnd >= 0 && target >= decodedEnd)
            return false;

        const auto from = target - preroll;
        auto fromStart = from <= 0;
        auto checkLanding = false;
        if (target < streamPosition || av_sat_sub64 (target, streamPosition) > preroll + forwardReach)
        {
            if (! fromStart && ! seekTo (toTimestamp (av_sat_add64 (from, firstSample)), from))
                fromStart = true;
            if (fromStart)
                seekToStart();
            checkLanding = ! fromStart;
        }

        while (receiveFrame())
        {
            const auto start = framePosition();
            streamPosition = av_sat_add64 (start, frame->nb_samples);

            // A seek that lands past the preroll would decode differently: start over instead.
            if (checkLanding && start > from)
            {
                seekToStart();
                checkLanding = false;
                continue;
            }
            checkLanding = false;

            if (streamPosition > target)
            {
                takeFrame (start);
                return true;
            }
        }
        decodedEnd = streamPosition;
        return false;
    }

    void takeFrame (juce::int64 start)
    {
        const auto count = frame->nb_samples;
        window.setSize ((int) numChannels, count, false, false, true);
        if (frame->format == AV_SAMPLE_FMT_FLTP && frame->ch_layout.nb_channels == (int) numChannels)
        {
            for (int ch = 0; ch < (int) numChannels; ++ch)
                window.copyFrom (ch, 0, reinterpret_cast<const float*> (frame->extended_data[ch]), count);
        }
        else if (! prepareConverter() || ! convert (count))
        {
            window.clear();
        }
        for (int ch = 0; ch < (int) numChannels; ++ch)
            zeroNonFinite (window.getWritePointer (ch), count);
        windowStart = start;
        windowEnd = av_sat_add64 (start, count);
    }

    // A converter from the frame's sample format and layout to float planes of our channel count,
    // at the frame's own rate: nothing is resampled.
    bool prepareConverter()
    {
        if (converter != nullptr && frame->format == converterFormat
            && av.av_channel_layout_compare (&frame->ch_layout, &converterLayout) == 0)
            return true;

        converter.reset();
        av.av_channel_layout_uninit (&converterLayout);
        if (av.av_channel_layout_copy (&converterLayout, &frame->ch_layout) < 0)
            return false;
        converterFormat = frame->format;

        AVChannelLayout out {};
        if (frame->ch_layout.nb_channels == (int) numChannels)
            av.av_channel_layout_copy (&out, &frame->ch_layout);
        else
            av.av_channel_layout_default (&out, (int) numChannels);

        SwrContext* made = nullptr;
        const auto ok = av.swr_alloc_set_opts2 (&made, &out, AV_SAMPLE_FMT_FLTP, frame->sample_rate, &frame->ch_layout,
                            (AVSampleFormat) frame->format, frame->sample_rate, 0, nullptr)
                >= 0
            && av.swr_init (made) >= 0;
        converter.reset (made);
        av.av_channel_layout_uninit (&out);
        if (! ok)
            converter.reset();
        return ok;
    }

    bool convert (int count)
    {
        auto* const* planes = reinterpret_cast<uint8_t* const*> (window.getArrayOfWritePointers());
        return av.swr_convert (converter.get(), const_cast<uint8_t**> (planes), count,
                   const_cast<const uint8_t**> (frame->extended_data), count)
            == count;
    }

    static void clear (int* const* destChannels, int numDestChannels, int offset, int count)
    {
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (destChannels[ch] != nullptr)
                juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[ch]) + offset, count);
    }

    const ffmpeg::Library& av;
    // Freed in reverse order: the I/O context outlives the format context that reads through it.
    std::unique_ptr<AVIOContext, IOFreer> io;
    ffmpeg::Input format;
    ffmpeg::Codec codec;
    ffmpeg::Frame frame { av.av_frame_alloc() };
    ffmpeg::Packet packet { av.av_packet_alloc() };
    ffmpeg::Resampler converter;
    int converterFormat = -1;
    AVChannelLayout converterLayout {};

    const AVCodec* decoder = nullptr; // FFmpeg's static description, never freed
    AVStream* stream = nullptr; // the decoded stream, owned by `format`
    AVRational timeBase {};
    int rate = 0;
    juce::int64 firstPacketTs = AV_NOPTS_VALUE; // where a decode from the start begins, in timeBase
    juce::int64 firstPacketPos = -1; // its byte offset in the file, when known
    juce::int64 firstSample = 0; // the stream's clock at frame 0, in samples
    juce::int64 preroll = 0;
    bool demuxerDone = false;

    juce::int64 streamPosition = 0; // where the next decoded frame should begin
    juce::int64 decodedEnd = -1; // where the decoded stream ends, once met
    juce::AudioBuffer<float> window; // the latest frame kept, covering [windowStart, windowEnd)
    juce::int64 windowStart = 0, windowEnd = 0;
};

} // namespace

juce::int64 framesBytesCanHold (const ffmpeg::Library& av, const AVCodecParameters& stream, juce::int64 bytes)
{
    // Far beyond any file; keeps the product below within 64 bits.
    bytes = std::clamp<juce::int64> (bytes, 0, juce::int64 (1) << 48);
    const auto bitsPerFrame = (juce::int64) av.av_get_bits_per_sample (stream.codec_id) * stream.ch_layout.nb_channels;
    if (isPlainPcm (stream.codec_id) && bitsPerFrame > 0 && bitsPerFrame % 8 == 0)
        return bytes / (bitsPerFrame / 8);
    return bytes * MediaLimits::maxFramesPerByte;
}

void zeroNonFinite (float* samples, int count)
{
    for (int i = 0; i < count; ++i)
        if (! std::isfinite (samples[i]))
            samples[i] = 0.0f;
}

FFmpegAudioFormat::FFmpegAudioFormat()
    : juce::AudioFormat ("FFmpeg",
        juce::StringArray (".mp3", ".m4a", ".aac", ".caf", ".mp4", ".mov", ".m4v", ".wav", ".aif", ".aiff", ".flac"))
{
}

juce::AudioFormatReader* FFmpegAudioFormat::createReaderFor (
    juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    // FFmpeg is opened by the first file read, not by the format's registration.
    const auto* av = ffmpeg::library();
    if (sourceStream == nullptr || av == nullptr)
    {
        std::unique_ptr<juce::InputStream> owned (deleteStreamIfOpeningFails ? sourceStream : nullptr);
        return nullptr;
    }

    auto reader = std::make_unique<FFmpegReader> (*av, sourceStream);
    if (reader->open())
        return reader.release();

    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr; // the caller keeps the stream to try other formats
    return nullptr;
}

} // namespace orvanthe
