/*
 * Opens a separate D-Bus connection for the requested bus in two steps, looking up its address and
 * then connecting to it as a client. Failure at either step gives null, and the error details are
 * not collected.
 */
#include "links/PrivateBus.h"

namespace orvanthe::links
{

GDBusConnection* connectPrivately (const glib::Library& gio, GBusType type)
{
    gchar* address = gio.g_dbus_address_get_for_bus_sync (type, nullptr, nullptr);
    if (address == nullptr)
        return nullptr;
    auto* connection = gio.g_dbus_connection_new_for_address_sync (address,
        static_cast<GDBusConnectionFlags> (
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    gio.g_free (address);
    if (connection != nullptr)
        gio.g_dbus_connection_set_exit_on_close (connection, false);
    return connection;
}

} // namespace orvanthe::links
