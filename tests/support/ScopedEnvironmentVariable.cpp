/*
 * Sets a variable for the object's lifetime, then puts back the old value, or unsets it if there
 * was none.
 */
#include "ScopedEnvironmentVariable.h"

#include <cstdlib>

namespace orvanthe::test
{

ScopedEnvironmentVariable::ScopedEnvironmentVariable (const char* variable, const juce::String& value)
    : name (variable)
{
    // Copied, because setenv may invalidate the pointer from getenv.
    if (const char* old = std::getenv (variable))
        previous = old;
    ::setenv (variable, value.toRawUTF8(), 1);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (previous)
        ::setenv (name.c_str(), previous->c_str(), 1);
    else
        ::unsetenv (name.c_str());
}

} // namespace orvanthe::test
