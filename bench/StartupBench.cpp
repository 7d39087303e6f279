// The real program, started under the X server named by DISPLAY, one run at a time:
//   Startup       from the spawn to the first painted main window, with an empty library and
//                 with one of 1,000 tracks (media files absent: the rows show all the same)
//   StartupQuit   from SIGTERM (the normal quit path, which saves the library) to the exit
// Each run has its own library root, data, config and home folders and no session bus.
// These are latencies a user waits through, so they count the wall clock; the program's own CPU
// time up to its first paint is a counter.
//   StartupAgainstSonicVisualiser   Startup's paint beside Sonic Visualiser's (when installed)
//                 started the same way, to its first painted window (its splash), interleaved
// Run as
//   tests/support/private-x-server.sh 1600x1000x24 orvanthe_bench --benchmark_filter=Startup
// ORVANTHE_PROGRAM in the environment names another build of the program to start instead.
//
// "Painted" is read from the screen: the bench polls for a viewable top-level window named
// "Orvanthe" whose _NET_WM_PID is the child's, then for its pixels. The program's windows have
// no background of their own, so until the program paints, a mapped window shows the empty
// screen it covers; painted means that nearly every sampled pixel differs from a snapshot of the
// screen taken before the spawn.

#include "Interleaved.h"

#include "model/LibraryStore.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace orvanthe
{
namespace
{

using bench::Clock;
using bench::secondsSince;

constexpr double patienceSeconds = 30.0;
constexpr auto pollInterval = std::chrono::milliseconds (1);
// Work the program starts right after its first paint is left to finish before a quit.
constexpr auto settleTime = std::chrono::milliseconds (1000);
constexpr int sampledRows = 8;
constexpr double paintedShare = 0.9;

/** A library of `count` tracks with a few notes and markers each, written by the store. */
void writeLibrary (const juce::File& root, int count)
{
    LibraryStore::Options options;
    options.root = root;
    LibraryStore store (options);
    juce::Random random (23);
    const juce::StringArray soloists { "Dexter Gordon", "Sonny Stitt", "Lee Konitz", "Joe Pass", "Red Garland" };
    const juce::StringArray instruments { "Tenor Sax", "Alto Sax", "Guitar", "Piano" };
    auto& doc = store.document();
    for (int i = 0; i < count; ++i)
    {
        Track t ("take " + juce::String (i) + ".mp3", "Title " + juce::String (i), soloists[i % soloists.size()],
                 instruments[i % instruments.size()], 1950 + i % 40, 120.0 + random.nextDouble() * 300.0);
        for (int n = 0; n < 5; ++n)
        {
            Note note;
            note.name = "Lick " + juce::String (n);
            note.a = random.nextDouble() * 100.0;
            note.b = note.a + 3.0;
            t.licks.push_back (note);
        }
        for (int m = 0; m < 3; ++m)
            t.markers.push_back ({ juce::Uuid(), m + 1, random.nextDouble() * 100.0 });
        doc.tracks.push_back (std::move (t));
    }
    store.saveNow();
}

/** A temporary folder for one run: library root, data, config and home; removed at the end. */
struct RunFolder
{
    explicit RunFolder (int tracks)
    {
        for (auto* name : { "library", "data", "config", "home" })
            folder.getChildFile (name).createDirectory();
        if (tracks > 0)
            writeLibrary (library(), tracks);
    }
    ~RunFolder() { folder.deleteRecursively(); }
    RunFolder (const RunFolder&) = delete;
    RunFolder& operator= (const RunFolder&) = delete;

    juce::File library() const { return folder.getChildFile ("library"); }
    juce::File log() const { return folder.getChildFile ("output.log"); }

    /** This process's environment with the run's folders and no session bus. */
    std::vector<std::string> environment() const
    {
        const std::vector<std::pair<std::string, juce::File>> folders {
            { "ORVANTHE_LIBRARY_ROOT", library() },
            { "XDG_DATA_HOME", folder.getChildFile ("data") },
            { "XDG_CONFIG_HOME", folder.getChildFile ("config") },
            { "HOME", folder.getChildFile ("home") }
        };
        std::vector<std::string> result;
        for (auto** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text (*entry);
            const auto key = text.substr (0, text.find ('='));
            const bool replaced = key == "DBUS_SESSION_BUS_ADDRESS"
                                  || std::any_of (folders.begin(), folders.end(),
                                                  [&] (const auto& f) { return f.first == key; });
            if (! replaced)
                result.push_back (text);
        }
        for (const auto& [key, value] : folders)
            result.push_back (key + "=" + value.getFullPathName().toStdString());
        result.push_back ("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/x");
        return result;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("orvanthe-bench-" + juce::Uuid().toString());
};

/** The program as a child process; killed and reaped on every path that does not wait for it. */
class Child
{
public:
    /** Spawns `program` with that environment, its output into `log`; false if it could not. */
    bool spawn (std::string program, const juce::File& log, const std::vector<std::string>& environment)
    {
        std::vector<char*> env;
        for (const auto& entry : environment)
            env.push_back (const_cast<char*> (entry.c_str()));
        env.push_back (nullptr);
        char* argv[] = { program.data(), nullptr };

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        const auto logPath = log.getFullPathName().toStdString();
        posix_spawn_file_actions_addopen (&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        const auto result = posix_spawn (&pid, program.c_str(), &actions, nullptr, argv, env.data());
        posix_spawn_file_actions_destroy (&actions);
        if (result != 0)
            pid = -1;
        return pid > 0;
    }

    ~Child()
    {
        if (pid > 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    pid_t id() const { return pid; }

    /** Reaps the child if it has ended. */
    bool hasExited()
    {
        if (pid > 0 && waitpid (pid, nullptr, WNOHANG) == pid)
            pid = -1;
        return pid <= 0;
    }

    /** Sends SIGTERM and waits for the exit; the wait status, or -1 when it did not end in time. */
    int terminate (double& seconds)
    {
        const auto start = Clock::now();
        kill (pid, SIGTERM);
        int status = 0;
        while (waitpid (pid, &status, WNOHANG) == 0)
        {
            if (secondsSince (start) > patienceSeconds)
                return -1;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        seconds = secondsSince (start);
        pid = -1;
        return status;
    }

    /** User and system CPU time of every thread so far, at the kernel's tick resolution. */
    double cpuSeconds() const
    {
        const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        // The fields after the parenthesised command name: state is field 3, utime 14, stime 15.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        if (fields.size() < 14)
            return 0.0;
        return (double) (fields[12].getLargeIntValue() + fields[13].getLargeIntValue()) / (double) sysconf (_SC_CLK_TCK);
    }

private:
    pid_t pid = -1;
};

/** The X server connection, with an error handler that notes errors instead of ending the process
    (the window may go away between two requests). */
class ScreenProbe
{
public:
    ScreenProbe() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        previousHandler = XSetErrorHandler (&noteError);
        root = DefaultRootWindow (display);
        pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    }

    ~ScreenProbe()
    {
        if (display == nullptr)
            return;
        XSetErrorHandler (previousHandler);
        XCloseDisplay (display);
    }

    ScreenProbe (const ScreenProbe&) = delete;
    ScreenProbe& operator= (const ScreenProbe&) = delete;

    bool isOpen() const { return display != nullptr; }

    /** The whole screen as it is now. */
    void takeSnapshot()
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, root, &attributes);
        snapshot.reset (XGetImage (display, root, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                                   AllPlanes, ZPixmap));
    }

    /** The viewable top-level window named `name` (any name when empty) that belongs to `pid`,
        or 0. */
    Window findWindow (pid_t pid, const std::string& name) { return search (root, pid, name); }

    /** Whether nearly every pixel on a few rows across the window's visible part differs from
        the snapshot, i.e. the program has drawn its surface over the empty screen. */
    bool isPainted (Window window)
    {
        errorSeen = false;
        XWindowAttributes attributes {};
        Window child = 0;
        int x = 0, y = 0;
        if (snapshot == nullptr || ! XGetWindowAttributes (display, window, &attributes)
            || attributes.map_state != IsViewable
            || ! XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child))
            return false;

        // XGetImage needs the rectangle on screen: only the window's visible part is read.
        const int left = std::max (x, 0), right = std::min (x + attributes.width, snapshot->width);
        const int top = std::max (y, 0), bottom = std::min (y + attributes.height, snapshot->height);
        if (right <= left || bottom <= top)
            return false;

        long differing = 0, sampled = 0;
        for (int row = 0; row < sampledRows; ++row)
        {
            const int screenY = top + (2 * row + 1) * (bottom - top) / (2 * sampledRows);
            std::unique_ptr<XImage, ImageDeleter> line (
                XGetImage (display, window, left - x, screenY - y, (unsigned) (right - left), 1, AllPlanes, ZPixmap));
            if (line == nullptr || errorSeen)
                return false;
            // Colour bits only: a window of another depth may carry alpha bits the screen has not.
            const auto masks = line->red_mask | line->green_mask | line->blue_mask;
            const auto colour = masks != 0 ? masks : ~0UL;
            for (int i = 0; i < right - left; ++i)
                differing += ((XGetPixel (line.get(), i, 0) ^ XGetPixel (snapshot.get(), left + i, screenY)) & colour) != 0;
            sampled += right - left;
        }
        return differing >= paintedShare * (double) sampled;
    }

private:
    struct ImageDeleter
    {
        void operator() (XImage* image) const { XDestroyImage (image); }
    };

    static int noteError (Display*, XErrorEvent*)
    {
        errorSeen = true;
        return 0;
    }

    bool belongsTo (Window window, pid_t pid)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        const auto status = XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                                &count, &remaining, &data);
        const bool matches = status == Success && data != nullptr && format == 32 && count == 1
                             && *reinterpret_cast<unsigned long*> (data) == (unsigned long) pid;
        if (data != nullptr)
            XFree (data);
        return matches;
    }

    /** JUCE writes WM_NAME as UTF8_STRING, which XFetchName does not read. */
    bool isNamed (Window window, const std::string& wanted)
    {
        if (wanted.empty())
            return true;
        XTextProperty name {};
        const bool named = XGetWMName (display, window, &name) != 0 && name.value != nullptr
            && std::string (reinterpret_cast<const char*> (name.value), name.nitems) == wanted;
        if (name.value != nullptr)
            XFree (name.value);
        return named;
    }

    /** Depth first, so a window a window manager has put into a frame is found too. */
    Window search (Window parent, pid_t pid, const std::string& name)
    {
        errorSeen = false;
        Window rootReturn = 0, parentReturn = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (! XQueryTree (display, parent, &rootReturn, &parentReturn, &children, &count))
            return 0;
        std::vector<Window> list (children, children + count);
        if (children != nullptr)
            XFree (children);

        for (const auto window : list)
        {
            XWindowAttributes attributes {};
            if (! XGetWindowAttributes (display, window, &attributes) || errorSeen
                || attributes.map_state != IsViewable)
                continue;
            if (belongsTo (window, pid) && isNamed (window, name) && ! errorSeen)
                return window;
            if (const auto found = search (window, pid, name))
                return found;
        }
        return 0;
    }

    static inline bool errorSeen = false;
    Display* display = nullptr;
    int (*previousHandler) (Display*, XErrorEvent*) = nullptr;
    Window root = 0;
    Atom pidAtom = None;
    std::unique_ptr<XImage, ImageDeleter> snapshot;
};

/** One start of the program: the times to its first window, to the mapping of the window that
    was painted, to the paint, and its quit. */
struct Run
{
    double firstWindowSeconds = 0.0; // JUCE maps a small window while the main window is set up
    double mappedSeconds = 0.0;
    double paintedSeconds = 0.0;
    double cpuToPaintSeconds = 0.0;
    double quitSeconds = 0.0;
    juce::String problem; // empty when the run went through
};

juce::String tailOf (const juce::File& log)
{
    return log.loadFileAsString().trimEnd().getLastCharacters (400);
}

/** Spawns `program` in the run's folders and waits for its window named `windowName` (any, when
    empty) to be painted. */
Run startToPaint (ScreenProbe& screen, const RunFolder& folder, Child& child, const std::string& program,
    const std::string& windowName)
{
    Run run;
    screen.takeSnapshot();

    const auto start = Clock::now();
    if (! child.spawn (program, folder.log(), folder.environment()))
    {
        run.problem = "cannot start " + program;
        return run;
    }

    std::map<Window, double> firstSeen;
    while (true)
    {
        // Looked up on every poll: a program may replace its first window while setting it up.
        const auto window = screen.findWindow (child.id(), windowName);
        if (window != 0 && firstSeen.count (window) == 0)
            firstSeen[window] = secondsSince (start);
        if (window != 0 && screen.isPainted (window))
        {
            run.paintedSeconds = secondsSince (start);
            run.mappedSeconds = firstSeen[window];
            break;
        }
        if (secondsSince (start) > patienceSeconds || child.hasExited())
        {
            run.problem = "no painted window: " + tailOf (folder.log());
            return run;
        }
        std::this_thread::sleep_for (pollInterval);
    }
    run.cpuToPaintSeconds = child.cpuSeconds();
    run.firstWindowSeconds = std::min_element (firstSeen.begin(), firstSeen.end(),
                                               [] (const auto& a, const auto& b) { return a.second < b.second; })
                                 ->second;
    return run;
}

std::string ourProgram()
{
    const char* chosen = std::getenv ("ORVANTHE_PROGRAM");
    return chosen != nullptr ? chosen : ORVANTHE_PROGRAM;
}

Run startAndQuit (ScreenProbe& screen, int tracks)
{
    RunFolder folder (tracks);
    Child child;
    auto run = startToPaint (screen, folder, child, ourProgram(), "Orvanthe");
    if (run.problem.isNotEmpty())
        return run;

    std::this_thread::sleep_for (settleTime);
    const auto status = child.terminate (run.quitSeconds);
    if (status == -1 || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
    {
        run.problem = "no clean exit after SIGTERM: " + tailOf (folder.log());
        return run;
    }

    // The quit path saved what it had loaded and the window's placement.
    LibraryStore::Options options;
    options.root = folder.library();
    if (LibraryStore (options).document().tracks.size() != (std::size_t) tracks
        || ! folder.library().getChildFile ("window-state.txt").existsAsFile())
        run.problem = "the library or the placement was not saved at quit";
    return run;
}

enum class Measure
{
    painted,
    quit
};

/** The X server connection for the whole process (when its last client leaves, the X server resets
    and refuses connections for a moment), or null after skipping the benchmark. */
ScreenProbe* screenFor (benchmark::State& state)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("DISPLAY is not set: run under tests/support/private-x-server.sh");
        return nullptr;
    }
    static ScreenProbe screen;
    if (! screen.isOpen())
    {
        state.SkipWithError ("cannot open the X display");
        return nullptr;
    }
    return &screen;
}

void measure (benchmark::State& state, Measure which)
{
    auto* probe = screenFor (state);
    if (probe == nullptr)
        return;
    auto& screen = *probe;
    const auto tracks = (int) state.range (0);
    std::vector<double> firstWindow, mapped, painted, cpu, quit;
    for (auto _ : state)
    {
        const auto run = startAndQuit (screen, tracks);
        if (run.problem.isNotEmpty())
        {
            state.SkipWithError (run.problem.toRawUTF8());
            return;
        }
        firstWindow.push_back (run.firstWindowSeconds);
        mapped.push_back (run.mappedSeconds);
        painted.push_back (run.paintedSeconds);
        cpu.push_back (run.cpuToPaintSeconds);
        quit.push_back (run.quitSeconds);
        state.SetIterationTime (which == Measure::painted ? run.paintedSeconds : run.quitSeconds);
    }
    if (which == Measure::painted)
    {
        state.counters["first_window_ms"] = 1000.0 * bench::median (firstWindow);
        state.counters["mapped_ms"] = 1000.0 * bench::median (mapped);
        state.counters["painted_ms"] = 1000.0 * bench::median (painted);
        state.counters["cpu_to_paint_ms"] = 1000.0 * bench::median (cpu);
    }
    else
    {
        state.counters["quit_ms"] = 1000.0 * bench::median (quit);
    }
}

void Startup (benchmark::State& state)
{
    measure (state, Measure::painted);
}

void StartupQuit (benchmark::State& state)
{
    measure (state, Measure::quit);
}

constexpr auto sonicVisualiser = "/usr/bin/sonic-visualiser";

/** Our start to the painted main window, and Sonic Visualiser's to its first painted window (the
    splash it shows while it sets up), each in folders of its own run and alternating which goes
    first (Interleaved.h). Counters besides the ratio of the painted times: the ratio of the CPU
    time each spent to its paint. */
void StartupAgainstSonicVisualiser (benchmark::State& state)
{
    if (! juce::File (sonicVisualiser).existsAsFile())
    {
        state.SkipWithError ("Sonic Visualiser is not installed");
        return;
    }
    auto* screen = screenFor (state);
    if (screen == nullptr)
        return;
    const auto tracks = (int) state.range (0);
    std::vector<double> oursCpu, theirsCpu;
    juce::String problem;
    const auto side
        = [&] (const std::string& program, const std::string& windowName, int trackCount, std::vector<double>& cpu)
    {
        RunFolder folder (trackCount);
        Child child;
        const auto run = startToPaint (*screen, folder, child, program, windowName);
        if (run.problem.isNotEmpty())
            problem = run.problem;
        cpu.push_back (run.cpuToPaintSeconds);
        return run.paintedSeconds;
    };
    bench::interleave (
        state, "orvanthe", [&] { return side (ourProgram(), "Orvanthe", tracks, oursCpu); }, "sonic_visualiser",
        [&] { return side (sonicVisualiser, "", 0, theirsCpu); });
    if (problem.isNotEmpty())
    {
        state.SkipWithError (problem.toRawUTF8());
        return;
    }
    const auto theirs = bench::median (theirsCpu);
    state.counters["cpu_ratio"] = theirs > 0.0 ? bench::median (oursCpu) / theirs : 0.0;
}

BENCHMARK (Startup)->ArgName ("tracks")->Arg (0)->Arg (1000)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (8);
BENCHMARK (StartupQuit)->ArgName ("tracks")->Arg (0)->Arg (1000)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (8);
BENCHMARK (StartupAgainstSonicVisualiser)
    ->ArgName ("tracks")
    ->Arg (0)
    ->Arg (1000)
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations (8);

} // namespace
} // namespace orvanthe
