/*
 * Opens a table's libraries in the order given and searches them in that order; a failure clears
 * complete, which nothing here sets back, and the remaining names are still tried.
 */
#include "model/SharedLibrary.h"

#include <dlfcn.h>

namespace orvanthe
{

SharedLibrary::SharedLibrary (std::initializer_list<const char*> sonames)
{
    for (const auto* soname : sonames)
    {
        void* const handle = dlopen (soname, RTLD_LAZY | RTLD_LOCAL);
        if (handle == nullptr)
            complete = false;
        else
            handles.push_back (handle);
    }
}

void* SharedLibrary::symbol (const char* name)
{
    for (void* const handle : handles)
        if (void* const found = dlsym (handle, name))
            return found;
    complete = false;
    return nullptr;
}

} // namespace orvanthe
