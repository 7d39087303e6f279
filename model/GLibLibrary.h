#pragma once

#include "model/SharedLibrary.h"

#include <gio/gio.h>

namespace orvanthe::glib
{

/** The GLib, GObject and GIO functions the program calls (model/SharedLibrary.h). GIO, with
    GObject and GLib beneath it, is opened when the program first needs it, not with the program:
    with the libraries they pull in (libmount, libselinux, libffi, PCRE2 and more) they would add
    milliseconds to every start, before the window could show. The program publishes its media
    keys right after its first frame (OrvantheApplication), so it is opened then, even where
    there is no session bus to publish on; the Trash and the file manager find it open.
    [[ any_thread ]] */
class Library final : public SharedLibrary
{
public:
    ORVANTHE_LIBRARY_FUNCTION (g_dbus_address_get_for_bus_sync);
    ORVANTHE_LIBRARY_FUNCTION (g_dbus_connection_call_sync);
    ORVANTHE_LIBRARY_FUNCTION (g_dbus_connection_close_sync);
    ORVANTHE_LIBRARY_FUNCTION (g_dbus_connection_emit_signal);
    ORVANTHE_LIBRARY_FUNCTION (g_dbus_connection_new_for_address_sync);
    ORVANTHE_LIBRARY_FUNCTION (g_dbus_connection_register_object);
    ORVANTHE_LIBRARY_FUNCTION (g_dbus_connection_set_exit_on_close);
    ORVANTHE_LIBRARY_FUNCTION (g_dbus_connection_signal_subscribe);
    ORVANTHE_LIBRARY_FUNCTION (g_dbus_connection_signal_unsubscribe);
    ORVANTHE_LIBRARY_FUNCTION (g_dbus_connection_unregister_object);
    ORVANTHE_LIBRARY_FUNCTION (g_dbus_error_quark);
    ORVANTHE_LIBRARY_FUNCTION (g_dbus_method_invocation_return_value);
    ORVANTHE_LIBRARY_FUNCTION (g_dbus_node_info_new_for_xml);
    ORVANTHE_LIBRARY_FUNCTION (g_dbus_node_info_unref);
    ORVANTHE_LIBRARY_FUNCTION (g_error_free);
    ORVANTHE_LIBRARY_FUNCTION (g_file_new_for_path);
    ORVANTHE_LIBRARY_FUNCTION (g_file_trash);
    ORVANTHE_LIBRARY_FUNCTION (g_free);
    ORVANTHE_LIBRARY_FUNCTION (g_idle_source_new);
    ORVANTHE_LIBRARY_FUNCTION (g_main_context_iteration);
    ORVANTHE_LIBRARY_FUNCTION (g_main_context_new);
    ORVANTHE_LIBRARY_FUNCTION (g_main_context_pop_thread_default);
    ORVANTHE_LIBRARY_FUNCTION (g_main_context_push_thread_default);
    ORVANTHE_LIBRARY_FUNCTION (g_main_context_unref);
    ORVANTHE_LIBRARY_FUNCTION (g_main_loop_new);
    ORVANTHE_LIBRARY_FUNCTION (g_main_loop_quit);
    ORVANTHE_LIBRARY_FUNCTION (g_main_loop_run);
    ORVANTHE_LIBRARY_FUNCTION (g_main_loop_unref);
    ORVANTHE_LIBRARY_FUNCTION (g_object_unref);
    ORVANTHE_LIBRARY_FUNCTION (g_set_error_literal);
    ORVANTHE_LIBRARY_FUNCTION (g_source_attach);
    ORVANTHE_LIBRARY_FUNCTION (g_source_set_callback);
    ORVANTHE_LIBRARY_FUNCTION (g_source_unref);
    ORVANTHE_LIBRARY_FUNCTION (g_strcmp0);
    ORVANTHE_LIBRARY_FUNCTION (g_variant_builder_add);
    ORVANTHE_LIBRARY_FUNCTION (g_variant_builder_clear);
    ORVANTHE_LIBRARY_FUNCTION (g_variant_builder_end);
    ORVANTHE_LIBRARY_FUNCTION (g_variant_builder_init);
    ORVANTHE_LIBRARY_FUNCTION (g_variant_get);
    ORVANTHE_LIBRARY_FUNCTION (g_variant_is_of_type);
    ORVANTHE_LIBRARY_FUNCTION (g_variant_new);
    ORVANTHE_LIBRARY_FUNCTION (g_variant_new_boolean);
    ORVANTHE_LIBRARY_FUNCTION (g_variant_new_double);
    ORVANTHE_LIBRARY_FUNCTION (g_variant_new_int64);
    ORVANTHE_LIBRARY_FUNCTION (g_variant_new_string);
    ORVANTHE_LIBRARY_FUNCTION (g_variant_new_strv);
    ORVANTHE_LIBRARY_FUNCTION (g_variant_unref);

private:
    // libgio's own dependencies, GObject and GLib, are searched through its handle.
    Library()
        : SharedLibrary ({ "libgio-2.0.so.0" })
    {
    }
    friend const Library* openOnce<Library>();
};

/** GIO, opened on the first call; null when it is missing, and there is then no Trash and no bus
    to speak to. */
inline const Library* library()
{
    return openOnce<Library>();
}

/** G_VARIANT_TYPE without the check that would call GLib: the program's type strings are
    constants, valid as written. */
inline const GVariantType* variantType (const char* text)
{
    return reinterpret_cast<const GVariantType*> (text);
}

} // namespace orvanthe::glib
