#pragma once

#include "model/SharedLibrary.h"

#include <curl/curl.h>

namespace orvanthe::curl
{

/** libcurl's functions as the program calls them (model/SharedLibrary.h). libcurl is opened when
    the program first speaks to a web server, not with the program: with the twenty-odd libraries
    it pulls in (TLS, Kerberos, LDAP, SSH and more) it would add milliseconds to every start.
    JUCE's own web streams, which the program does not use, open it themselves
    (JUCE_LOAD_CURL_SYMBOLS_LAZILY). The variadic curl_easy_setopt and curl_easy_getinfo are
    called as libcurl's own, with the argument type that each option's number announces.
    [[ any_thread ]] */
class Library final : public SharedLibrary
{
public:
    ORVANTHE_LIBRARY_FUNCTION (curl_easy_cleanup);
    ORVANTHE_LIBRARY_FUNCTION (curl_easy_getinfo);
    ORVANTHE_LIBRARY_FUNCTION (curl_easy_init);
    ORVANTHE_LIBRARY_FUNCTION (curl_easy_pause);
    ORVANTHE_LIBRARY_FUNCTION (curl_easy_setopt);
    ORVANTHE_LIBRARY_FUNCTION (curl_free);
    ORVANTHE_LIBRARY_FUNCTION (curl_global_init);
    ORVANTHE_LIBRARY_FUNCTION (curl_multi_add_handle);
    ORVANTHE_LIBRARY_FUNCTION (curl_multi_cleanup);
    ORVANTHE_LIBRARY_FUNCTION (curl_multi_info_read);
    ORVANTHE_LIBRARY_FUNCTION (curl_multi_init);
    ORVANTHE_LIBRARY_FUNCTION (curl_multi_perform);
    ORVANTHE_LIBRARY_FUNCTION (curl_multi_poll);
    ORVANTHE_LIBRARY_FUNCTION (curl_multi_remove_handle);
    ORVANTHE_LIBRARY_FUNCTION (curl_slist_append);
    ORVANTHE_LIBRARY_FUNCTION (curl_slist_free_all);
    ORVANTHE_LIBRARY_FUNCTION (curl_url);
    ORVANTHE_LIBRARY_FUNCTION (curl_url_cleanup);
    ORVANTHE_LIBRARY_FUNCTION (curl_url_get);
    ORVANTHE_LIBRARY_FUNCTION (curl_url_set);

private:
    Library();
    friend const Library* openOnce<Library>();
};

/** libcurl, opened and set up (curl_global_init) on the first call; null when it is missing or
    cannot be set up, and every transfer then fails as one that found no server. */
inline const Library* library()
{
    return openOnce<Library>();
}

} // namespace orvanthe::curl
