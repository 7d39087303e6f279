#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <string>

namespace orvanthe::test
{

/** Sets an environment variable of this test process and restores it on destruction.
    Only for the moments when no other thread of the process reads the environment
    (before a recorder or daemon starts, after it stopped). */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* name, const juce::String& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable (const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator= (const ScopedEnvironmentVariable&) = delete;

private:
    std::string name;
    std::optional<std::string> previous;
};

} // namespace orvanthe::test
