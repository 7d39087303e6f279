#include "tests/app/XServerTest.h"

#include <X11/Xlib.h>

namespace orvanthe::test
{

void XServerTest::SetUp()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (./test runs every test under xvfb-run)";
    XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
}

} // namespace orvanthe::test
