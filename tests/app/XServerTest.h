#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace orvanthe::test
{

/** Base of the tests that open real windows. They need an X server (./test runs every test under
    one Xvfb) and skip without one. Xvfb has no window manager, and JUCE, outside a JUCE
    application, installs no X error handler of its own, so Xlib's default one would end the
    process on the first request that names a window-manager atom; this one ignores errors the way
    the program's own handler does. */
struct XServerTest : ::testing::Test
{
    void SetUp() override;
};

} // namespace orvanthe::test
