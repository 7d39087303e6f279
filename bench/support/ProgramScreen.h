#pragma once

#include "links/Subprocess.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <ctime>
#include <vector>

namespace orvanthe::bench
{

/** What the X server saw of the program in one stretch of time. */
struct Stretch
{
    double cpuShare = 0.0; // of one core
    double framesPerSecond = 0.0;
    double meanFrameShare = 0.0; // of the window's area
    double largestFrameShare = 0.0;
};

/** A bench's connection to the X server the real program runs on: finds the program's window,
    sends it the space key through XTEST and counts what it repaints through DAMAGE on the root
    window (rectangles arriving less than 4 ms apart count as one frame).

    Threads: belongs to the bench's thread. */
class ProgramScreen
{
public:
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;

    ProgramScreen();
    ~ProgramScreen();
    ProgramScreen (const ProgramScreen&) = delete;
    ProgramScreen& operator= (const ProgramScreen&) = delete;

    /** Whether the server has DAMAGE and XTEST. */
    bool isUsable() const { return usable; }

    /** Waits for the program's main window (a viewable top-level window named "Orvanthe", also
        inside a window manager's frame) and returns the id of the process that owns it, or 0. */
    pid_t waitForWindow (links::Subprocess& program);

    /** Gives the window the keyboard focus (without a window manager nobody else does) and clicks an
        empty spot of the player's header, 62 px down (menu bar, margins, half the header) and at
        three fifths of the width: the search field holds the keys after the start, and a click
        outside it gives them to the player, as it does for a user. */
    void focusPlayer();

    /** Presses and releases the space key; returns when the press left for the server. */
    Clock::time_point pressSpace();

    /** Drops the damage reported so far, waiting `seconds` first. */
    void discardFor (Seconds seconds) { count (seconds); }

    /** The repainted rectangles of the next `seconds`, and the program's CPU meanwhile. */
    Stretch measure (Seconds seconds, clockid_t programClock);

private:
    std::vector<double> count (Seconds seconds);
    Window findMainWindow (Window parent, int depth);
    bool isMainWindow (Window candidate);
    pid_t ownerOf (Window candidate);

    Display* display = nullptr;
    bool usable = false;
    int damageEvent = 0;
    Window root = 0;
    Window window = 0;
    Atom pidAtom = None;
    Damage damage = 0;
};

} // namespace orvanthe::bench
