#pragma once

namespace orvanthe::curl
{

/** libcurl is opened when the program first speaks to a web server, not with the program: with
    the twenty-odd libraries it pulls in (TLS, Kerberos, LDAP, SSH and more) it would add
    milliseconds to every start. Every libcurl function the program calls is a forwarder of ours
    (links/CurlLibrary.cpp, model/SharedLibrary.h). JUCE's own web streams, which the program does
    not use, open it themselves (JUCE_LOAD_CURL_SYMBOLS_LAZILY).

    Opens it once; whether it could be opened. Callers of libcurl ask first: without it every
    transfer fails as one that found no server. [[ any_thread ]] */
bool loadLibrary();

} // namespace orvanthe::curl
