#pragma once

#include <initializer_list>
#include <vector>

namespace orvanthe
{

/** System libraries opened when the program first needs them rather than when it starts: each
    library linked adds its own dependencies to the start, before the window can show.

    The program reaches such a library only through a table of its functions: a class derived
    from this one whose members are declared with ORVANTHE_LIBRARY_FUNCTION, each typed by the
    library's own header, so the compiler still checks every call against it. The program links
    none of these libraries and defines none of their names, so a call that bypasses the table
    does not link. Each library's accessor makes its table once, as a function's static, and
    hands it out only when every library and every function was found: code that holds a table
    can call all of it, and code that was refused one has nothing to call. Never closed.
    [[ any_thread ]] */
class SharedLibrary
{
public:
    /** Whether every library was opened, every function found and the table's own set-up done. */
    bool isComplete() const { return complete; }

protected:
    /** Opens the libraries; each soname names the major version of the headers compiled against,
        as a library of another major version has another interface. */
    explicit SharedLibrary (std::initializer_list<const char*> sonames);

    /** The function `name` from the first library that has it, as `Function`; null when none has
        it, which leaves the table incomplete. */
    template <typename Function> Function find (const char* name) { return reinterpret_cast<Function> (symbol (name)); }

    /** Cleared by a table whose own set-up failed. */
    bool complete = true;

private:
    void* symbol (const char* name);

    std::vector<void*> handles;
};

/** The table `Library` (a SharedLibrary, whose constructor opens its libraries), made on the
    first call; null when it is incomplete. A table's constructor is private to this. */
template <typename Library> const Library* openOnce()
{
    static const Library opened;
    return opened.isComplete() ? &opened : nullptr;
}

} // namespace orvanthe

/** A member of a library's table: the library function `name`, with the type its header gives it.
    Members are found in the order they are declared, after the libraries were opened. */
#define ORVANTHE_LIBRARY_FUNCTION(name) const decltype (&::name) name = find<decltype (&::name)> (#name)
