// GoogleTest before Xlib, whose macros (None) break it. JUCE's X11 window system (its connection
// and lock) is declared only with its X headers.
#include <gtest/gtest.h>
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "tests/app/XServerTest.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <X11/Xlib.h>

namespace orvanthe::test
{

void XServerTest::SetUp()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display: Xvfb, or DISPLAY set";
    XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
}

void XServerTest::syncWithServer()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    // Handling one answer can ask for more (the focus handed back), so a few rounds.
    for (int round = 0; round < 4; ++round)
    {
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XSync (display, False);
        }
        // The answers now wait in Xlib's queue, where the message loop does not look for them.
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}

} // namespace orvanthe::test
