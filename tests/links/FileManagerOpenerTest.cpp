/*
 * Checks how a file is shown to the user in three settings: with a file manager on the session
 * bus, with a bus but no file manager, and with no bus at all. A fake bus service records the URIs
 * it is asked to select, and a fake xdg-open records the folder it is asked to open, so each test
 * can tell which route was taken. The kind of bus is fixed before the process starts, so each test
 * first checks that it runs under the right one.
 */
#include "links/FileManagerOpener.h"
#include "links/PrivateBus.h"
#include "tests/support/FakeXdgOpen.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TestFiles.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace orvanthe
{
namespace
{

using links::FileManagerResult;
using test::FakeXdgOpen;

/** CTest runs these under dbus-run-session ("private") and with an unreachable session bus
    ("none"); anywhere else they would reach the user's own desktop, so they skip. */
bool busIs (const char* kind)
{
    return juce::SystemStats::getEnvironmentVariable ("ORVANTHE_TEST_BUS", {}) == kind;
}

/** The file a file:// URI names, decoded the way a file manager decodes it. */
juce::String pathOf (const juce::String& uri)
{
    // g_file_get_path returns a new string, or null when the URI has no local path. The text is
    // copied into the result before both GLib objects are released.
    GFile* file = g_file_new_for_uri (uri.toRawUTF8());
    gchar* path = g_file_get_path (file);
    const auto result = path != nullptr ? juce::String::fromUTF8 (path) : juce::String();
    g_free (path);
    g_object_unref (file);
    return result;
}

/** org.freedesktop.FileManager1 on the session bus, answering on a thread of its own and
    writing down the URIs of every ShowItems. */
class FakeFileManager
{
public:
    // Without a connection the constructor stops early: no thread starts, the registration stays 0
    // and ready() is false. The destructor copes with that half-built state by testing each part.
    FakeFileManager()
    {
        connection = links::connectPrivately (*glib::library(), G_BUS_TYPE_SESSION); // GIO is linked here
        if (connection == nullptr)
            return;

        // GDBus checks incoming arguments against this description before it calls the handler, so
        // onCall can unpack them without testing their type.
        info = g_dbus_node_info_new_for_xml ("<node><interface name='org.freedesktop.FileManager1'>"
                                             "<method name='ShowItems'><arg type='as' direction='in'/>"
                                             "<arg type='s' direction='in'/></method></interface></node>",
            nullptr);
        static const GDBusInterfaceVTable vtable { onCall, nullptr, nullptr, {} };
        // Calls are dispatched in the context that is the thread default at registration.
        g_main_context_push_thread_default (context);
        // The object is registered before the name is requested, so a caller that finds the name
        // also finds the object behind it. The this pointer comes back as self in onCall, so the
        // fake must outlive the registration.
        registration = g_dbus_connection_register_object (
            connection, "/org/freedesktop/FileManager1", info->interfaces[0], &vtable, this, nullptr, nullptr);
        g_main_context_pop_thread_default (context);

        // These values belong to the D-Bus RequestName call: flag 4 asks to be refused rather than
        // queued behind another owner, and reply 1 means the name is now ours. If the call fails,
        // result stays 0 and owned is false.
        constexpr guint32 doNotQueue = 4, primaryOwner = 1;
        auto* reply = g_dbus_connection_call_sync (connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "RequestName", g_variant_new ("(su)", "org.freedesktop.FileManager1", doNotQueue),
            G_VARIANT_TYPE ("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        guint32 result = 0;
        if (reply != nullptr)
        {
            g_variant_get (reply, "(u)", &result);
            g_variant_unref (reply);
        }
        owned = result == primaryOwner;
        // The loop needs its own thread because the test thread is blocked inside the call that
        // this fake has to answer.
        loopThread = std::thread ([this] { g_main_loop_run (loop); });
    }

    ~FakeFileManager()
    {
        if (loopThread.joinable())
        {
            // Running a loop marks it as running, which would undo a quit that came earlier, and
            // the join would then wait forever. Hence the wait until it has started.
            while (! g_main_loop_is_running (loop))
                std::this_thread::yield();
            g_main_loop_quit (loop);
            loopThread.join();
        }
        if (connection != nullptr)
        {
            // Only after the join is it certain that no onCall is still using this object. Closing
            // the connection then makes the bus drop the name, so a later test starts without a
            // file manager.
            g_dbus_connection_unregister_object (connection, registration);
            g_dbus_connection_close_sync (connection, nullptr, nullptr);
            g_object_unref (connection);
        }
        if (info != nullptr)
            g_dbus_node_info_unref (info);
        g_main_loop_unref (loop);
        g_main_context_unref (context);
    }

    bool ready() const { return owned && registration != 0; }

    // Returns a copy taken under the lock, because onCall appends from the loop thread.
    std::vector<juce::StringArray> calls()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return received;
    }

private:
    static void onCall (GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
        GDBusMethodInvocation* invocation, gpointer self)
    {
        const gchar** uris = nullptr;
        const gchar* startupId = nullptr;
        // The format allocates only the array; the strings still belong to parameters. That is why
        // the array alone is freed, after each string has been copied.
        g_variant_get (parameters, "(^a&s&s)", &uris, &startupId);
        juce::StringArray list;
        for (auto** uri = uris; uri != nullptr && *uri != nullptr; ++uri)
            list.add (juce::String::fromUTF8 (*uri));
        g_free (uris);
        {
            auto& fake = *static_cast<FakeFileManager*> (self);
            const std::lock_guard<std::mutex> guard (fake.lock);
            // Recorded before the reply goes out, so once the caller has its answer the call is
            // already in the list and a test need not wait for it.
            fake.received.push_back (list);
        }
        g_dbus_method_invocation_return_value (invocation, nullptr);
    }

    // Must stay above the loop, whose initialiser uses it.
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new (context, false);
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* info = nullptr;
    guint registration = 0;
    bool owned = false;
    std::thread loopThread;
    std::mutex lock;
    std::vector<juce::StringArray> received;
};

/** A media file whose name a URI must escape. */
juce::File mediaFile (const test::TempFolder& temp)
{
    const auto media = temp / "Media";
    media.createDirectory();
    // In a URI the space is written %20, the hash %23 and each accented letter %C3%A9. An
    // unescaped hash would start a fragment and cut the name off after the second space-separated
    // part's accents.
    const auto file = media.getChildFile (juce::String::fromUTF8 ("Take 1 \xc3\xa9t\xc3\xa9 #2.wav"));
    file.replaceWithText ("RIFF");
    return file;
}

TEST (FileManagerOnBus, WithoutAFileManagerItsFolderOpens)
{
    if (! busIs ("private"))
        GTEST_SKIP() << "runs as links.FileManagerOnSessionBus";
    test::TempFolder temp;
    const FakeXdgOpen xdgOpen (temp);
    const auto file = mediaFile (temp);

    EXPECT_EQ (links::showInFileManagerNow (file, 10000), FileManagerResult::FolderOpened);
    const auto arguments = xdgOpen.calledWith();
    ASSERT_EQ (arguments.size(), 1) << arguments.joinIntoString ("|");
    // Paths are compared after decoding, so the test does not depend on which characters the URI
    // escapes. The fallback gets the parent folder, not the file.
    EXPECT_EQ (pathOf (arguments[0]), file.getParentDirectory().getFullPathName()) << arguments[0];
}

TEST (FileManagerOnBus, TheFileManagerSelectsTheFile)
{
    if (! busIs ("private"))
        GTEST_SKIP() << "runs as links.FileManagerOnSessionBus";
    test::TempFolder temp;
    const FakeXdgOpen xdgOpen (temp);
    const auto file = mediaFile (temp);
    FakeFileManager fileManager;
    // If the fake failed to take the name, the folder would open instead and the failure below
    // would mislead, so the setup is checked first.
    ASSERT_TRUE (fileManager.ready());

    EXPECT_EQ (links::showInFileManagerNow (file, 10000), FileManagerResult::Selected);
    const auto calls = fileManager.calls();
    ASSERT_EQ (calls.size(), 1u);
    ASSERT_EQ (calls[0].size(), 1);
    EXPECT_TRUE (calls[0][0].startsWith ("file:///")) << calls[0][0];
    EXPECT_EQ (pathOf (calls[0][0]), file.getFullPathName()) << calls[0][0];
    EXPECT_FALSE (xdgOpen.arguments.existsAsFile()) << "the folder was opened as well";
}

TEST (FileManagerWithoutBus, TheFolderOpens)
{
    if (! busIs ("none"))
        GTEST_SKIP() << "runs as links.FileManagerWithoutBus";
    test::TempFolder temp;
    const FakeXdgOpen xdgOpen (temp);
    const auto file = mediaFile (temp);

    EXPECT_EQ (links::showInFileManagerNow (file, 10000), FileManagerResult::FolderOpened);
    const auto arguments = xdgOpen.calledWith();
    ASSERT_EQ (arguments.size(), 1);
    EXPECT_EQ (pathOf (arguments[0]), file.getParentDirectory().getFullPathName());

    // Without xdg-open either, it says so.
    const test::ScopedEnvironmentVariable noPath ("PATH", (temp / "nowhere").getFullPathName());
    // The whole PATH is replaced until the test ends, so neither the fake xdg-open nor an
    // installed one can be found.
    EXPECT_EQ (links::showInFileManagerNow (file, 10000), FileManagerResult::Failed);
}

} // namespace
} // namespace orvanthe
