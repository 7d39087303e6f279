#include "app/MediaKeys.h"

#include "links/PrivateBus.h"

#include <juce_events/juce_events.h>

#include <gio/gio.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace orvanthe
{
namespace
{

constexpr double wakeQuietMs = 8000.0;
constexpr const char* objectPath = "/org/mpris/MediaPlayer2";
constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* busName = "org.mpris.MediaPlayer2.orvanthe";

constexpr const char* introspectionXml = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition"><arg direction="in" name="TrackId" type="o"/><arg direction="in" name="Position" type="x"/></method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";

struct NowPlaying
{
    bool playing = false;
    juce::String title;
    juce::String artist;
};

// Message thread only.
MediaKeys::Handler handleFn;
bool installed = false;

// Set by install before the GLib thread starts and cleared after it has joined.
MediaKeys::Clock clock;
GDBusConnection* sessionBus = nullptr;
GDBusConnection* systemBus = nullptr;
GMainContext* busContext = nullptr;
GMainLoop* busLoop = nullptr;
std::thread busThread;
std::vector<guint> registrations;
std::vector<std::pair<GDBusConnection*, guint>> subscriptions;

// Written by the GLib thread's wake observers, read by the message thread.
std::atomic<double> lastWakeMs { -wakeQuietMs };

// Written on the message thread, read by the GLib thread when the bus asks for properties.
std::mutex nowPlayingLock;
NowPlaying nowPlaying;

GVariant* metadataOf (const NowPlaying& state)
{
    GVariantBuilder builder;
    g_variant_builder_init (&builder, G_VARIANT_TYPE ("a{sv}"));
    if (state.title.isNotEmpty())
        g_variant_builder_add (&builder, "{sv}", "xesam:title", g_variant_new_string (state.title.toRawUTF8()));
    if (state.artist.isNotEmpty())
    {
        const char* artists[] = { state.artist.toRawUTF8() };
        g_variant_builder_add (&builder, "{sv}", "xesam:artist", g_variant_new_strv (artists, 1));
    }
    return g_variant_builder_end (&builder);
}

GVariant* statusOf (const NowPlaying& state)
{
    return g_variant_new_string (state.playing ? "Playing" : "Paused");
}

void deliver (MediaKeys::Command command)
{
    if (! handleFn)
        return;
    if (clock() - lastWakeMs.load() < wakeQuietMs)
    {
        if (command == MediaKeys::Command::Play)
            return;
        command = MediaKeys::Command::Pause;
    }
    handleFn (command);
}

void route (MediaKeys::Command command)
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync ([command] { deliver (command); });
}

void onMethodCall (GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName, const gchar* method,
    GVariant*, GDBusMethodInvocation* invocation, gpointer)
{
    if (g_strcmp0 (interfaceName, playerInterface) == 0)
    {
        if (g_strcmp0 (method, "PlayPause") == 0)
            route (MediaKeys::Command::TogglePlayPause);
        else if (g_strcmp0 (method, "Play") == 0)
            route (MediaKeys::Command::Play);
        else if (g_strcmp0 (method, "Pause") == 0)
            route (MediaKeys::Command::Pause);
    }
    g_dbus_method_invocation_return_value (invocation, nullptr);
}

GVariant* onGetProperty (GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName, const gchar* name,
    GError** error, gpointer)
{
    const juce::String property (name);
    if (g_strcmp0 (interfaceName, playerInterface) != 0)
    {
        if (property == "Identity")
            return g_variant_new_string ("Orvanthe");
        if (property == "DesktopEntry")
            return g_variant_new_string ("orvanthe");
        if (property.startsWith ("Supported"))
            return g_variant_new_strv (nullptr, 0);
        return g_variant_new_boolean (false);
    }

    if (property == "PlaybackStatus" || property == "Metadata")
    {
        const std::lock_guard<std::mutex> lock (nowPlayingLock);
        return property == "Metadata" ? metadataOf (nowPlaying) : statusOf (nowPlaying);
    }
    if (property == "Position")
        return g_variant_new_int64 (0);
    if (property == "Rate" || property == "Volume" || property.endsWith ("Rate"))
        return g_variant_new_double (1.0);
    if (property == "CanPlay" || property == "CanPause" || property == "CanControl")
        return g_variant_new_boolean (true);
    if (property.startsWith ("Can"))
        return g_variant_new_boolean (false);
    g_set_error_literal (error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No such property");
    return nullptr;
}

void onWakeSignal (
    GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer)
{
    // Both signals carry one boolean; false means the machine woke or the screen saver went away.
    if (g_variant_is_of_type (parameters, G_VARIANT_TYPE ("(b)")))
    {
        gboolean active = true;
        g_variant_get (parameters, "(b)", &active);
        if (! active)
            lastWakeMs.store (clock());
    }
}

void subscribe (GDBusConnection* connection, const char* sender, const char* interfaceName, const char* member)
{
    const auto id = g_dbus_connection_signal_subscribe (connection, sender, interfaceName, member, nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, onWakeSignal, nullptr, nullptr);
    subscriptions.emplace_back (connection, id);
}

bool requestName (const juce::String& name)
{
    constexpr guint32 doNotQueue = 4, primaryOwner = 1, alreadyOwner = 4;
    auto* reply = g_dbus_connection_call_sync (sessionBus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", "RequestName", g_variant_new ("(su)", name.toRawUTF8(), doNotQueue),
        G_VARIANT_TYPE ("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply == nullptr)
        return false;
    guint32 result = 0;
    g_variant_get (reply, "(u)", &result);
    g_variant_unref (reply);
    return result == primaryOwner || result == alreadyOwner;
}

bool publish()
{
    sessionBus = links::connectPrivately (G_BUS_TYPE_SESSION);
    if (sessionBus == nullptr)
        return false;
    systemBus = links::connectPrivately (G_BUS_TYPE_SYSTEM);

    busContext = g_main_context_new();
    busLoop = g_main_loop_new (busContext, false);

    // Callbacks run in the context that is the thread default when they are registered.
    g_main_context_push_thread_default (busContext);
    auto* info = g_dbus_node_info_new_for_xml (introspectionXml, nullptr);
    static const GDBusInterfaceVTable vtable { onMethodCall, onGetProperty, nullptr, {} };
    for (int i = 0; info->interfaces[i] != nullptr; ++i)
        registrations.push_back (g_dbus_connection_register_object (
            sessionBus, objectPath, info->interfaces[i], &vtable, nullptr, nullptr, nullptr));
    g_dbus_node_info_unref (info);
    subscribe (sessionBus, nullptr, "org.freedesktop.ScreenSaver", "ActiveChanged");
    subscribe (sessionBus, nullptr, "org.gnome.ScreenSaver", "ActiveChanged");
    if (systemBus != nullptr)
        subscribe (systemBus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
    g_main_context_pop_thread_default (busContext);

    busThread = std::thread (
        []
        {
            g_main_context_push_thread_default (busContext);
            g_main_loop_run (busLoop);
            g_main_context_pop_thread_default (busContext);
        });

    // A second program on another library takes a name of its own, as MPRIS allows.
    if (! requestName (busName))
        requestName (juce::String (busName) + ".instance" + juce::String ((int) getpid()));
    return true;
}

void unpublish()
{
    for (const auto id : registrations)
        g_dbus_connection_unregister_object (sessionBus, id);
    for (const auto& [connection, id] : subscriptions)
        g_dbus_connection_signal_unsubscribe (connection, id);
    registrations.clear();
    subscriptions.clear();

    // Quit from inside the loop: a quit sent before the thread reached g_main_loop_run would be lost.
    auto* quit = g_idle_source_new();
    g_source_set_callback (
        quit,
        [] (gpointer loop)
        {
            g_main_loop_quit (static_cast<GMainLoop*> (loop));
            return gboolean (G_SOURCE_REMOVE);
        },
        busLoop, nullptr);
    g_source_attach (quit, busContext);
    g_source_unref (quit);
    busThread.join();
    // Pending idle callbacks hold references to the connections; let them finish in this context.
    while (g_main_context_iteration (busContext, false))
    {
    }

    for (auto** connection : { &sessionBus, &systemBus })
        if (*connection != nullptr)
        {
            g_dbus_connection_close_sync (*connection, nullptr, nullptr);
            g_object_unref (*connection);
            *connection = nullptr;
        }
    g_main_loop_unref (busLoop);
    g_main_context_unref (busContext);
    busLoop = nullptr;
    busContext = nullptr;
}

} // namespace

bool MediaKeys::install (Handler handler, Clock clockToUse)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (installed)
        return sessionBus != nullptr;
    installed = true;
    handleFn = std::move (handler);
    clock = clockToUse ? std::move (clockToUse) : [] { return juce::Time::getMillisecondCounterHiRes(); };
    lastWakeMs.store (clock() - wakeQuietMs);
    {
        const std::lock_guard<std::mutex> lock (nowPlayingLock);
        nowPlaying = {};
    }
    return publish();
}

void MediaKeys::uninstall()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! installed)
        return;
    if (sessionBus != nullptr)
        unpublish();
    {
        const std::lock_guard<std::mutex> lock (nowPlayingLock);
        nowPlaying = {};
    }
    handleFn = nullptr;
    clock = nullptr;
    installed = false;
}

void MediaKeys::setNowPlaying (bool playing, const juce::String& title, const juce::String& artist)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! installed || sessionBus == nullptr)
        return;

    GVariantBuilder changed;
    g_variant_builder_init (&changed, G_VARIANT_TYPE ("a{sv}"));
    bool anyChange = false;
    {
        const std::lock_guard<std::mutex> lock (nowPlayingLock);
        if (nowPlaying.playing != playing)
        {
            nowPlaying.playing = playing;
            g_variant_builder_add (&changed, "{sv}", "PlaybackStatus", statusOf (nowPlaying));
            anyChange = true;
        }
        if (nowPlaying.title != title || nowPlaying.artist != artist)
        {
            nowPlaying.title = title;
            nowPlaying.artist = artist;
            g_variant_builder_add (&changed, "{sv}", "Metadata", metadataOf (nowPlaying));
            anyChange = true;
        }
    }
    if (! anyChange)
    {
        g_variant_builder_clear (&changed);
        return;
    }
    g_dbus_connection_emit_signal (sessionBus, nullptr, objectPath, "org.freedesktop.DBus.Properties",
        "PropertiesChanged", g_variant_new ("(sa{sv}as)", playerInterface, &changed, nullptr), nullptr);
}

bool MediaKeys::togglesPlayback (Command command, bool playing)
{
    switch (command)
    {
        case Command::Play:
            return ! playing;
        case Command::Pause:
            return playing;
        case Command::TogglePlayPause:
            break;
    }
    return true;
}

} // namespace orvanthe
