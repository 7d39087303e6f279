#include "links/CurlLibrary.h"

#include "model/SharedLibrary.h"

#include <curl/curl.h>

#include <cstdarg>

namespace orvanthe::curl
{
namespace
{

const SharedLibrary& library()
{
    static const SharedLibrary opened ("libcurl.so.4");
    return opened;
}

} // namespace

bool loadLibrary()
{
    return library().isOpen();
}

} // namespace orvanthe::curl

#define FORWARD(result, name, parameters, arguments)                                                                   \
    ORVANTHE_FORWARD (orvanthe::curl::library(), result, name, parameters, arguments)

// clang-format off
FORWARD (void, curl_easy_cleanup, (CURL* a), (a))
FORWARD (CURL*, curl_easy_init, (), ())
FORWARD (CURLcode, curl_easy_pause, (CURL* a, int b), (a, b))
FORWARD (void, curl_free, (void* a), (a))
FORWARD (CURLcode, curl_global_init, (long a), (a))
FORWARD (CURLMcode, curl_multi_add_handle, (CURLM* a, CURL* b), (a, b))
FORWARD (CURLMcode, curl_multi_cleanup, (CURLM* a), (a))
FORWARD (CURLMsg*, curl_multi_info_read, (CURLM* a, int* b), (a, b))
FORWARD (CURLM*, curl_multi_init, (), ())
FORWARD (CURLMcode, curl_multi_perform, (CURLM* a, int* b), (a, b))
FORWARD (CURLMcode, curl_multi_poll, (CURLM* a, curl_waitfd* b, unsigned int c, int d, int* e), (a, b, c, d, e))
FORWARD (CURLMcode, curl_multi_remove_handle, (CURLM* a, CURL* b), (a, b))
FORWARD (curl_slist*, curl_slist_append, (curl_slist* a, const char* b), (a, b))
FORWARD (void, curl_slist_free_all, (curl_slist* a), (a))
FORWARD (CURLU*, curl_url, (), ())
FORWARD (void, curl_url_cleanup, (CURLU* a), (a))
FORWARD (CURLUcode, curl_url_get, (CURLU* a, CURLUPart b, char** c, unsigned int d), (a, b, c, d))
FORWARD (CURLUcode, curl_url_set, (CURLU* a, CURLUPart b, const char* c, unsigned int d), (a, b, c, d))
// clang-format on

#undef FORWARD

// The variadic ones pass on their one argument as the type curl reads for the option: curl.h
// numbers each option within the range of its argument's type.
extern "C" CURLcode curl_easy_setopt (CURL* handle, CURLoption option, ...)
{
    static const auto real
        = reinterpret_cast<decltype (&curl_easy_setopt)> (orvanthe::curl::library().function ("curl_easy_setopt"));
    va_list arguments;
    va_start (arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = real (handle, option, va_arg (arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = real (handle, option, va_arg (arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = real (handle, option, va_arg (arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = real (handle, option, va_arg (arguments, curl_off_t));
    else
        result = real (handle, option, va_arg (arguments, curl_blob*));
    va_end (arguments);
    return result;
}

// Every piece of information is written through a pointer.
extern "C" CURLcode curl_easy_getinfo (CURL* handle, CURLINFO info, ...)
{
    static const auto real
        = reinterpret_cast<decltype (&curl_easy_getinfo)> (orvanthe::curl::library().function ("curl_easy_getinfo"));
    va_list arguments;
    va_start (arguments, info);
    void* const destination = va_arg (arguments, void*);
    va_end (arguments);
    return real (handle, info, destination);
}
