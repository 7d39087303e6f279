/*
 * Shows a file in the desktop's file manager. The session bus is asked first to open the folder
 * with the file selected; without an answer, the parent folder is opened through openInBrowser.
 * The blocking request can run on the caller's thread or on a detached one.
 */
#include "links/FileManagerOpener.h"

#include "links/BrowserOpener.h"
#include "links/PrivateBus.h"

#include <thread>

namespace orvanthe::links
{
namespace
{

// A file manager started by the bus for this request may take a while to come up.
constexpr int busTimeoutMs = 10000;

// Without GIO there is no bus to ask.
bool askFileManager (const std::string& uri, int timeoutMs)
{
    const auto* gio = glib::library();
    auto* connection = gio != nullptr ? connectPrivately (*gio, G_BUS_TYPE_SESSION) : nullptr;
    if (connection == nullptr)
        return false;

    // The "^as" format reads the list up to its null entry, so the terminator must stay.
    const char* uris[] = { uri.c_str(), nullptr };
    auto* reply = gio->g_dbus_connection_call_sync (connection, "org.freedesktop.FileManager1",
        "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
        gio->g_variant_new ("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, nullptr);
    // A null reply covers both a bus error and a time-out, and either leads to the fallback.
    const bool answered = reply != nullptr;
    if (reply != nullptr)
        gio->g_variant_unref (reply);
    gio->g_dbus_connection_close_sync (connection, nullptr, nullptr);
    gio->g_object_unref (connection);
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
    // Captures the file by value because the detached thread outlives this call; its result is
    // dropped.
    std::thread ([file] { showInFileManagerNow (file, busTimeoutMs); }).detach();
}

} // namespace orvanthe::links
