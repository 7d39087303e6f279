/*
 * Builds a demuxer for a file or a caller's I/O context, then a decoder for one of its streams.
 * Each object passes to an owning handle, so a later failure frees it and returns null.
 */
#include "model/FFmpegHandles.h"

namespace orvanthe::ffmpeg
{

Input openInput (const Library& av, const juce::File& file, AVIOInterruptCB interrupt, AVIOContext* io)
{
    AVFormatContext* context = av.avformat_alloc_context();
    if (context == nullptr)
        return {};
    context->interrupt_callback = interrupt;
    juce::String url;
    if (io != nullptr)
    {
        context->pb = io;
        // With this flag avformat_close_input leaves `io` open, so the caller still frees it,
        // after the returned Input.
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    else
    {
        // The explicit scheme keeps a colon in the path from being read as another protocol.
        url = "file:" + file.getFullPathName();
    }

    AVDictionary* options = nullptr;
    av.av_dict_set (&options, "format_whitelist", "mp3,mov,aac,caf,wav,aiff,flac,ogg", 0);
    av.av_dict_set (&options, "protocol_whitelist", "file", 0);
    // avformat_open_input frees the context itself when it fails.
    const auto opened = av.avformat_open_input (&context, url.toRawUTF8(), nullptr, &options);
    // Options that opening did not consume stay in the dictionary, so it is freed on success and
    // failure alike.
    av.av_dict_free (&options);
    if (opened < 0)
        return {};
    Input input (context);
    if (av.avformat_find_stream_info (context, nullptr) < 0)
        return {};
    return input;
}

Codec openDecoder (const Library& av, const AVStream& stream, const AVCodec* codec)
{
    if (codec == nullptr)
        codec = av.avcodec_find_decoder (stream.codecpar->codec_id);
    if (codec == nullptr)
        return {};
    Codec context (av.avcodec_alloc_context3 (codec));
    if (context == nullptr || av.avcodec_parameters_to_context (context.get(), stream.codecpar) < 0)
        return {};
    context->pkt_timebase = stream.time_base; // lets the decoder move timestamps when it trims
    context->thread_count = 1;
    if (av.avcodec_open2 (context.get(), codec, nullptr) < 0)
        return {};
    return context;
}

} // namespace orvanthe::ffmpeg
