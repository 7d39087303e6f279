#include "links/CurlLibrary.h"

namespace orvanthe::curl
{

Library::Library()
    : SharedLibrary ({ "libcurl.so.4" })
{
    // Made once, and no other thread can reach libcurl before it is made.
    complete = complete && curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

} // namespace orvanthe::curl
