/*
 * Defines GLib, GObject and GIO functions under their own names and hands the calls on to libgio,
 * which is opened at run time and held in one shared object. Functions with a fixed parameter list
 * take one FORWARD line each. The three variadic ones are written out at the end and go through
 * forwarded functions that accept a va_list or a finished value. loadLibrary tells whether there
 * is a library behind them.
 */
#include "model/GLibLibrary.h"

#include "model/SharedLibrary.h"

#include <gio/gio.h>

#include <cstdarg>

namespace orvanthe::glib
{
namespace
{

// libgio's own dependencies, GObject and GLib, are searched through its handle.
const SharedLibrary& library()
{
    // A function-local static is made once, on the first call, even when several threads arrive
    // together. Later calls get the same object, whether or not the library opened.
    static const SharedLibrary opened ("libgio-2.0.so.0");
    return opened;
}

} // namespace

// If nothing has used the library yet, this call makes the object and so pays for the opening;
// afterwards it only reads the state.
bool loadLibrary()
{
    return library().isOpen();
}

} // namespace orvanthe::glib

// The library is named in full because the lines below expand outside the namespace. Parameters
// and arguments come in parentheses so that their commas stay within one macro argument. The
// arguments must repeat the parameter names in the same order: (GSource* a, GMainContext* b) goes
// with (a, b).
#define FORWARD(result, name, parameters, arguments)                                                                   \
    ORVANTHE_FORWARD (orvanthe::glib::library(), result, name, parameters, arguments)

// Also those that the headers' macros call: G_VARIANT_TYPE (g_variant_type_checked_) and
// G_DBUS_ERROR (g_dbus_error_quark).
// clang-format off
FORWARD (gchar*, g_dbus_address_get_for_bus_sync, (GBusType a, GCancellable* b, GError** c), (a, b, c))
FORWARD (GVariant*, g_dbus_connection_call_sync, (GDBusConnection* a, const gchar* b, const gchar* c, const gchar* d, const gchar* e, GVariant* f, const GVariantType* g, GDBusCallFlags h, gint i, GCancellable* j, GError** k), (a, b, c, d, e, f, g, h, i, j, k))
FORWARD (gboolean, g_dbus_connection_close_sync, (GDBusConnection* a, GCancellable* b, GError** c), (a, b, c))
FORWARD (gboolean, g_dbus_connection_emit_signal, (GDBusConnection* a, const gchar* b, const gchar* c, const gchar* d, const gchar* e, GVariant* f, GError** g), (a, b, c, d, e, f, g))
FORWARD (GDBusConnection*, g_dbus_connection_new_for_address_sync, (const gchar* a, GDBusConnectionFlags b, GDBusAuthObserver* c, GCancellable* d, GError** e), (a, b, c, d, e))
FORWARD (guint, g_dbus_connection_register_object, (GDBusConnection* a, const gchar* b, GDBusInterfaceInfo* c, const GDBusInterfaceVTable* d, gpointer e, GDestroyNotify f, GError** g), (a, b, c, d, e, f, g))
FORWARD (void, g_dbus_connection_set_exit_on_close, (GDBusConnection* a, gboolean b), (a, b))
FORWARD (guint, g_dbus_connection_signal_subscribe, (GDBusConnection* a, const gchar* b, const gchar* c, const gchar* d, const gchar* e, const gchar* f, GDBusSignalFlags g, GDBusSignalCallback h, gpointer i, GDestroyNotify j), (a, b, c, d, e, f, g, h, i, j))
FORWARD (void, g_dbus_connection_signal_unsubscribe, (GDBusConnection* a, guint b), (a, b))
FORWARD (gboolean, g_dbus_connection_unregister_object, (GDBusConnection* a, guint b), (a, b))
FORWARD (GQuark, g_dbus_error_quark, (), ())
FORWARD (void, g_dbus_method_invocation_return_value, (GDBusMethodInvocation* a, GVariant* b), (a, b))
FORWARD (GDBusNodeInfo*, g_dbus_node_info_new_for_xml, (const gchar* a, GError** b), (a, b))
FORWARD (void, g_dbus_node_info_unref, (GDBusNodeInfo* a), (a))
FORWARD (void, g_error_free, (GError* a), (a))
FORWARD (GFile*, g_file_new_for_path, (const char* a), (a))
FORWARD (gboolean, g_file_trash, (GFile* a, GCancellable* b, GError** c), (a, b, c))
FORWARD (void, g_free, (gpointer a), (a))
FORWARD (GSource*, g_idle_source_new, (), ())
FORWARD (gboolean, g_main_context_iteration, (GMainContext* a, gboolean b), (a, b))
FORWARD (GMainContext*, g_main_context_new, (), ())
FORWARD (void, g_main_context_pop_thread_default, (GMainContext* a), (a))
FORWARD (void, g_main_context_push_thread_default, (GMainContext* a), (a))
FORWARD (void, g_main_context_unref, (GMainContext* a), (a))
FORWARD (GMainLoop*, g_main_loop_new, (GMainContext* a, gboolean b), (a, b))
FORWARD (void, g_main_loop_quit, (GMainLoop* a), (a))
FORWARD (void, g_main_loop_run, (GMainLoop* a), (a))
FORWARD (void, g_main_loop_unref, (GMainLoop* a), (a))
FORWARD (void, g_object_unref, (gpointer a), (a))
FORWARD (void, g_set_error_literal, (GError** a, GQuark b, gint c, const gchar* d), (a, b, c, d))
FORWARD (guint, g_source_attach, (GSource* a, GMainContext* b), (a, b))
FORWARD (void, g_source_set_callback, (GSource* a, GSourceFunc b, gpointer c, GDestroyNotify d), (a, b, c, d))
FORWARD (void, g_source_unref, (GSource* a), (a))
FORWARD (int, g_strcmp0, (const char* a, const char* b), (a, b))
FORWARD (void, g_variant_builder_add_value, (GVariantBuilder* a, GVariant* b), (a, b))
FORWARD (void, g_variant_builder_clear, (GVariantBuilder* a), (a))
FORWARD (GVariant*, g_variant_builder_end, (GVariantBuilder* a), (a))
FORWARD (void, g_variant_builder_init, (GVariantBuilder* a, const GVariantType* b), (a, b))
FORWARD (void, g_variant_get_va, (GVariant* a, const gchar* b, const gchar** c, va_list* d), (a, b, c, d))
FORWARD (gboolean, g_variant_is_of_type, (GVariant* a, const GVariantType* b), (a, b))
FORWARD (GVariant*, g_variant_new_boolean, (gboolean a), (a))
FORWARD (GVariant*, g_variant_new_double, (gdouble a), (a))
FORWARD (GVariant*, g_variant_new_int64, (gint64 a), (a))
FORWARD (GVariant*, g_variant_new_string, (const gchar* a), (a))
FORWARD (GVariant*, g_variant_new_strv, (const gchar* const* a, gssize b), (a, b))
FORWARD (GVariant*, g_variant_new_va, (const gchar* a, const gchar** b, va_list* c), (a, b, c))
FORWARD (const GVariantType*, g_variant_type_checked_, (const gchar* a), (a))
FORWARD (void, g_variant_unref, (GVariant* a), (a))
// clang-format on

#undef FORWARD

// The variadic ones hand their arguments to their va_list counterparts, as GLib's own do.
extern "C" GVariant* g_variant_new (const gchar* format, ...)
{
    // C has no way to pass "..." on to another function, so the arguments travel as a va_list.
    va_list arguments;
    va_start (arguments, format);
    // With a null end pointer the whole format must describe a single value: "(si)" takes a string
    // and an int from the arguments. The new value has a floating reference, which the first owner
    // to sink it takes over.
    GVariant* const value = g_variant_new_va (format, nullptr, &arguments);
    // va_end has to run before the function returns, hence the value is kept in a local first.
    va_end (arguments);
    return value;
}

extern "C" void g_variant_get (GVariant* value, const gchar* format, ...)
{
    va_list arguments;
    va_start (arguments, format);
    // Here the variable arguments are addresses to write to, one for each item the format unpacks.
    // The format has to match the type of the value, and what a plain "s" yields is a copy that
    // the caller frees.
    g_variant_get_va (value, format, nullptr, &arguments);
    va_end (arguments);
}

extern "C" void g_variant_builder_add (GVariantBuilder* builder, const gchar* format, ...)
{
    va_list arguments;
    va_start (arguments, format);
    // The builder sinks the floating reference of the new value, so there is nothing to unref
    // here.
    g_variant_builder_add_value (builder, g_variant_new_va (format, nullptr, &arguments));
    va_end (arguments);
}
