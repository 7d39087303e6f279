#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace orvanthe::test
{

/** Base of the tests that open real windows. They need an X server (each test program starts a
    private Xvfb) and skip without one. Xvfb has no window manager, and JUCE, outside a JUCE
    application, installs no X error handler of its own, so Xlib's default one would end the
    process on the first request that names a window-manager atom; this one ignores errors the way
    the program's own handler does. */
struct XServerTest : ::testing::Test
{
    void SetUp() override;

    /** Has the X server answer every request the program made so far and the program handle the
        answers (focus moves among them), as it has long before a user's next key. */
    static void syncWithServer();
};

} // namespace orvanthe::test
