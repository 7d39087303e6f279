#include "tests/support/GuiTesting.h"

#include <gtest/gtest.h>

namespace
{

// JUCE opens the X display once, on first use of the desktop, so the private server (when the
// process has no display) must be up before the first test runs.
struct DisplayEnvironment : ::testing::Environment
{
    void SetUp() override { orvanthe::test::ensureDisplay(); }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new DisplayEnvironment);

} // namespace
