#pragma once

#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TestFiles.h"

#include <memory>

namespace orvanthe::test
{

/** A fake xdg-open first on the PATH that writes its arguments into a file, one a line. Set
    before the test starts any bus connection: nothing else reads the environment then. */
struct FakeXdgOpen
{
    explicit FakeXdgOpen (const TempFolder& temp);

    /** What the fake was called with; waits generously for it to run. */
    juce::StringArray calledWith() const;

    juce::File bin, arguments;
    std::unique_ptr<ScopedEnvironmentVariable> path;
};

} // namespace orvanthe::test
