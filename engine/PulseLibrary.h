#pragma once

namespace orvanthe::pulse
{

/** libpulse is opened when the program first records, not with the program: with the twenty-odd
    libraries it pulls in it would add milliseconds to every start, for a feature most sessions
    never use. Every libpulse function the program calls is a forwarder of ours
    (engine/PulseLibrary.cpp, model/SharedLibrary.h).

    Opens it once; whether it could be opened. Callers of libpulse ask first: without it there is
    no sound server to record from. [[ any_thread ]] */
bool loadLibrary();

} // namespace orvanthe::pulse
