/*
 * Asks for each FFmpeg library by the major version in the headers, since struct layouts may
 * change between major versions.
 */
#include "model/FFmpegLibrary.h"

namespace orvanthe::ffmpeg
{

Library::Library()
    : SharedLibrary ({
        "libavutil.so." AV_STRINGIFY (LIBAVUTIL_VERSION_MAJOR),
        "libavcodec.so." AV_STRINGIFY (LIBAVCODEC_VERSION_MAJOR),
        "libavformat.so." AV_STRINGIFY (LIBAVFORMAT_VERSION_MAJOR),
        "libswresample.so." AV_STRINGIFY (LIBSWRESAMPLE_VERSION_MAJOR),
        "libswscale.so." AV_STRINGIFY (LIBSWSCALE_VERSION_MAJOR),
    })
{
    if (complete)
    {
        // Both settings are process-wide and live in libavutil.
        av_log_set_level (AV_LOG_QUIET);
        av_max_alloc ((size_t) 128 << 20);
    }
}

} // namespace orvanthe::ffmpeg
