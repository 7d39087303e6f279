#pragma once

#include "model/GLibLibrary.h"

namespace orvanthe::links
{

/** A connection of its own to the session or system bus, so that no other user of the shared
    one is disturbed and its closing never ends the program; null when there is no such bus.
    The caller owns it (g_object_unref). [[ any_thread ]] */
GDBusConnection* connectPrivately (const glib::Library& gio, GBusType type);

} // namespace orvanthe::links
