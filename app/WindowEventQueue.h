#pragma once

namespace orvanthe
{

/* JUCE reads the window system's events when its X connection has something to read. Any request
   that waits for the server's answer reads whatever arrived before that answer into Xlib's own
   queue, and when such a request runs outside JUCE's event handling (JUCE's tooltip window asks
   where the pointer is ten times a second, its repaint tick asks whether the last paint is done,
   and a window's focus check asks the server), nothing looks into that queue until more arrives
   on the connection: a key pressed just then waited for the next key and was handled with it. */

/** Hands the events waiting in Xlib's queue to JUCE's window system now. With the queue empty, or
    without a display, it does nothing: the look into the queue neither sends nor reads. Otherwise
    JUCE's own reader takes the queued events and then, as when the connection woke it, sends the
    requests Xlib still holds and takes what has arrived by then, without waiting; handling an
    event may itself ask the server and wait for the answer (a window's bounds, a property).
    Message thread. */
void dispatchQueuedWindowEvents();

} // namespace orvanthe
