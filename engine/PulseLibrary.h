#pragma once

#include "model/SharedLibrary.h"

#include <pulse/pulseaudio.h>

namespace orvanthe::pulse
{

/** libpulse's functions as the program calls them (model/SharedLibrary.h). libpulse is opened
    when the sound server is first asked, not with the program: with the twenty-odd libraries it
    pulls in it would add milliseconds to every start. The program asks 250 ms after its first
    frame, on a thread of its own, whether recording is available (OrvantheApplication), so it is
    opened then on every desktop, after the window shows. [[ any_thread ]] */
class Library final : public SharedLibrary
{
public:
    ORVANTHE_LIBRARY_FUNCTION (pa_context_connect);
    ORVANTHE_LIBRARY_FUNCTION (pa_context_disconnect);
    ORVANTHE_LIBRARY_FUNCTION (pa_context_errno);
    ORVANTHE_LIBRARY_FUNCTION (pa_context_get_server_info);
    ORVANTHE_LIBRARY_FUNCTION (pa_context_get_sink_info_by_name);
    ORVANTHE_LIBRARY_FUNCTION (pa_context_get_state);
    ORVANTHE_LIBRARY_FUNCTION (pa_context_new);
    ORVANTHE_LIBRARY_FUNCTION (pa_context_rttime_new);
    ORVANTHE_LIBRARY_FUNCTION (pa_context_set_state_callback);
    ORVANTHE_LIBRARY_FUNCTION (pa_context_unref);
    ORVANTHE_LIBRARY_FUNCTION (pa_operation_cancel);
    ORVANTHE_LIBRARY_FUNCTION (pa_operation_get_state);
    ORVANTHE_LIBRARY_FUNCTION (pa_operation_unref);
    ORVANTHE_LIBRARY_FUNCTION (pa_rtclock_now);
    ORVANTHE_LIBRARY_FUNCTION (pa_sample_spec_valid);
    ORVANTHE_LIBRARY_FUNCTION (pa_stream_connect_record);
    ORVANTHE_LIBRARY_FUNCTION (pa_stream_disconnect);
    ORVANTHE_LIBRARY_FUNCTION (pa_stream_drop);
    ORVANTHE_LIBRARY_FUNCTION (pa_stream_get_state);
    ORVANTHE_LIBRARY_FUNCTION (pa_stream_new);
    ORVANTHE_LIBRARY_FUNCTION (pa_stream_peek);
    ORVANTHE_LIBRARY_FUNCTION (pa_stream_set_read_callback);
    ORVANTHE_LIBRARY_FUNCTION (pa_stream_set_state_callback);
    ORVANTHE_LIBRARY_FUNCTION (pa_stream_unref);
    ORVANTHE_LIBRARY_FUNCTION (pa_threaded_mainloop_free);
    ORVANTHE_LIBRARY_FUNCTION (pa_threaded_mainloop_get_api);
    ORVANTHE_LIBRARY_FUNCTION (pa_threaded_mainloop_lock);
    ORVANTHE_LIBRARY_FUNCTION (pa_threaded_mainloop_new);
    ORVANTHE_LIBRARY_FUNCTION (pa_threaded_mainloop_signal);
    ORVANTHE_LIBRARY_FUNCTION (pa_threaded_mainloop_start);
    ORVANTHE_LIBRARY_FUNCTION (pa_threaded_mainloop_stop);
    ORVANTHE_LIBRARY_FUNCTION (pa_threaded_mainloop_unlock);
    ORVANTHE_LIBRARY_FUNCTION (pa_threaded_mainloop_wait);
    ORVANTHE_LIBRARY_FUNCTION (pa_usec_to_bytes);

private:
    Library()
        : SharedLibrary ({ "libpulse.so.0" })
    {
    }
    friend const Library* openOnce<Library>();
};

/** libpulse, opened on the first call; null when it is missing, and there is then no sound server
    to record from. */
inline const Library* library()
{
    return openOnce<Library>();
}

} // namespace orvanthe::pulse
