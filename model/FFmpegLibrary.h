#pragma once

#include "model/SharedLibrary.h"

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

namespace orvanthe::ffmpeg
{

/** The FFmpeg functions the program calls (model/SharedLibrary.h). FFmpeg's libraries are opened
    when a file is first read, not with the program: with the hundred-odd libraries they pull in
    they would add tens of milliseconds to every start, most of them spent before the window could
    show. Registering the format opens nothing; a start with a track selected opens them while the
    window is built, when the engine opens the track. The versions opened are those of the
    headers. [[ any_thread ]] */
class Library final : public SharedLibrary
{
public:
    // libavutil
    ORVANTHE_LIBRARY_FUNCTION (av_audio_fifo_alloc);
    ORVANTHE_LIBRARY_FUNCTION (av_audio_fifo_free);
    ORVANTHE_LIBRARY_FUNCTION (av_audio_fifo_read);
    ORVANTHE_LIBRARY_FUNCTION (av_audio_fifo_size);
    ORVANTHE_LIBRARY_FUNCTION (av_audio_fifo_write);
    ORVANTHE_LIBRARY_FUNCTION (av_channel_layout_compare);
    ORVANTHE_LIBRARY_FUNCTION (av_channel_layout_copy);
    ORVANTHE_LIBRARY_FUNCTION (av_channel_layout_default);
    ORVANTHE_LIBRARY_FUNCTION (av_channel_layout_uninit);
    ORVANTHE_LIBRARY_FUNCTION (av_dict_free);
    ORVANTHE_LIBRARY_FUNCTION (av_dict_set);
    ORVANTHE_LIBRARY_FUNCTION (av_display_rotation_get);
    ORVANTHE_LIBRARY_FUNCTION (av_frame_alloc);
    ORVANTHE_LIBRARY_FUNCTION (av_frame_clone);
    ORVANTHE_LIBRARY_FUNCTION (av_frame_free);
    ORVANTHE_LIBRARY_FUNCTION (av_frame_get_buffer);
    ORVANTHE_LIBRARY_FUNCTION (av_frame_unref);
    ORVANTHE_LIBRARY_FUNCTION (av_free);
    ORVANTHE_LIBRARY_FUNCTION (av_freep);
    ORVANTHE_LIBRARY_FUNCTION (av_get_bytes_per_sample);
    ORVANTHE_LIBRARY_FUNCTION (av_log_set_level);
    ORVANTHE_LIBRARY_FUNCTION (av_malloc);
    ORVANTHE_LIBRARY_FUNCTION (av_max_alloc);
    ORVANTHE_LIBRARY_FUNCTION (av_rescale_q);
    ORVANTHE_LIBRARY_FUNCTION (av_samples_alloc_array_and_samples);
    ORVANTHE_LIBRARY_FUNCTION (av_samples_set_silence);
    // libavcodec
    ORVANTHE_LIBRARY_FUNCTION (av_get_bits_per_sample);
    ORVANTHE_LIBRARY_FUNCTION (av_packet_alloc);
    ORVANTHE_LIBRARY_FUNCTION (av_packet_free);
    ORVANTHE_LIBRARY_FUNCTION (av_packet_get_side_data);
    ORVANTHE_LIBRARY_FUNCTION (av_packet_rescale_ts);
    ORVANTHE_LIBRARY_FUNCTION (av_packet_unref);
    ORVANTHE_LIBRARY_FUNCTION (avcodec_alloc_context3);
    ORVANTHE_LIBRARY_FUNCTION (avcodec_find_decoder);
    ORVANTHE_LIBRARY_FUNCTION (avcodec_find_encoder);
    ORVANTHE_LIBRARY_FUNCTION (avcodec_flush_buffers);
    ORVANTHE_LIBRARY_FUNCTION (avcodec_free_context);
    ORVANTHE_LIBRARY_FUNCTION (avcodec_open2);
    ORVANTHE_LIBRARY_FUNCTION (avcodec_parameters_copy);
    ORVANTHE_LIBRARY_FUNCTION (avcodec_parameters_from_context);
    ORVANTHE_LIBRARY_FUNCTION (avcodec_parameters_to_context);
    ORVANTHE_LIBRARY_FUNCTION (avcodec_receive_frame);
    ORVANTHE_LIBRARY_FUNCTION (avcodec_receive_packet);
    ORVANTHE_LIBRARY_FUNCTION (avcodec_send_frame);
    ORVANTHE_LIBRARY_FUNCTION (avcodec_send_packet);
    // libavformat
    ORVANTHE_LIBRARY_FUNCTION (av_find_best_stream);
    ORVANTHE_LIBRARY_FUNCTION (av_guess_sample_aspect_ratio);
    ORVANTHE_LIBRARY_FUNCTION (av_index_search_timestamp);
    ORVANTHE_LIBRARY_FUNCTION (av_interleaved_write_frame);
    ORVANTHE_LIBRARY_FUNCTION (av_read_frame);
    ORVANTHE_LIBRARY_FUNCTION (av_seek_frame);
    ORVANTHE_LIBRARY_FUNCTION (av_stream_get_side_data);
    ORVANTHE_LIBRARY_FUNCTION (av_write_trailer);
    ORVANTHE_LIBRARY_FUNCTION (avformat_alloc_context);
    ORVANTHE_LIBRARY_FUNCTION (avformat_alloc_output_context2);
    ORVANTHE_LIBRARY_FUNCTION (avformat_close_input);
    ORVANTHE_LIBRARY_FUNCTION (avformat_find_stream_info);
    ORVANTHE_LIBRARY_FUNCTION (avformat_free_context);
    ORVANTHE_LIBRARY_FUNCTION (avformat_index_get_entry);
    ORVANTHE_LIBRARY_FUNCTION (avformat_new_stream);
    ORVANTHE_LIBRARY_FUNCTION (avformat_open_input);
    ORVANTHE_LIBRARY_FUNCTION (avformat_write_header);
    ORVANTHE_LIBRARY_FUNCTION (avio_alloc_context);
    ORVANTHE_LIBRARY_FUNCTION (avio_closep);
    ORVANTHE_LIBRARY_FUNCTION (avio_context_free);
    ORVANTHE_LIBRARY_FUNCTION (avio_open2);
    ORVANTHE_LIBRARY_FUNCTION (avio_size);
    // libswresample
    ORVANTHE_LIBRARY_FUNCTION (swr_alloc_set_opts2);
    ORVANTHE_LIBRARY_FUNCTION (swr_convert);
    ORVANTHE_LIBRARY_FUNCTION (swr_free);
    ORVANTHE_LIBRARY_FUNCTION (swr_get_out_samples);
    ORVANTHE_LIBRARY_FUNCTION (swr_init);
    // libswscale
    ORVANTHE_LIBRARY_FUNCTION (sws_freeContext);
    ORVANTHE_LIBRARY_FUNCTION (sws_getCachedContext);
    ORVANTHE_LIBRARY_FUNCTION (sws_scale);

private:
    Library();
    friend const Library* openOnce<Library>();
};

/** FFmpeg's libraries, opened and set up for this program on the first call: no log (the program
    keeps none), and no single allocation above 128 MB, which a damaged file's metadata could
    otherwise ask for. Null when any is missing: then no file that needs FFmpeg is read. */
inline const Library* library()
{
    return openOnce<Library>();
}

} // namespace orvanthe::ffmpeg
