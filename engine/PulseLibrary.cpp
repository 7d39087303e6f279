/*
 * Routes the libpulse functions listed below through one shared SharedLibrary object for
 * libpulse.so.0. The object is built on first use, either by loadLibrary or by whatever first asks
 * for library(), and every entry in the list is given that same object. Calling loadLibrary first
 * tells a caller whether the library is there before it relies on the pa_ functions. The list sits
 * outside the namespace because these are global C names declared by pulse/pulseaudio.h.
 */
#include "engine/PulseLibrary.h"

#include "model/SharedLibrary.h"

#include <pulse/pulseaudio.h>

namespace orvanthe::pulse
{
namespace
{

// The function-local static is constructed on the first call, not at program start, and C++
// guarantees that threads arriving together construct it only once. Going through this function
// also avoids any dependence on the initialisation order of globals in other sources.
const SharedLibrary& library()
{
    static const SharedLibrary opened ("libpulse.so.0");
    return opened;
}

} // namespace

// Reports on the one shared object, so a later call does not construct it again after a failure.
bool loadLibrary()
{
    return library().isOpen();
}

} // namespace orvanthe::pulse

// The parameter and argument lists are parenthesised so that their commas do not split them into
// further macro arguments. Both must name the same parameters in the same order, and the types
// must match the declaration in pulse/pulseaudio.h. The library is fully qualified because the
// macro is used at global scope.
#define FORWARD(result, name, parameters, arguments)                                                                   \
    ORVANTHE_FORWARD (orvanthe::pulse::library(), result, name, parameters, arguments)

// clang-format off
FORWARD (int, pa_context_connect, (pa_context* a, const char* b, pa_context_flags_t c, const pa_spawn_api* d), (a, b, c, d))
FORWARD (void, pa_context_disconnect, (pa_context* a), (a))
FORWARD (int, pa_context_errno, (const pa_context* a), (a))
FORWARD (pa_operation*, pa_context_get_server_info, (pa_context* a, pa_server_info_cb_t b, void* c), (a, b, c))
FORWARD (pa_operation*, pa_context_get_sink_info_by_name, (pa_context* a, const char* b, pa_sink_info_cb_t c, void* d), (a, b, c, d))
FORWARD (pa_context_state_t, pa_context_get_state, (const pa_context* a), (a))
FORWARD (pa_context*, pa_context_new, (pa_mainloop_api* a, const char* b), (a, b))
FORWARD (pa_time_event*, pa_context_rttime_new, (const pa_context* a, pa_usec_t b, pa_time_event_cb_t c, void* d), (a, b, c, d))
FORWARD (void, pa_context_set_state_callback, (pa_context* a, pa_context_notify_cb_t b, void* c), (a, b, c))
FORWARD (void, pa_context_unref, (pa_context* a), (a))
FORWARD (void, pa_operation_cancel, (pa_operation* a), (a))
FORWARD (pa_operation_state_t, pa_operation_get_state, (const pa_operation* a), (a))
FORWARD (void, pa_operation_unref, (pa_operation* a), (a))
FORWARD (pa_usec_t, pa_rtclock_now, (), ())
FORWARD (int, pa_sample_spec_valid, (const pa_sample_spec* a), (a))
FORWARD (int, pa_stream_connect_record, (pa_stream* a, const char* b, const pa_buffer_attr* c, pa_stream_flags_t d), (a, b, c, d))
FORWARD (int, pa_stream_disconnect, (pa_stream* a), (a))
FORWARD (int, pa_stream_drop, (pa_stream* a), (a))
FORWARD (pa_stream_state_t, pa_stream_get_state, (const pa_stream* a), (a))
FORWARD (pa_stream*, pa_stream_new, (pa_context* a, const char* b, const pa_sample_spec* c, const pa_channel_map* d), (a, b, c, d))
FORWARD (int, pa_stream_peek, (pa_stream* a, const void** b, size_t* c), (a, b, c))
FORWARD (void, pa_stream_set_read_callback, (pa_stream* a, pa_stream_request_cb_t b, void* c), (a, b, c))
FORWARD (void, pa_stream_set_state_callback, (pa_stream* a, pa_stream_notify_cb_t b, void* c), (a, b, c))
FORWARD (void, pa_stream_unref, (pa_stream* a), (a))
FORWARD (void, pa_threaded_mainloop_free, (pa_threaded_mainloop* a), (a))
FORWARD (pa_mainloop_api*, pa_threaded_mainloop_get_api, (pa_threaded_mainloop* a), (a))
FORWARD (void, pa_threaded_mainloop_lock, (pa_threaded_mainloop* a), (a))
FORWARD (pa_threaded_mainloop*, pa_threaded_mainloop_new, (), ())
FORWARD (void, pa_threaded_mainloop_signal, (pa_threaded_mainloop* a, int b), (a, b))
FORWARD (int, pa_threaded_mainloop_start, (pa_threaded_mainloop* a), (a))
FORWARD (void, pa_threaded_mainloop_stop, (pa_threaded_mainloop* a), (a))
FORWARD (void, pa_threaded_mainloop_unlock, (pa_threaded_mainloop* a), (a))
FORWARD (void, pa_threaded_mainloop_wait, (pa_threaded_mainloop* a), (a))
FORWARD (size_t, pa_usec_to_bytes, (pa_usec_t a, const pa_sample_spec* b), (a, b))
// clang-format on

#undef FORWARD
