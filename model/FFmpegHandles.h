#pragma once

#include "model/FFmpegLibrary.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace orvanthe::ffmpeg
{

// Owning handles for FFmpeg's objects: each frees its object the way FFmpeg asks. Only FFmpeg
// makes these objects, so a handle that holds one finds the library open.
struct InputCloser
{
    void operator() (AVFormatContext* c) const
    {
        if (const auto* av = library())
            av->avformat_close_input (&c);
    }
};
struct CodecFreer
{
    void operator() (AVCodecContext* c) const
    {
        if (const auto* av = library())
            av->avcodec_free_context (&c);
    }
};
struct FrameFreer
{
    void operator() (AVFrame* f) const
    {
        if (const auto* av = library())
            av->av_frame_free (&f);
    }
};
struct PacketFreer
{
    void operator() (AVPacket* p) const
    {
        if (const auto* av = library())
            av->av_packet_free (&p);
    }
};
struct ResamplerFreer
{
    void operator() (SwrContext* s) const
    {
        if (const auto* av = library())
            av->swr_free (&s);
    }
};

using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFreer>;

/** Opens a local media file and reads its stream information, keeping FFmpeg to self-contained
    files: only the demuxers of audio files and movies and only the file protocol, so a crafted
    file cannot make FFmpeg follow a playlist or open other files or addresses named inside it.
    `interrupt` is asked during every blocking read; `io` reads through the caller's own reads
    instead of the file, which then only names the input. Null when FFmpeg cannot read it.
    [[ any_thread ]] */
Input openInput (const Library& av, const juce::File& file, AVIOInterruptCB interrupt, AVIOContext* io = nullptr);

/** A decoder for `stream`, opened, single-threaded, its packets' time base set; `codec` is the
    stream's decoder, found when null. Null when FFmpeg has none or cannot open it. [[ any_thread ]] */
Codec openDecoder (const Library& av, const AVStream& stream, const AVCodec* codec = nullptr);

} // namespace orvanthe::ffmpeg
