#pragma once

namespace orvanthe::glib
{

/** GIO, with GObject and GLib beneath it, is opened when the program first needs it (the Trash,
    the session bus), not with the program: with the libraries they pull in (libmount, libselinux,
    libffi, PCRE2 and more) they would add milliseconds to every start, before the window could
    show. Every GLib, GObject and GIO function the program calls is a forwarder of ours
    (model/GLibLibrary.cpp, model/SharedLibrary.h); the variadic ones go through their va_list
    counterparts. A program that links GIO as well (the tests' bus peers) keeps the forwarders
    to itself (CMakeLists.txt), so GLib's calls among its own libraries never reach them.

    Opens it once; whether it could be opened. Callers of GLib ask first: without it there is no
    Trash and no bus to speak to. [[ any_thread ]] */
bool loadLibrary();

} // namespace orvanthe::glib
