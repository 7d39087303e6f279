#include "links/FileManagerOpener.h"

#include "links/BrowserOpener.h"

#include <gio/gio.h>

#include <thread>

namespace orvanthe::links
{
namespace
{

// A file manager started by the bus for this request may take a while to come up.
constexpr int busTimeoutMs = 10000;

/** A connection of its own to the session bus, so no other user of the shared one is disturbed;
    null without a session bus. */
GDBusConnection* connectToSessionBus()
{
    gchar* address = g_dbus_address_get_for_bus_sync (G_BUS_TYPE_SESSION, nullptr, nullptr);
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

bool askFileManager (const std::string& uri, int timeoutMs)
{
    auto* connection = connectToSessionBus();
    if (connection == nullptr)
        return false;

    const char* uris[] = { uri.c_str(), nullptr };
    auto* reply = g_dbus_connection_call_sync (connection, "org.freedesktop.FileManager1",
        "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
        g_variant_new ("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, nullptr);
    const bool answered = reply != nullptr;
    if (reply != nullptr)
        g_variant_unref (reply);
    g_dbus_connection_close_sync (connection, nullptr, nullptr);
    g_object_unref (connection);
    return answered;
}

} // namespace

FileManagerResult showInFileManagerNow (const juce::File& file, int timeoutMs)
{
    if (askFileManager (juce::URL (file).toString (false).toStdString(), timeoutMs))
        return FileManagerResult::Selected;
    return openInBrowser (juce::URL (file.getParentDirectory()).toString (false)) ? FileManagerResult::FolderOpened
                                                                                  : FileManagerResult::Failed;
}

void showInFileManager (const juce::File& file)
{
    std::thread ([file] { showInFileManagerNow (file, busTimeoutMs); }).detach();
}

} // namespace orvanthe::links
