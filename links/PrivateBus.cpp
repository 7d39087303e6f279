#include "links/PrivateBus.h"

#include "model/GLibLibrary.h"

namespace orvanthe::links
{

GDBusConnection* connectPrivately (GBusType type)
{
    if (! glib::loadLibrary())
        return nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync (type, nullptr, nullptr);
    if (address == nullptr)
        return nullptr;
    auto* connection = g_dbus_connection_new_for_address_sync (address,
        static_cast<GDBusConnectionFlags> (
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free (address);
    if (connection != nullptr)
        g_dbus_connection_set_exit_on_close (connection, false);
    return connection;
}

} // namespace orvanthe::links
