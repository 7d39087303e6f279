// JUCE's X11 window system (its connection and lock) is declared only with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/WindowEventQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>
// After JUCE's headers, whose standard headers it needs.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <X11/Xlib.h>

namespace orvanthe
{

void dispatchQueuedWindowEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (XEventsQueued (display, QueuedAlready) == 0)
            return;
    }
    // The callback JUCE runs when the connection has something to read; it takes every queued
    // event, and reads nothing more when there is nothing more.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
}

} // namespace orvanthe
