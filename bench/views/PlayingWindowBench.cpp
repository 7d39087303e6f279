// The real program left alone with a track, as a transcriber leaves it for hours: paused after
// the start, playing at speed 1, paused again after playing (the sound stream is open then), and
// still paused once the sound device has rested (from its rest time and a margin after the pause).
// For each stretch it reports the program's CPU (every thread, user and system, as a share of one
// core) and how much of its window it repainted. Run one at a time under an X server of its own,
// on two cores:
//   tests/support/private-x-server.sh 1400x900x24 taskset -c 4,5 orvanthe_bench_views --benchmark_filter=PlayingWindow
// (skipped when DISPLAY is unset or no private PulseAudio server can start). ORVANTHE_PROGRAM in
// the environment names another build of the program to measure, an older one for comparison.
//
// The repainted area is read from the X server with the DAMAGE extension on the root window:
// every rectangle the program puts on the screen is reported, so the figure counts what really
// reached the window, whatever the views asked for. Rectangles arriving less than 4 ms apart
// count as one frame. The sound goes to a null sink of a private PulseAudio server through
// ALSA's "default" device, as on a desktop. Play and pause are the space key, sent with XTEST.

#include "engine/AudioOutput.h"
#include "links/Subprocess.h"
#include "model/LibraryStore.h"
#include "tests/support/PrivatePulseServer.h"
#include "tests/support/TestFiles.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <poll.h>
#include <thread>

namespace orvanthe
{
namespace
{

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr double trackSeconds = 240.0;
constexpr double patienceSeconds = 30.0;
// After the first paint the peaks and the waveform's pyramid are computed; they are left to finish.
constexpr Seconds settleAfterStart { 4.0 };
// The change of state itself (the play button, the readout of a stopped track) is not counted.
constexpr Seconds settleAfterKey { 1.0 };
constexpr Seconds measured { 20.0 };
// The device rests at the first check of the program's one-second timer past the rest time.
constexpr Seconds restBegun { AudioOutput::restSeconds + 3.0 };
constexpr Seconds frameGap { 0.004 };

/** The library of the run: one four-minute track, selected, with a few notes and markers, in
    folders of its own for the library, data, configuration and home. */
struct RunFolder
{
    explicit RunFolder (bool allPanels)
    {
        for (auto* name : { "library", "data", "config", "home" })
            (folder / name).createDirectory();
        const auto media = (folder / "library").getChildFile ("Media");
        media.createDirectory();
        // A tune with a swell, so the envelope has a shape to draw.
        const auto written = test::writeWav (
            media.getChildFile ("take.wav"), 44100.0, 2, (juce::int64) (trackSeconds * 44100.0),
            [] (int channel, juce::int64 frame)
            {
                const auto t = (double) frame / 44100.0;
                return (float) ((0.2 + 0.15 * std::sin (0.7 * t))
                    * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 2.0 * channel) * t));
            },
            16);

        LibraryStore::Options options;
        options.root = folder / "library";
        LibraryStore store (options);
        Track track ("take.wav", "Take", "Soloist", "Tenor Sax", 1961, trackSeconds);
        for (int i = 0; i < 3; ++i)
        {
            track.licks.push_back (
                { juce::Uuid(), "Lick " + juce::String (i), 40.0 + 60.0 * i, 52.0 + 60.0 * i, 0, {} });
            track.markers.push_back ({ juce::Uuid(), i + 1, 30.0 + 70.0 * i });
        }
        auto& doc = store.document();
        doc.selectedTrackID = track.id;
        doc.tracks.push_back (std::move (track));
        doc.keyboardVisible = allPanels;
        doc.eqPanelVisible = allPanels;
        doc.notesPanelVisible = allPanels;
        store.saveNow();
        ready = written;
    }

    /** This process's environment (with the private sound server) and the run's folders, no
        session bus. */
    juce::StringArray environment() const
    {
        auto env = links::childEnvironment ("/usr/local/bin:/usr/bin:/bin");
        const std::pair<const char*, juce::String> replaced[] = {
            { "ORVANTHE_LIBRARY_ROOT", (folder / "library").getFullPathName() },
            { "XDG_DATA_HOME", (folder / "data").getFullPathName() },
            { "XDG_CONFIG_HOME", (folder / "config").getFullPathName() },
            { "HOME", (folder / "home").getFullPathName() },
            { "DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvanthe-bench" },
        };
        for (const auto& [name, value] : replaced)
        {
            for (int i = env.size(); --i >= 0;)
                if (env[i].upToFirstOccurrenceOf ("=", false, false) == name)
                    env.remove (i);
            env.add (juce::String (name) + "=" + value);
        }
        return env;
    }

    test::TempFolder folder;
    bool ready = false;
};

/** What the X server saw in one stretch of time. */
struct Stretch
{
    double cpuShare = 0.0; // of one core
    double framesPerSecond = 0.0;
    double meanFrameShare = 0.0; // of the window's area
    double largestFrameShare = 0.0;
};

/** The connection to the X server: finds the program's window, sends keys and counts damage. */
class Screen
{
public:
    Screen()
        : display (XOpenDisplay (nullptr))
    {
        int errorBase = 0, major = 0, minor = 0;
        if (display == nullptr || ! XDamageQueryExtension (display, &damageEvent, &errorBase)
            || ! XTestQueryExtension (display, &errorBase, &errorBase, &major, &minor))
            return;
        root = DefaultRootWindow (display);
        pidAtom = XInternAtom (display, "_NET_WM_PID", False);
        damage = XDamageCreate (display, root, XDamageReportRawRectangles);
        usable = true;
    }

    ~Screen()
    {
        if (display == nullptr)
            return;
        if (usable)
            XDamageDestroy (display, damage);
        XCloseDisplay (display);
    }

    Screen (const Screen&) = delete;
    Screen& operator= (const Screen&) = delete;

    bool isUsable() const { return usable; }

    /** Waits for the program's main window (a viewable top-level window named "Orvanthe") and
        returns the id of the process that owns it, or 0. */
    pid_t waitForWindow (links::Subprocess& program)
    {
        const auto start = Clock::now();
        while (Seconds (Clock::now() - start).count() < patienceSeconds && program.isRunning())
        {
            window = findMainWindow (root, 2);
            if (window != 0)
                return ownerOf (window);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        return 0;
    }

    /** The main window among the children of `parent`, or among theirs down to `depth` levels: a
        window manager puts each top-level window inside a frame of its own. */
    Window findMainWindow (Window parent, int depth)
    {
        Window rootReturn = 0, parentReturn = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree (display, parent, &rootReturn, &parentReturn, &children, &count) == 0)
            return 0;
        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = isMainWindow (children[i]) ? children[i] : (depth > 1 ? findMainWindow (children[i], depth - 1) : 0);
        if (children != nullptr)
            XFree (children);
        return found;
    }

    /** Gives the window the keyboard focus (without a window manager nobody else does) and clicks an
        empty spot of the player's header, 62 px down (menu bar, margins, half the header) and at
        three fifths of the width: the search field holds the keys after the start, and a click
        outside it gives them to the player, as it does for a user. */
    void focusPlayer()
    {
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, window, &attributes);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child);
        XTestFakeMotionEvent (display, -1, x + attributes.width * 3 / 5, y + 62, 0);
        XTestFakeButtonEvent (display, 1, True, 0);
        XTestFakeButtonEvent (display, 1, False, 0);
        XFlush (display);
    }

    void pressSpace()
    {
        const auto key = XKeysymToKeycode (display, XK_space);
        XTestFakeKeyEvent (display, key, True, 0);
        XTestFakeKeyEvent (display, key, False, 0);
        XFlush (display);
    }

    /** Drops the damage reported so far, waiting `seconds` first. */
    void discardFor (Seconds seconds) { count (seconds); }

    /** The repainted rectangles of the next `seconds`, and the program's CPU meanwhile. */
    Stretch measure (Seconds seconds, clockid_t programClock)
    {
        const auto cpuBefore = cpuSeconds (programClock);
        const auto frames = count (seconds);
        Stretch result;
        result.cpuShare = (cpuSeconds (programClock) - cpuBefore) / seconds.count();
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, window, &attributes);
        const auto windowArea = (double) attributes.width * attributes.height;
        result.framesPerSecond = (double) frames.size() / seconds.count();
        for (const auto area : frames)
        {
            result.meanFrameShare += area / windowArea / (double) frames.size();
            result.largestFrameShare = std::max (result.largestFrameShare, area / windowArea);
        }
        return result;
    }

private:
    static double cpuSeconds (clockid_t clock)
    {
        timespec t {};
        clock_gettime (clock, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
    }

    /** The damaged area of each frame within the next `seconds`. */
    std::vector<double> count (Seconds seconds)
    {
        std::vector<double> frames;
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration> (seconds);
        auto lastEvent = Clock::now() - std::chrono::seconds (1);
        pollfd connection { ConnectionNumber (display), POLLIN, 0 };
        while (Clock::now() < end)
        {
            if (XPending (display) == 0)
            {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - Clock::now());
                poll (&connection, 1, (int) std::max<long long> (1, left.count()));
                continue;
            }
            XEvent event;
            XNextEvent (display, &event);
            if (event.type != damageEvent + XDamageNotify)
                continue;
            const auto& area = reinterpret_cast<const XDamageNotifyEvent&> (event).area;
            const auto now = Clock::now();
            if (frames.empty() || now - lastEvent >= frameGap)
                frames.push_back (0.0);
            frames.back() += (double) area.width * area.height;
            lastEvent = now;
        }
        XDamageSubtract (display, damage, None, None);
        return frames;
    }

    bool isMainWindow (Window candidate)
    {
        XWindowAttributes attributes {};
        XTextProperty name {};
        // JUCE writes WM_NAME as UTF8_STRING, which XFetchName does not read.
        const bool named = XGetWindowAttributes (display, candidate, &attributes) && attributes.map_state == IsViewable
            && XGetWMName (display, candidate, &name) != 0 && name.value != nullptr
            && std::string (reinterpret_cast<const char*> (name.value), name.nitems) == "Orvanthe";
        if (name.value != nullptr)
            XFree (name.value);
        return named;
    }

    pid_t ownerOf (Window candidate)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        pid_t pid = 0;
        if (XGetWindowProperty (
                display, candidate, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &remaining, &data)
                == Success
            && data != nullptr && format == 32 && items == 1)
            pid = (pid_t) * reinterpret_cast<unsigned long*> (data);
        if (data != nullptr)
            XFree (data);
        return pid;
    }

    Display* display = nullptr;
    bool usable = false;
    int damageEvent = 0;
    Window root = 0;
    Window window = 0;
    Atom pidAtom = None;
    Damage damage = 0;
};

void report (benchmark::State& state, const std::string& name, const Stretch& stretch, bool repaints)
{
    state.counters[name + "_cpu_%"] = 100.0 * stretch.cpuShare;
    if (! repaints)
        return;
    state.counters[name + "_frames_per_s"] = stretch.framesPerSecond;
    state.counters[name + "_frame_%_of_window"] = 100.0 * stretch.meanFrameShare;
    state.counters[name + "_largest_frame_%"] = 100.0 * stretch.largestFrameShare;
}

void PlayingWindow (benchmark::State& state)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("DISPLAY is not set: run under tests/support/private-x-server.sh");
        return;
    }
    const test::PrivatePulseServer sound ({});
    if (! sound.isRunning())
    {
        state.SkipWithError (("no private sound server: " + sound.failure()).toRawUTF8());
        return;
    }
    for (auto _ : state)
    {
        // A connection per run: the program is the X server's only other client.
        Screen screen;
        RunFolder folder (state.range (0) != 0);
        if (! screen.isUsable() || ! folder.ready)
        {
            state.SkipWithError ("no X server with DAMAGE and XTEST, or no library");
            return;
        }
        links::Subprocess program;
        const auto path = juce::SystemStats::getEnvironmentVariable ("ORVANTHE_PROGRAM", ORVANTHE_PROGRAM);
        if (! program.start ({ path }, folder.environment()))
        {
            state.SkipWithError (("cannot start " + path).toRawUTF8());
            return;
        }
        const auto pid = screen.waitForWindow (program);
        clockid_t programClock {};
        if (pid <= 0 || clock_getcpuclockid (pid, &programClock) != 0)
        {
            state.SkipWithError ("the program showed no window");
            return;
        }

        screen.discardFor (settleAfterStart);
        report (state, "paused_at_start", screen.measure (measured, programClock), false);

        screen.focusPlayer();
        screen.discardFor (settleAfterKey);
        screen.pressSpace();
        screen.discardFor (settleAfterKey);
        const auto playing = screen.measure (measured, programClock);
        report (state, "playing", playing, true);

        screen.pressSpace();
        const auto paused = Clock::now();
        screen.discardFor (settleAfterKey);
        report (state, "paused_after_play", screen.measure (measured, programClock), true);

        screen.discardFor (restBegun - (Clock::now() - paused));
        report (state, "resting_after_play", screen.measure (measured, programClock), true);

        if (playing.framesPerSecond < 1.0)
            state.SkipWithError ("the window did not change while playing: did the space key reach it?");
    }
}

BENCHMARK (PlayingWindow)->ArgName ("allPanels")->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kSecond);

} // namespace
} // namespace orvanthe
