#include "model/SharedLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace orvanthe
{

SharedLibrary::SharedLibrary (const char* name)
    : soname (name)
    , handle (dlopen (name, RTLD_LAZY | RTLD_LOCAL))
{
}

void* SharedLibrary::function (const char* name) const
{
    void* const symbol = handle != nullptr ? dlsym (handle, name) : nullptr;
    if (symbol == nullptr)
    {
        std::fprintf (stderr, "orvanthe: %s has no %s\n", soname, name);
        std::abort();
    }
    return symbol;
}

} // namespace orvanthe
