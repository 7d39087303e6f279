#include "model/FFmpegLibrary.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "model/SharedLibrary.h"

#include <array>

namespace orvanthe::ffmpeg
{
namespace
{

enum Library
{
    avutil,
    avcodec,
    avformat,
    swresample,
    swscale
};

const std::array<SharedLibrary, 5>& libraries()
{
    static const std::array<SharedLibrary, 5> opened {
        SharedLibrary ("libavutil.so." AV_STRINGIFY (LIBAVUTIL_VERSION_MAJOR)),
        SharedLibrary ("libavcodec.so." AV_STRINGIFY (LIBAVCODEC_VERSION_MAJOR)),
        SharedLibrary ("libavformat.so." AV_STRINGIFY (LIBAVFORMAT_VERSION_MAJOR)),
        SharedLibrary ("libswresample.so." AV_STRINGIFY (LIBSWRESAMPLE_VERSION_MAJOR)),
        SharedLibrary ("libswscale.so." AV_STRINGIFY (LIBSWSCALE_VERSION_MAJOR)),
    };
    return opened;
}

// A parameter of function type, named.
template <typename T> using Type = T;

} // namespace

bool loadLibraries()
{
    for (const auto& library : libraries())
        if (! library.isOpen())
            return false;
    return true;
}

} // namespace orvanthe::ffmpeg

#define FORWARD(library, result, name, parameters, arguments)                                                          \
    ORVANTHE_FORWARD (orvanthe::ffmpeg::libraries()[orvanthe::ffmpeg::library], result, name, parameters, arguments)

using orvanthe::ffmpeg::Type;

// clang-format off
FORWARD (avutil, AVAudioFifo*, av_audio_fifo_alloc, (AVSampleFormat a, int b, int c), (a, b, c))
FORWARD (avutil, void, av_audio_fifo_free, (AVAudioFifo* a), (a))
FORWARD (avutil, int, av_audio_fifo_read, (AVAudioFifo* a, void** b, int c), (a, b, c))
FORWARD (avutil, int, av_audio_fifo_size, (AVAudioFifo* a), (a))
FORWARD (avutil, int, av_audio_fifo_write, (AVAudioFifo* a, void** b, int c), (a, b, c))
FORWARD (avutil, int, av_channel_layout_compare, (const AVChannelLayout* a, const AVChannelLayout* b), (a, b))
FORWARD (avutil, int, av_channel_layout_copy, (AVChannelLayout* a, const AVChannelLayout* b), (a, b))
FORWARD (avutil, void, av_channel_layout_default, (AVChannelLayout* a, int b), (a, b))
FORWARD (avutil, void, av_channel_layout_uninit, (AVChannelLayout* a), (a))
FORWARD (avutil, void, av_dict_free, (AVDictionary** a), (a))
FORWARD (avutil, int, av_dict_set, (AVDictionary** a, const char* b, const char* c, int d), (a, b, c, d))
FORWARD (avutil, double, av_display_rotation_get, (const int* a), (a))
FORWARD (avutil, AVFrame*, av_frame_alloc, (), ())
FORWARD (avutil, AVFrame*, av_frame_clone, (const AVFrame* a), (a))
FORWARD (avutil, void, av_frame_free, (AVFrame** a), (a))
FORWARD (avutil, int, av_frame_get_buffer, (AVFrame* a, int b), (a, b))
FORWARD (avutil, void, av_frame_unref, (AVFrame* a), (a))
FORWARD (avutil, void, av_free, (void* a), (a))
FORWARD (avutil, void, av_freep, (void* a), (a))
FORWARD (avutil, int, av_get_bytes_per_sample, (AVSampleFormat a), (a))
FORWARD (avutil, void, av_log_set_level, (int a), (a))
FORWARD (avutil, void*, av_malloc, (size_t a), (a))
FORWARD (avutil, void, av_max_alloc, (size_t a), (a))
FORWARD (avutil, int64_t, av_rescale_q, (int64_t a, AVRational b, AVRational c), (a, b, c))
FORWARD (avutil, int, av_samples_alloc_array_and_samples, (uint8_t*** a, int* b, int c, int d, AVSampleFormat e, int f), (a, b, c, d, e, f))
FORWARD (avutil, int, av_samples_set_silence, (uint8_t** a, int b, int c, int d, AVSampleFormat e), (a, b, c, d, e))
FORWARD (avcodec, int, av_get_bits_per_sample, (AVCodecID a), (a))
FORWARD (avcodec, AVPacket*, av_packet_alloc, (), ())
FORWARD (avcodec, void, av_packet_free, (AVPacket** a), (a))
FORWARD (avcodec, uint8_t*, av_packet_get_side_data, (const AVPacket* a, AVPacketSideDataType b, size_t* c), (a, b, c))
FORWARD (avcodec, void, av_packet_rescale_ts, (AVPacket* a, AVRational b, AVRational c), (a, b, c))
FORWARD (avcodec, void, av_packet_unref, (AVPacket* a), (a))
FORWARD (avcodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* a), (a))
FORWARD (avcodec, const AVCodec*, avcodec_find_decoder, (AVCodecID a), (a))
FORWARD (avcodec, const AVCodec*, avcodec_find_encoder, (AVCodecID a), (a))
FORWARD (avcodec, void, avcodec_flush_buffers, (AVCodecContext* a), (a))
FORWARD (avcodec, void, avcodec_free_context, (AVCodecContext** a), (a))
FORWARD (avcodec, int, avcodec_open2, (AVCodecContext* a, const AVCodec* b, AVDictionary** c), (a, b, c))
FORWARD (avcodec, int, avcodec_parameters_copy, (AVCodecParameters* a, const AVCodecParameters* b), (a, b))
FORWARD (avcodec, int, avcodec_parameters_from_context, (AVCodecParameters* a, const AVCodecContext* b), (a, b))
FORWARD (avcodec, int, avcodec_parameters_to_context, (AVCodecContext* a, const AVCodecParameters* b), (a, b))
FORWARD (avcodec, int, avcodec_receive_frame, (AVCodecContext* a, AVFrame* b), (a, b))
FORWARD (avcodec, int, avcodec_receive_packet, (AVCodecContext* a, AVPacket* b), (a, b))
FORWARD (avcodec, int, avcodec_send_frame, (AVCodecContext* a, const AVFrame* b), (a, b))
FORWARD (avcodec, int, avcodec_send_packet, (AVCodecContext* a, const AVPacket* b), (a, b))
FORWARD (avformat, int, av_find_best_stream, (AVFormatContext* a, AVMediaType b, int c, int d, const AVCodec** e, int f), (a, b, c, d, e, f))
FORWARD (avformat, AVRational, av_guess_sample_aspect_ratio, (AVFormatContext* a, AVStream* b, AVFrame* c), (a, b, c))
FORWARD (avformat, int, av_index_search_timestamp, (AVStream* a, int64_t b, int c), (a, b, c))
FORWARD (avformat, int, av_interleaved_write_frame, (AVFormatContext* a, AVPacket* b), (a, b))
FORWARD (avformat, int, av_read_frame, (AVFormatContext* a, AVPacket* b), (a, b))
FORWARD (avformat, int, av_seek_frame, (AVFormatContext* a, int b, int64_t c, int d), (a, b, c, d))
FORWARD (avformat, uint8_t*, av_stream_get_side_data, (const AVStream* a, AVPacketSideDataType b, size_t* c), (a, b, c))
FORWARD (avformat, int, av_write_trailer, (AVFormatContext* a), (a))
FORWARD (avformat, AVFormatContext*, avformat_alloc_context, (), ())
FORWARD (avformat, int, avformat_alloc_output_context2, (AVFormatContext** a, const AVOutputFormat* b, const char* c, const char* d), (a, b, c, d))
FORWARD (avformat, void, avformat_close_input, (AVFormatContext** a), (a))
FORWARD (avformat, int, avformat_find_stream_info, (AVFormatContext* a, AVDictionary** b), (a, b))
FORWARD (avformat, void, avformat_free_context, (AVFormatContext* a), (a))
FORWARD (avformat, const AVIndexEntry*, avformat_index_get_entry, (AVStream* a, int b), (a, b))
FORWARD (avformat, AVStream*, avformat_new_stream, (AVFormatContext* a, const AVCodec* b), (a, b))
FORWARD (avformat, int, avformat_open_input, (AVFormatContext** a, const char* b, const AVInputFormat* c, AVDictionary** d), (a, b, c, d))
FORWARD (avformat, int, avformat_write_header, (AVFormatContext* a, AVDictionary** b), (a, b))
FORWARD (avformat, AVIOContext*, avio_alloc_context, (uint8_t* a, int b, int c, void* d, Type<int (*)(void*, uint8_t*, int)> e, Type<int (*)(void*, uint8_t*, int)> f, Type<int64_t (*)(void*, int64_t, int)> g), (a, b, c, d, e, f, g))
FORWARD (avformat, int, avio_closep, (AVIOContext** a), (a))
FORWARD (avformat, void, avio_context_free, (AVIOContext** a), (a))
FORWARD (avformat, int, avio_open2, (AVIOContext** a, const char* b, int c, const AVIOInterruptCB* d, AVDictionary** e), (a, b, c, d, e))
FORWARD (avformat, int64_t, avio_size, (AVIOContext* a), (a))
FORWARD (swresample, int, swr_alloc_set_opts2, (SwrContext** a, AVChannelLayout* b, AVSampleFormat c, int d, AVChannelLayout* e, AVSampleFormat f, int g, int h, void* i), (a, b, c, d, e, f, g, h, i))
FORWARD (swresample, int, swr_convert, (SwrContext* a, uint8_t** b, int c, const uint8_t** d, int e), (a, b, c, d, e))
FORWARD (swresample, void, swr_free, (SwrContext** a), (a))
FORWARD (swresample, int, swr_get_out_samples, (SwrContext* a, int b), (a, b))
FORWARD (swresample, int, swr_init, (SwrContext* a), (a))
FORWARD (swscale, void, sws_freeContext, (SwsContext* a), (a))
FORWARD (swscale, SwsContext*, sws_getCachedContext, (SwsContext* a, int b, int c, AVPixelFormat d, int e, int f, AVPixelFormat g, int h, SwsFilter* i, SwsFilter* j, const double* k), (a, b, c, d, e, f, g, h, i, j, k))
FORWARD (swscale, int, sws_scale, (SwsContext* a, const uint8_t* const* b, const int* c, int d, int e, uint8_t* const* f, const int* g), (a, b, c, d, e, f, g))
// clang-format on

#undef FORWARD
