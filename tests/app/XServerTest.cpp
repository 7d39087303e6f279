#include "tests/app/XServerTest.h"

#include <X11/Xlib.h>

namespace orvanthe::test
{

void XServerTest::SetUp()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display; runs under xvfb-run as app.WindowsOnX11";
    XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
}

} // namespace orvanthe::test
