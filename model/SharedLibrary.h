#pragma once

namespace orvanthe
{

/** A system library opened when the program first needs it rather than when it starts: each
    library linked adds its own dependencies to the start, before the window can show.

    The program calls such a library through forwarders of ours (ORVANTHE_FORWARD), each declared
    by the library's own header, so the compiler still checks every call and every forwarder
    against it. Made once, as a function's static, and never closed: forwarders keep the functions
    they found. [[ any_thread ]] */
class SharedLibrary
{
public:
    /** Opens the library; `soname` names the major version of the headers compiled against, as a
        library of another major version has another interface. */
    explicit SharedLibrary (const char* soname);

    bool isOpen() const { return handle != nullptr; }

    /** The library's function `name`. Ends the program when the library is not open or lacks it:
        callers ask isOpen first, and a library without a function of its headers is not the
        version they describe. */
    void* function (const char* name) const;

private:
    const char* soname;
    void* handle;
};

} // namespace orvanthe

/** Defines the library function `name` as ours, calling the one in `library` (a SharedLibrary),
    found on the first call. The definition must match the declaration in the library's header,
    or the compiler refuses it. */
#define ORVANTHE_FORWARD(library, result, name, parameters, arguments)                                                 \
    extern "C" result name parameters                                                                                  \
    {                                                                                                                  \
        static const auto real = reinterpret_cast<decltype (&name)> ((library).function (#name));                      \
        return real arguments;                                                                                         \
    }
