#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

/** Skips the running test unless CTest started it with the library its suite is named after
    hidden (tests/support/without-library.sh, ORVANTHE_TEST_WITHOUT naming the suite): anywhere
    else the library is there and the test would show nothing. */
#define ORVANTHE_REQUIRE_HIDDEN_LIBRARY()                                                                              \
    if (juce::SystemStats::getEnvironmentVariable ("ORVANTHE_TEST_WITHOUT", {})                                        \
        == ::testing::UnitTest::GetInstance()->current_test_suite()->name())                                           \
    {                                                                                                                  \
    }                                                                                                                  \
    else                                                                                                               \
        GTEST_SKIP() << "runs as fallback." << ::testing::UnitTest::GetInstance()->current_test_suite()->name()        \
                     << ", with the library hidden"
