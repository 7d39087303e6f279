/*
 * Drives a running program from outside through the X server and measures what it repaints and the
 * CPU it uses. `waitForWindow` has to succeed first, since `focusPlayer` and `measure` work on the
 * window it stores. Damage events for the whole screen gather on the connection until `count`
 * reads them, so `discardFor` is the way to drop those of a start or a key press before `measure`
 * counts the next stretch.
 */
#include "bench/support/ProgramScreen.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <poll.h>
#include <string>
#include <thread>

namespace orvanthe::bench
{
namespace
{
constexpr double patienceSeconds = 30.0;
constexpr ProgramScreen::Seconds frameGap { 0.004 };

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}
} // namespace

ProgramScreen::ProgramScreen()
    : display (XOpenDisplay (nullptr))
{
    int errorBase = 0, major = 0, minor = 0;
    // On a failure here `usable` stays false and no damage object exists, but an open display is
    // still closed by the destructor.
    if (display == nullptr || ! XDamageQueryExtension (display, &damageEvent, &errorBase)
        || ! XTestQueryExtension (display, &errorBase, &errorBase, &major, &minor))
        return;
    root = DefaultRootWindow (display);
    pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    // Raw rectangles report every repaint, even of an area already damaged; the other report
    // levels leave out repeats.
    damage = XDamageCreate (display, root, XDamageReportRawRectangles);
    usable = true;
}

ProgramScreen::~ProgramScreen()
{
    if (display == nullptr)
        return;
    if (usable)
        XDamageDestroy (display, damage);
    XCloseDisplay (display);
}

pid_t ProgramScreen::waitForWindow (links::Subprocess& program)
{
    // Gives up after 30 s, or sooner if the program ends. A window without a readable process id
    // also gives 0, although `window` is then set.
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

Window ProgramScreen::findMainWindow (Window parent, int depth)
{
    Window rootReturn = 0, parentReturn = 0, *children = nullptr;
    unsigned int childCount = 0;
    Window found = 0;
    if (XQueryTree (display, parent, &rootReturn, &parentReturn, &children, &childCount) == 0)
        return 0;
    // From the root with depth 2 this tries each top-level window and then its children, where a
    // window manager's frame holds the program's window, and goes no deeper.
    for (unsigned int i = 0; i < childCount && found == 0; ++i)
        found = isMainWindow (children[i]) ? children[i] : (depth > 1 ? findMainWindow (children[i], depth - 1) : 0);
    if (children != nullptr)
        XFree (children);
    return found;
}

void ProgramScreen::focusPlayer()
{
    XSetInputFocus (display, window, RevertToParent, CurrentTime);
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child);
    // XTEST takes screen coordinates, hence the translation above. A window 1000 px wide at x =
    // 100 is clicked at x = 700.
    XTestFakeMotionEvent (display, -1, x + attributes.width * 3 / 5, y + 62, 0);
    XTestFakeButtonEvent (display, 1, True, 0);
    XTestFakeButtonEvent (display, 1, False, 0);
    XFlush (display);
}

ProgramScreen::Clock::time_point ProgramScreen::pressSpace()
{
    // The key code is looked up before the clock is read, so that the lookup does not count as
    // part of the latency.
    const auto key = XKeysymToKeycode (display, XK_space);
    const auto pressed = Clock::now();
    XTestFakeKeyEvent (display, key, True, 0);
    XFlush (display);
    XTestFakeKeyEvent (display, key, False, 0);
    XFlush (display);
    return pressed;
}

Stretch ProgramScreen::measure (Seconds seconds, clockid_t programClock)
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
        // Adds up to the mean: two frames of 25% and 75% give 0.125 + 0.375 = 0.5. Without frames
        // the loop does not run, so nothing is divided by zero. Overlapping rectangles count in
        // full, so a share can exceed 1.
        result.meanFrameShare += area / windowArea / (double) frames.size();
        result.largestFrameShare = std::max (result.largestFrameShare, area / windowArea);
    }
    return result;
}

std::vector<double> ProgramScreen::count (Seconds seconds)
{
    std::vector<double> frames;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration> (seconds);
    auto lastEvent = Clock::now() - std::chrono::seconds (1);
    pollfd connection { ConnectionNumber (display), POLLIN, 0 };
    while (Clock::now() < end)
    {
        // Events Xlib has already read no longer wake `poll`, so it may wait on the socket only
        // once the queue is empty.
        if (XPending (display) == 0)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - Clock::now());
            // At least 1 ms: 0 would spin through the last fraction of a millisecond, and a
            // negative timeout would wait without end.
            poll (&connection, 1, (int) std::max<long long> (1, left.count()));
            continue;
        }
        XEvent event;
        XNextEvent (display, &event);
        if (event.type != damageEvent + XDamageNotify)
            continue;
        const auto& area = reinterpret_cast<const XDamageNotifyEvent&> (event).area;
        const auto now = Clock::now();
        // The gap is measured from the previous rectangle, not from the frame's first. Arrivals at
        // 0, 3, 6 and 11 ms make two frames: the first three, then the last.
        if (frames.empty() || now - lastEvent >= frameGap)
            frames.push_back (0.0);
        frames.back() += (double) area.width * area.height;
        lastEvent = now;
    }
    // The events are read, but the server also keeps the damaged region; this empties it.
    XDamageSubtract (display, damage, None, None);
    return frames;
}

bool ProgramScreen::isMainWindow (Window candidate)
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

pid_t ProgramScreen::ownerOf (Window candidate)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    // Xlib hands over 32-bit properties as an array of longs, also where a long has 64 bits, hence
    // the cast to `unsigned long`.
    if (XGetWindowProperty (
            display, candidate, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &remaining, &data)
            == Success
        && data != nullptr && format == 32 && items == 1)
        pid = (pid_t) * reinterpret_cast<unsigned long*> (data);
    if (data != nullptr)
        XFree (data);
    return pid;
}

} // namespace orvanthe::bench
