/*
 * Plays the part of other desktop programs against the media key service. Methods and properties
 * go through dbus-send processes, PropertiesChanged is recorded on a separate GIO connection, and
 * the installed callback collects commands. Two loops are involved: commands arrive while the JUCE
 * message loop is pumped, recorded signals while the GLib main context is. The clock handed to
 * install is a plain number, so tests step over time instead of waiting.
 */
#include "app/MediaKeys.h"
#include "links/PrivateBus.h"
#include "tests/support/MediaFixtures.h"

#include <juce_events/juce_events.h>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>

namespace orvanthe
{
namespace
{

using Command = MediaKeys::Command;

TEST (MediaKeys, PlayAndPauseToggleOnlyWhenTheyChangeSomething)
{
    struct Row
    {
        Command command;
        bool playing, toggles;
    };
    const Row rows[] = {
        { Command::TogglePlayPause, false, true },
        { Command::TogglePlayPause, true, true },
        { Command::Play, false, true },
        { Command::Play, true, false },
        { Command::Pause, false, false },
        { Command::Pause, true, true },
    };
    for (const auto& row : rows)
        EXPECT_EQ (MediaKeys::togglesPlayback (row.command, row.playing), row.toggles)
            << (int) row.command << " while " << (row.playing ? "playing" : "paused");
}

/** CTest runs these once under dbus-run-session ("private") and once with an unreachable session
    bus ("none"); anywhere else they would touch the user's own desktop bus, so they skip. */
bool busIs (const char* kind)
{
    // An unset variable gives an empty text that matches neither kind, so a plain run skips the
    // bus tests.
    return juce::SystemStats::getEnvironmentVariable ("ORVANTHE_TEST_BUS", {}) == kind;
}

TEST (MediaKeysWithoutBus, InstallsNothingAndReportsNothing)
{
    if (! busIs ("none"))
        GTEST_SKIP() << "runs as app.MediaKeysWithoutBus";
    int calls = 0;
    EXPECT_FALSE (MediaKeys::install ([&] (Command) { ++calls; }));
    MediaKeys::setNowPlaying (true, "Song", "Soloist");
    MediaKeys::uninstall();
    EXPECT_EQ (calls, 0);
}

test::ProcessResult dbusSend (juce::StringArray arguments)
{
    arguments.insert (0, "dbus-send");
    arguments.insert (1, "--session");
    return test::runProcess (arguments, test::processEnvironment(), 10000);
}

test::ProcessResult callPlayer (const char* method)
{
    // With --print-reply dbus-send waits for the answer and exits non-zero on an error, which
    // gives exitCode its meaning. The test's thread is blocked meanwhile, so the answer has to
    // come from a thread other than the message thread.
    return dbusSend ({ "--print-reply", "--dest=org.mpris.MediaPlayer2.orvanthe", "/org/mpris/MediaPlayer2",
        juce::String ("org.mpris.MediaPlayer2.Player.") + method });
}

juce::String readProperty (const char* name)
{
    return dbusSend ({ "--print-reply", "--dest=org.mpris.MediaPlayer2.orvanthe", "/org/mpris/MediaPlayer2",
                         "org.freedesktop.DBus.Properties.Get", "string:org.mpris.MediaPlayer2.Player",
                         juce::String ("string:") + name })
        .output;
}

struct MediaKeysOnBus : ::testing::Test
{
    void SetUp() override
    {
        if (! busIs ("private"))
            GTEST_SKIP() << "runs under dbus-run-session as app.MediaKeysOnSessionBus";
        ASSERT_TRUE (
            MediaKeys::install ([this] (Command c) { received.push_back (c); }, [this] { return now.load(); }));
    }

    // Also runs after a skipped SetUp and after a test that has uninstalled already, so uninstall
    // has to accept being called with nothing installed.
    void TearDown() override { MediaKeys::uninstall(); }

    bool waitForCommands (size_t count)
    {
        // At most 1000 rounds of 10 ms, about 10 seconds. One round may deliver several commands,
        // so more than count can be there on return.
        for (int i = 0; i < 1000 && received.size() < count; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return received.size() >= count;
    }

    // Atomic because the bus thread may read the time while the test moves it.
    std::atomic<double> now { 1.0e6 };
    std::vector<Command> received;
};

TEST_F (MediaKeysOnBus, MethodsBecomeCommandsOnTheMessageThread)
{
    for (const auto* method : { "PlayPause", "Play", "Pause", "Next", "Stop" })
        EXPECT_EQ (callPlayer (method).exitCode, 0) << method;
    ASSERT_TRUE (waitForCommands (3));
    // Next and Stop are answered but make no command. The extra 20 ms let a wrong fourth one
    // arrive before the comparison.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (received, (std::vector<Command> { Command::TogglePlayPause, Command::Play, Command::Pause }));
}

TEST_F (MediaKeysOnBus, AfterAWakeOnlyPausing)
{
    ASSERT_EQ (dbusSend ({ "--type=signal", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver.ActiveChanged",
                             "boolean:false" })
                   .exitCode,
        0);
    // A method answered after the signal: by then the bus thread has taken the wake's time.
    ASSERT_EQ (callPlayer ("Next").exitCode, 0);
    // At 3000 after the wake Play is dropped and PlayPause turns into Pause; at 9000 both count as
    // usual. The clock moves on after the first command has arrived, so that one is judged by the
    // earlier time.
    now = now.load() + 3000.0;
    callPlayer ("Play");
    callPlayer ("PlayPause");
    ASSERT_TRUE (waitForCommands (1));
    now = now.load() + 6000.0;
    callPlayer ("Play");
    callPlayer ("PlayPause");
    ASSERT_TRUE (waitForCommands (3));
    EXPECT_EQ (received, (std::vector<Command> { Command::Pause, Command::Play, Command::TogglePlayPause }));
}

TEST_F (MediaKeysOnBus, StatusAndMetadataReadBack)
{
    EXPECT_TRUE (readProperty ("PlaybackStatus").contains ("\"Paused\""));
    MediaKeys::setNowPlaying (true, "Autumn \"Leaves\"", "Chet");
    EXPECT_TRUE (readProperty ("PlaybackStatus").contains ("\"Playing\""));
    const auto metadata = readProperty ("Metadata");
    EXPECT_TRUE (metadata.contains ("xesam:title")) << metadata;
    EXPECT_TRUE (metadata.contains ("Autumn \\\"Leaves\\\"") || metadata.contains ("Autumn \"Leaves\"")) << metadata;
    EXPECT_TRUE (metadata.contains ("Chet")) << metadata;

    MediaKeys::setNowPlaying (false, "", "");
    EXPECT_FALSE (readProperty ("Metadata").contains ("xesam")) << readProperty ("Metadata");
}

/** Records PropertiesChanged of the player as "name=value" texts, on a connection of its own. */
struct SignalRecorder
{
    SignalRecorder()
    {
        connection = links::connectPrivately (*glib::library(), G_BUS_TYPE_SESSION); // GIO is linked here
        subscription = g_dbus_connection_signal_subscribe (connection, nullptr, "org.freedesktop.DBus.Properties",
            "PropertiesChanged", "/org/mpris/MediaPlayer2", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this, nullptr);
        // A round trip after the match rule was sent: the bus has it before anything is emitted.
        g_variant_unref (g_dbus_connection_call_sync (connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "GetId", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    }

    // Unsubscribing comes first, as the callback holds a plain pointer to this object. Iterating
    // until nothing is dispatched clears what the context still had queued.
    ~SignalRecorder()
    {
        g_dbus_connection_signal_unsubscribe (connection, subscription);
        g_dbus_connection_close_sync (connection, nullptr, nullptr);
        g_object_unref (connection);
        while (g_main_context_iteration (nullptr, false))
        {
        }
    }

    static void onSignal (
        GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer self)
    {
        // The signal carries an interface name, the changed properties and the invalidated names;
        // child 1 is the dictionary of changes, returned as a new reference that has to be
        // released.
        GVariant* changed = g_variant_get_child_value (parameters, 1);
        GVariantIter iter;
        g_variant_iter_init (&iter, changed);
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        juce::StringArray entry;
        // The & borrows the key from the dictionary, so it is not freed, while each value comes as
        // a new reference.
        while (g_variant_iter_next (&iter, "{&sv}", &key, &value))
        {
            gchar* text = g_variant_print (value, false);
            entry.add (juce::String (key) + "=" + juce::String::fromUTF8 (text));
            g_free (text);
            g_variant_unref (value);
        }
        g_variant_unref (changed);
        // One text per signal, so properties that change together stay in one entry.
        static_cast<SignalRecorder*> (self)->signals.add (entry.joinIntoString (" "));
    }

    bool waitFor (int count)
    {
        // Sleeps 5 ms just when nothing was dispatched, so a silent bus is given up after about 10
        // seconds.
        for (int i = 0; i < 2000 && signals.size() < count; ++i)
            if (! g_main_context_iteration (nullptr, false))
                juce::Thread::sleep (5);
        return signals.size() >= count;
    }

    GDBusConnection* connection = nullptr;
    guint subscription = 0;
    juce::StringArray signals;
};

TEST_F (MediaKeysOnBus, SignalsOnlyWhatChanged)
{
    // Subscribed before the first change. Signals keep their order, so an extra one from the
    // repeated second or fourth call would shift the sequence and fail the comparison.
    SignalRecorder recorder;
    MediaKeys::setNowPlaying (true, "Song", "Soloist");
    MediaKeys::setNowPlaying (true, "Song", "Soloist");
    MediaKeys::setNowPlaying (false, "Song", "Soloist");
    MediaKeys::setNowPlaying (false, "Song", "Soloist");
    MediaKeys::setNowPlaying (false, "", "");
    ASSERT_TRUE (recorder.waitFor (3));
    EXPECT_EQ (recorder.signals.joinIntoString ("\n"),
        juce::StringArray (
            { "PlaybackStatus='Playing' Metadata={'xesam:title': <'Song'>, 'xesam:artist': <['Soloist']>}",
                "PlaybackStatus='Paused'", "Metadata={}" })
            .joinIntoString ("\n"));
}

TEST_F (MediaKeysOnBus, NothingAfterUninstall)
{
    MediaKeys::uninstall();
    EXPECT_NE (callPlayer ("PlayPause").exitCode, 0);
    MediaKeys::setNowPlaying (true, "Song", "Soloist");
    // Gives a stray command time to arrive; before the loop runs, received would be empty in any
    // case.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (received.empty());
}

} // namespace
} // namespace orvanthe
