#pragma once

#include "model/FFmpegLibrary.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <mutex>

namespace orvanthe::ffmpeg
{

// Owning handles for FFmpeg's objects: each frees its object the way FFmpeg asks.
struct InputCloser
{
    void operator() (AVFormatContext* c) const { avformat_close_input (&c); }
};
struct CodecFreer
{
    void operator() (AVCodecContext* c) const { avcodec_free_context (&c); }
};
struct FrameFreer
{
    void operator() (AVFrame* f) const { av_frame_free (&f); }
};
struct PacketFreer
{
    void operator() (AVPacket* p) const { av_packet_free (&p); }
};
struct ResamplerFreer
{
    void operator() (SwrContext* s) const { swr_free (&s); }
};

/** Opens FFmpeg's libraries and sets FFmpeg up for this program, once per process: no log (the
    program keeps none), and no single allocation above 128 MB, which a damaged file's metadata
    could otherwise ask for. Called before any other use of FFmpeg; false when its libraries
    cannot be opened, and nothing of FFmpeg may be called then. [[ any_thread ]] */
inline bool configureOnce()
{
    if (! loadLibraries())
        return false;
    static std::once_flag once;
    std::call_once (once, [] {
        av_log_set_level (AV_LOG_QUIET);
        av_max_alloc ((size_t) 128 << 20);
    });
    return true;
}

using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFreer>;

/** Options for avformat_open_input that keep FFmpeg to self-contained local media files:
    only the demuxers of audio files and movies, only the file protocol. A crafted file can then
    not make FFmpeg follow a playlist or open other files or addresses named inside it. */
struct SafeOpenOptions
{
    SafeOpenOptions()
    {
        av_dict_set (&dictionary, "format_whitelist", "mp3,mov,aac,caf,wav,aiff,flac,ogg", 0);
        av_dict_set (&dictionary, "protocol_whitelist", "file", 0);
    }
    ~SafeOpenOptions() { av_dict_free (&dictionary); }
    SafeOpenOptions (const SafeOpenOptions&) = delete;
    SafeOpenOptions& operator= (const SafeOpenOptions&) = delete;

    AVDictionary* dictionary = nullptr;
};

} // namespace orvanthe::ffmpeg
