#pragma once

#include <cstddef>

namespace orvanthe::FirstFrameMemory
{
/** Makes the memory of the main window's first frame ready while the window is being built.

    JUCE paints a Linux window into a shared-memory image that it makes on the window's first
    paint, and the first write to each page of a fresh segment is dear: about 10 µs a page on a
    virtual machine, where a full-screen window has 1,600 of them, most of the first frame's
    time. prepare() makes a private segment of `bytes` and faults its pages in on a thread of
    its own. The first time anyone then asks for a private segment of more than half that size
    and no more, they are handed this one, with the permissions they asked for, as if they had
    made it themselves; it is already marked for removal, so it goes with its last detach.

    The program is linked with --wrap=shmget,--wrap=shmat so that JUCE's calls pass through
    here; every other request goes on to libc unchanged.

    Threads: prepare() and release() on the message thread. The hand-over runs on the thread
    that asks for a segment, under this file's lock, and first waits for the preparing thread,
    which touches nothing but its own segment. */
void prepare (std::size_t bytes);

/** Waits for the preparing thread and frees the segment if nobody took it. */
void release();
} // namespace orvanthe::FirstFrameMemory
