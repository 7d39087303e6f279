#include "tests/support/PrivatePulseServer.h"

#include "tests/support/MediaFixtures.h"

namespace orvanthe::test
{

PrivatePulseServer::PrivatePulseServer (Options options)
{
    const auto runtime = folder / "run";
    const auto socket = runtime.getChildFile ("native");
    runtime.createDirectory();
    (folder / "home").createDirectory();
    server = "unix:" + socket.getFullPathName();
    cookie = (folder / "cookie").getFullPathName();
    const auto log = folder / "daemon.log";

    juce::StringArray args;
    args.addArray ({ "pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1",
                     "--disallow-exit", "--disable-shm=yes", "--log-target=file:" + log.getFullPathName() });
    if (options.withOutput)
        args.add ("--load=module-null-sink sink_name=test_output rate=" + juce::String (options.sampleRate)
                  + " channels=" + juce::String (options.channels));
    args.add ("--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket.getFullPathName());

    // Its log goes to a file, so the output pipe nobody reads stays empty.
    if (! daemon.start (args, environment()))
    {
        why = "pulseaudio could not be started";
        return;
    }
    // The socket appears once every module is loaded.
    for (int waited = 0; waited < 5000 && daemon.isRunning() && ! socket.exists(); waited += 20)
        juce::Thread::sleep (20);
    if (! socket.exists() || ! daemon.isRunning())
    {
        daemon.kill();
        why = "pulseaudio did not come up: " + log.loadFileAsString().trim();
        return;
    }
    running = true;
    serverVariable = std::make_unique<ScopedEnvironmentVariable> ("PULSE_SERVER", server);
    cookieVariable = std::make_unique<ScopedEnvironmentVariable> ("PULSE_COOKIE", cookie);
}

PrivatePulseServer::~PrivatePulseServer()
{
    serverVariable.reset();
    cookieVariable.reset();
    daemon.kill();
}

juce::StringArray PrivatePulseServer::environment() const
{
    // Nothing of the user's own session: no desktop bus, no home, no server of theirs.
    return { "PATH=/usr/local/bin:/usr/bin:/bin",
             "HOME=" + (folder / "home").getFullPathName(),
             "XDG_RUNTIME_DIR=" + (folder / "run").getFullPathName(),
             "XDG_CONFIG_HOME=" + (folder / "home").getFullPathName(),
             "PULSE_SERVER=" + server,
             "PULSE_COOKIE=" + cookie };
}

bool PrivatePulseServer::play (const juce::File& sound) const
{
    if (! running)
        return false;
    const auto result = runProcess ({ "paplay", sound.getFullPathName() }, environment());
    return result.finished && result.exitCode == 0;
}

} // namespace orvanthe::test

// ThreadSanitizer sees only the synchronisation of instrumented code and of the C library.
// libpulse creates its mutexes on one thread and hands them to its main-loop thread through
// atomics of its own, built without instrumentation, so the first lock of such a mutex looks like
// a race with its allocation. Only reports where one side is inside such a lock or unlock are
// dropped, which our code, never touching libpulse's mutexes, cannot produce. Defined here, with
// the helper that every test talking to a sound server links, so that the linker keeps it.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:pa_mutex_lock\n"
           "race:pa_mutex_unlock\n";
}
