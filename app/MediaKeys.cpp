/*
 * Answers media-player calls on D-Bus and turns them into play, pause and toggle commands for the
 * application. A Publication owns the bus connections and a thread running a GLib loop; calls land
 * on that thread, route posts them to the message thread, and deliver applies the quiet period
 * after a wake before it calls the handler. State goes the other way through nowPlaying, which
 * setNowPlaying updates and signals and onGetProperty reads under the same lock. install sets the
 * clock and time stamp before it makes the Publication, and uninstall destroys that first, since
 * its thread may call the clock until it is joined.
 */
#include "app/MediaKeys.h"

#include "links/PrivateBus.h"

#include <juce_events/juce_events.h>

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
// MPRIS fixes this path and the bus name's prefix, by which desktops find players; changing either
// hides the player from them.
constexpr const char* objectPath = "/org/mpris/MediaPlayer2";
constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* busName = "org.mpris.MediaPlayer2.orvanthe";

// GDBus checks calls and property reads against this description before they reach the callbacks,
// so a new member has to be listed here as well as handled below.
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
// Kept apart from publication, since install may take the handler yet find no session bus. Further
// calls then return false without trying the bus again until uninstall.
bool installed = false;

// Written by the GLib thread's wake observers, read by the message thread.
std::atomic<double> lastWakeMs { -wakeQuietMs };

// Written on the message thread, read by the GLib thread when the bus asks for properties.
std::mutex nowPlayingLock;
NowPlaying nowPlaying;

// Set by install before the GLib thread starts and cleared after it has joined.
MediaKeys::Clock clock;

// Leaves empty texts out, so no title and no artist give an empty dictionary. The result is a
// floating reference that GDBus or the enclosing builder takes over. Callers hold nowPlayingLock,
// as state is the shared nowPlaying.
GVariant* metadataOf (const glib::Library& gio, const NowPlaying& state)
{
    GVariantBuilder builder;
    gio.g_variant_builder_init (&builder, glib::variantType ("a{sv}"));
    if (state.title.isNotEmpty())
        gio.g_variant_builder_add (&builder, "{sv}", "xesam:title", gio.g_variant_new_string (state.title.toRawUTF8()));
    if (state.artist.isNotEmpty())
    {
        // MPRIS defines xesam:artist as a list, so the one artist travels as an array of length 1.
        // The variant copies the text, so the pointer need only last for the call.
        const char* artists[] = { state.artist.toRawUTF8() };
        gio.g_variant_builder_add (&builder, "{sv}", "xesam:artist", gio.g_variant_new_strv (artists, 1));
    }
    return gio.g_variant_builder_end (&builder);
}

GVariant* statusOf (const glib::Library& gio, const NowPlaying& state)
{
    return gio.g_variant_new_string (state.playing ? "Playing" : "Paused");
}

void deliver (MediaKeys::Command command)
{
    // Comes before the clock is used: uninstall empties both, and a command queued before it may
    // still arrive here. Calling an empty std::function would throw.
    if (! handleFn)
        return;
    // After a wake stamped at 100000 ms, a command at 107999 is still held back and one at 108000
    // passes.
    if (clock() - lastWakeMs.load() < wakeQuietMs)
    {
        if (command == MediaKeys::Command::Play)
            return;
        // A toggle becomes Pause, which togglesPlayback turns down while paused, so it can stop
        // playback but not start it.
        command = MediaKeys::Command::Pause;
    }
    handleFn (command);
}

void route (MediaKeys::Command command)
{
    // Runs on the GLib thread, so it must not create a message manager, which would take this
    // thread for the message thread. With none left the command is dropped.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync ([command] { deliver (command); });
}

// The bus callbacks get GIO as their user data.
void onMethodCall (GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName, const gchar* method,
    GVariant*, GDBusMethodInvocation* invocation, gpointer library)
{
    const auto& gio = *static_cast<const glib::Library*> (library);
    if (gio.g_strcmp0 (interfaceName, playerInterface) == 0)
    {
        if (gio.g_strcmp0 (method, "PlayPause") == 0)
            route (MediaKeys::Command::TogglePlayPause);
        else if (gio.g_strcmp0 (method, "Play") == 0)
            route (MediaKeys::Command::Play);
        else if (gio.g_strcmp0 (method, "Pause") == 0)
            route (MediaKeys::Command::Pause);
    }
    // Ignored methods such as Next or Seek get the empty reply too, so callers need not wait for a
    // timeout. None of the methods declares an output, which is why null will do. The call also
    // gives up the invocation, so it must not be used afterwards.
    gio.g_dbus_method_invocation_return_value (invocation, nullptr);
}

GVariant* onGetProperty (GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName, const gchar* name,
    GError** error, gpointer library)
{
    const auto& gio = *static_cast<const glib::Library*> (library);
    const juce::String property (name);
    if (gio.g_strcmp0 (interfaceName, playerInterface) != 0)
    {
        if (property == "Identity")
            return gio.g_variant_new_string ("Orvanthe");
        if (property == "DesktopEntry")
            return gio.g_variant_new_string ("orvanthe");
        if (property.startsWith ("Supported"))
            return gio.g_variant_new_strv (nullptr, 0);
        // What remains of the root interface is CanQuit, CanRaise and HasTrackList.
        return gio.g_variant_new_boolean (false);
    }

    if (property == "PlaybackStatus" || property == "Metadata")
    {
        // Held until the variant is built, so a reader cannot get a new title with the previous
        // artist.
        const std::lock_guard<std::mutex> lock (nowPlayingLock);
        return property == "Metadata" ? metadataOf (gio, nowPlaying) : statusOf (gio, nowPlaying);
    }
    if (property == "Position")
        return gio.g_variant_new_int64 (0);
    // The suffix takes in MinimumRate and MaximumRate; with both at 1.0 a client sees that the
    // speed cannot change.
    if (property == "Rate" || property == "Volume" || property.endsWith ("Rate"))
        return gio.g_variant_new_double (1.0);
    if (property == "CanPlay" || property == "CanPause" || property == "CanControl")
        return gio.g_variant_new_boolean (true);
    // Has to follow the test above, which picks out the three that are true; this prefix then
    // covers CanGoNext, CanGoPrevious and CanSeek.
    if (property.startsWith ("Can"))
        return gio.g_variant_new_boolean (false);
    gio.g_set_error_literal (error, gio.g_dbus_error_quark(), G_DBUS_ERROR_UNKNOWN_PROPERTY, "No such property");
    return nullptr;
}

void onWakeSignal (
    GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer library)
{
    const auto& gio = *static_cast<const glib::Library*> (library);
    // Both signals carry one boolean; false means the machine woke or the screen saver went away.
    if (gio.g_variant_is_of_type (parameters, glib::variantType ("(b)")))
    {
        // The "b" format writes a whole gboolean, which is an int, so a C++ bool would be too
        // small here.
        gboolean active = true;
        gio.g_variant_get (parameters, "(b)", &active);
        if (! active)
            lastWakeMs.store (clock());
    }
}

/** The player on the session bus, with the GLib thread that answers for it. Made by install on
    the message thread, only with GIO at hand and a session bus to publish on; destroyed by
    uninstall there, after the GLib thread has joined. */
class Publication
{
public:
    // Takes over the session connection, which the destructor closes and releases.
    Publication (const glib::Library& library, GDBusConnection* session)
        : gio (library)
        , sessionBus (session)
        , systemBus (links::connectPrivately (gio, G_BUS_TYPE_SYSTEM))
        , busContext (gio.g_main_context_new())
        , busLoop (gio.g_main_loop_new (busContext, false))
    {
        // Callbacks run in the context that is the thread default when they are registered.
        gio.g_main_context_push_thread_default (busContext);
        auto* info = gio.g_dbus_node_info_new_for_xml (introspectionXml, nullptr);
        // The null entry is the property setter, left out because the XML declares every property
        // read-only.
        static const GDBusInterfaceVTable vtable { onMethodCall, onGetProperty, nullptr, {} };
        auto* user = const_cast<glib::Library*> (&gio);
        for (int i = 0; info->interfaces[i] != nullptr; ++i)
            registrations.push_back (gio.g_dbus_connection_register_object (
                sessionBus, objectPath, info->interfaces[i], &vtable, user, nullptr, nullptr));
        // Each registration keeps its own reference to its interface description, so the parsed
        // node can go now.
        gio.g_dbus_node_info_unref (info);
        // Desktops differ in which of these two interfaces they signal on. The null sender accepts
        // the signal from whichever program emits it.
        subscribe (sessionBus, nullptr, "org.freedesktop.ScreenSaver", "ActiveChanged");
        subscribe (sessionBus, nullptr, "org.gnome.ScreenSaver", "ActiveChanged");
        if (systemBus != nullptr)
            subscribe (systemBus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        // Popping also releases the context, which one thread at a time can own, so that busThread
        // can acquire it.
        gio.g_main_context_pop_thread_default (busContext);

        // Started before a name is requested, so a desktop that sees the name appear finds the
        // objects registered and a thread answering for them.
        busThread = std::thread (
            [this]
            {
                gio.g_main_context_push_thread_default (busContext);
                gio.g_main_loop_run (busLoop);
                gio.g_main_context_pop_thread_default (busContext);
            });

        // A second program on another library takes a name of its own, as MPRIS allows.
        if (! requestName (busName))
            requestName (juce::String (busName) + ".instance" + juce::String ((int) getpid()));
    }

    // The order matters: registrations and subscriptions go first, then the loop is stopped and
    // its thread joined, and only then are the connections, loop and context it worked with
    // released.
    ~Publication()
    {
        for (const auto id : registrations)
            gio.g_dbus_connection_unregister_object (sessionBus, id);
        for (const auto& [connection, id] : subscriptions)
            gio.g_dbus_connection_signal_unsubscribe (connection, id);

        // Quit from inside the loop: a quit sent before the thread reached g_main_loop_run would be lost.
        auto* quit = gio.g_idle_source_new();
        gio.g_source_set_callback (
            quit,
            [] (gpointer self)
            {
                auto& publication = *static_cast<Publication*> (self);
                publication.gio.g_main_loop_quit (publication.busLoop);
                return gboolean (G_SOURCE_REMOVE);
            },
            this, nullptr);
        // Attached to busContext so that the callback runs on busThread. The context keeps its own
        // reference to the source, and the join below keeps this object alive until the quit has
        // run.
        gio.g_source_attach (quit, busContext);
        gio.g_source_unref (quit);
        busThread.join();
        // Pending idle callbacks hold references to the connections; let them finish in this context.
        while (gio.g_main_context_iteration (busContext, false))
        {
        }

        for (auto* connection : { sessionBus, systemBus })
            if (connection != nullptr)
            {
                // The bus takes back a connection's names when it closes, so no name has to be
                // released separately.
                gio.g_dbus_connection_close_sync (connection, nullptr, nullptr);
                gio.g_object_unref (connection);
            }
        gio.g_main_loop_unref (busLoop);
        gio.g_main_context_unref (busContext);
    }

    Publication (const Publication&) = delete;
    Publication& operator= (const Publication&) = delete;

    /** Signals the properties that changed. [[ message_thread ]] */
    void setNowPlaying (bool playing, const juce::String& title, const juce::String& artist)
    {
        GVariantBuilder changed;
        gio.g_variant_builder_init (&changed, glib::variantType ("a{sv}"));
        bool anyChange = false;
        {
            // Covers comparing, storing and building the values, but is released before the signal
            // is sent, so property reads do not wait for the sending.
            const std::lock_guard<std::mutex> lock (nowPlayingLock);
            if (nowPlaying.playing != playing)
            {
                nowPlaying.playing = playing;
                gio.g_variant_builder_add (&changed, "{sv}", "PlaybackStatus", statusOf (gio, nowPlaying));
                anyChange = true;
            }
            // A change of either text sends the whole dictionary, since a client replaces Metadata
            // as one value. Going from "A" by "X" to "B" by "X" while still playing sends Metadata
            // alone, with both fields in it.
            if (nowPlaying.title != title || nowPlaying.artist != artist)
            {
                nowPlaying.title = title;
                nowPlaying.artist = artist;
                gio.g_variant_builder_add (&changed, "{sv}", "Metadata", metadataOf (gio, nowPlaying));
                anyChange = true;
            }
        }
        if (! anyChange)
        {
            // Nothing ends the builder on this path, so its memory has to be freed by hand.
            gio.g_variant_builder_clear (&changed);
            return;
        }
        // The null destination broadcasts the signal. The format's a{sv} consumes the builder, and
        // the null after it stands for an empty list of invalidated properties.
        gio.g_dbus_connection_emit_signal (sessionBus, nullptr, objectPath, "org.freedesktop.DBus.Properties",
            "PropertiesChanged", gio.g_variant_new ("(sa{sv}as)", playerInterface, &changed, nullptr), nullptr);
    }

private:
    // Members are initialised in this order: gio must precede systemBus, which is opened through
    // it, and busContext must precede busLoop.
    const glib::Library& gio;
    GDBusConnection* const sessionBus;
    GDBusConnection* const systemBus; // null without a system bus
    GMainContext* const busContext;
    GMainLoop* const busLoop;
    std::thread busThread;
    std::vector<guint> registrations;
    // An id means something only on the connection that issued it, so the two are kept together
    // for unsubscribing.
    std::vector<std::pair<GDBusConnection*, guint>> subscriptions;

    // Call it only while busContext is the thread default, as in the constructor; otherwise
    // onWakeSignal would be delivered in another context.
    void subscribe (GDBusConnection* connection, const char* sender, const char* interfaceName, const char* member)
    {
        const auto id = gio.g_dbus_connection_signal_subscribe (connection, sender, interfaceName, member, nullptr,
            nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onWakeSignal, const_cast<glib::Library*> (&gio), nullptr);
        subscriptions.emplace_back (connection, id);
    }

    bool requestName (const juce::String& name)
    {
        // Values from the D-Bus specification. With the do-not-queue flag a name already taken
        // answers 3, so this returns false and the constructor tries one ending in, say,
        // ".instance4711".
        constexpr guint32 doNotQueue = 4, primaryOwner = 1, alreadyOwner = 4;
        // Blocks the message thread until the bus answers or the default timeout, chosen by -1,
        // runs out.
        auto* reply = gio.g_dbus_connection_call_sync (sessionBus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "RequestName", gio.g_variant_new ("(su)", name.toRawUTF8(), doNotQueue),
            glib::variantType ("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (reply == nullptr)
            return false;
        guint32 result = 0;
        gio.g_variant_get (reply, "(u)", &result);
        gio.g_variant_unref (reply);
        return result == primaryOwner || result == alreadyOwner;
    }
};

// Message thread only; null while the player is not on the bus.
std::unique_ptr<Publication> publication;

} // namespace

bool MediaKeys::install (Handler handler, Clock clockToUse)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (installed)
        return publication != nullptr;
    installed = true;
    handleFn = std::move (handler);
    clock = clockToUse ? std::move (clockToUse) : [] { return juce::Time::getMillisecondCounterHiRes(); };
    // Starts outside the quiet period whatever the clock reads: at 5000 ms the stamp is -3000, and
    // the difference of 8000 is not below the limit.
    lastWakeMs.store (clock() - wakeQuietMs);
    {
        const std::lock_guard<std::mutex> lock (nowPlayingLock);
        nowPlaying = {};
    }
    const auto* gio = glib::library();
    auto* sessionBus = gio != nullptr ? links::connectPrivately (*gio, G_BUS_TYPE_SESSION) : nullptr;
    if (sessionBus == nullptr)
        return false;
    publication = std::make_unique<Publication> (*gio, sessionBus);
    return true;
}

void MediaKeys::uninstall()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! installed)
        return;
    // Joins the GLib thread, so it must come before the clock is emptied below; a wake signal
    // could otherwise call it meanwhile.
    publication.reset();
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
    if (installed && publication != nullptr)
        publication->setNowPlaying (playing, title, artist);
}

// Lets a handler that can only toggle obey one-way commands: Pause while already paused gives
// false, so a repeated Pause does not start playback.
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
