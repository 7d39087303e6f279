#include "links/HttpStream.h"

#include "links/CurlLibrary.h"
#include "links/Utf8Text.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

namespace orvanthe::links
{
namespace
{
constexpr size_t pauseAboveBytes = 1 << 20; // what may wait unread before the transfer pauses
constexpr int longestWaitMs = 100; // between two looks at the stop function

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

struct UrlParts
{
    juce::String scheme, host;
};

UrlParts partsOf (const juce::String& url)
{
    UrlParts parts;
    CURLU* handle = curl::loadLibrary() ? curl_url() : nullptr;
    if (handle == nullptr)
        return parts;
    if (curl_url_set (handle, CURLUPART_URL, url.toRawUTF8(), 0) == CURLUE_OK)
    {
        char* text = nullptr;
        if (curl_url_get (handle, CURLUPART_SCHEME, &text, 0) == CURLUE_OK)
            parts.scheme = juce::String (text).toLowerCase();
        curl_free (text);
        text = nullptr;
        if (curl_url_get (handle, CURLUPART_HOST, &text, 0) == CURLUE_OK)
            parts.host = juce::String (text).toLowerCase();
        curl_free (text);
    }
    curl_url_cleanup (handle);
    return parts;
}

bool isLoopbackHost (const juce::String& host)
{
    if (host == "localhost" || host == "[::1]")
        return true;
    const auto numbers = juce::StringArray::fromTokens (host, ".", {});
    return numbers.size() == 4 && numbers[0] == "127"
        && std::all_of (numbers.begin(), numbers.end(),
            [] (const juce::String& n)
            { return n.isNotEmpty() && n.containsOnly ("0123456789") && n.getIntValue() <= 255; });
}
} // namespace

struct HttpStream::Transfer
{
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* requestHeaders = nullptr;
    std::string buffer;
    size_t offset = 0;
    bool sawBody = false, paused = false;
    Ending ending = Ending::running;
    double lastByteMs = 0.0;
    juce::StringArray headerLines;

    ~Transfer()
    {
        if (multi != nullptr && easy != nullptr)
            curl_multi_remove_handle (multi, easy);
        if (easy != nullptr)
            curl_easy_cleanup (easy);
        if (multi != nullptr)
            curl_multi_cleanup (multi);
        curl_slist_free_all (requestHeaders);
    }

    size_t unread() const { return buffer.size() - offset; }
    bool done() const { return ending != Ending::running; }

    static size_t onBody (char* data, size_t size, size_t count, void* user)
    {
        auto& t = *static_cast<Transfer*> (user);
        if (t.unread() > pauseAboveBytes)
        {
            t.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        t.sawBody = true;
        t.lastByteMs = nowMs();
        t.buffer.append (data, size * count);
        return size * count;
    }

    static size_t onHeader (char* data, size_t size, size_t count, void* user)
    {
        auto& t = *static_cast<Transfer*> (user);
        t.lastByteMs = nowMs();
        const auto line = textFromUtf8 (data, size * count).trimEnd();
        if (line.startsWith ("HTTP/"))
            t.headerLines.clear(); // a new response: a redirect was followed
        else if (line.isNotEmpty())
            t.headerLines.add (line);
        return size * count;
    }
};

HttpStream::HttpStream (HttpRequest request)
    : transfer (std::make_unique<Transfer>())
    , stop (std::move (request.stop))
    , idleLimitMs (request.idleTimeoutMs)
{
    static const bool initialised = curl::loadLibrary() && curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;
    const auto parts = partsOf (request.url);
    const bool loopback = isLoopbackHost (parts.host);
    const bool allowed = parts.scheme == "https" || (parts.scheme == "http" && (loopback || ! request.secureOnly));
    if (! initialised || ! allowed)
        return;

    auto& t = *transfer;
    t.easy = curl_easy_init();
    t.multi = curl_multi_init();
    if (t.easy == nullptr || t.multi == nullptr)
        return;

    const bool httpsOnlyRedirects = request.secureOnly || parts.scheme == "https";
    curl_easy_setopt (t.easy, CURLOPT_URL, request.url.toRawUTF8());
    curl_easy_setopt (t.easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt (t.easy, CURLOPT_REDIR_PROTOCOLS_STR, httpsOnlyRedirects ? "https" : "http,https");
    curl_easy_setopt (t.easy, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt (t.easy, CURLOPT_MAXREDIRS, (long) request.maxRedirects);
    curl_easy_setopt (t.easy, CURLOPT_CONNECTTIMEOUT_MS, (long) request.connectTimeoutMs);
    curl_easy_setopt (t.easy, CURLOPT_TIMEOUT_MS, (long) request.totalTimeoutMs);
    curl_easy_setopt (t.easy, CURLOPT_NOSIGNAL, 1L);
    // A name lookup that hangs must not hold up the clean-up after a stop or a stall.
    curl_easy_setopt (t.easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt (t.easy, CURLOPT_USERAGENT, "Orvanthe");
    curl_easy_setopt (t.easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt (t.easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt (t.easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt (t.easy, CURLOPT_HEADERDATA, &t);
    if (loopback)
        curl_easy_setopt (t.easy, CURLOPT_NOPROXY, "*");

    auto headers = request.headers;
    if (request.post)
    {
        headers.add ("Expect:"); // send the body at once, without waiting for "100 Continue"
        curl_easy_setopt (t.easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) request.body.size());
        curl_easy_setopt (t.easy, CURLOPT_COPYPOSTFIELDS, request.body.data());
    }
    for (const auto& line : headers)
        t.requestHeaders = curl_slist_append (t.requestHeaders, line.toRawUTF8());
    curl_easy_setopt (t.easy, CURLOPT_HTTPHEADER, t.requestHeaders);

    if (curl_multi_add_handle (t.multi, t.easy) != CURLM_OK)
    {
        curl_multi_cleanup (t.multi);
        t.multi = nullptr;
    }
}

HttpStream::~HttpStream() = default;

bool HttpStream::pump()
{
    auto& t = *transfer;
    if (t.done())
        return false;
    if (t.multi == nullptr)
        t.ending = Ending::brokeOff;
    else if (stop && stop())
        t.ending = Ending::cancelled;
    if (t.done())
        return false;

    int running = 0;
    if (curl_multi_perform (t.multi, &running) != CURLM_OK)
    {
        t.ending = Ending::brokeOff;
        return false;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read (t.multi, &left))
        if (message->msg == CURLMSG_DONE)
            t.ending = message->data.result == CURLE_OK ? Ending::complete : Ending::brokeOff;
    if (! t.done() && nowMs() - t.lastByteMs > idleLimitMs)
        t.ending = Ending::stalled;
    if (! t.done() && t.unread() == 0)
        curl_multi_poll (t.multi, nullptr, 0, longestWaitMs, nullptr);
    return ! t.done();
}

template <typename Ready> void HttpStream::waitUntil (Ready ready)
{
    // Silence counts from here: time the reader spent elsewhere is not the site's.
    transfer->lastByteMs = nowMs();
    while (! ready() && pump())
    {
    }
}

bool HttpStream::open()
{
    auto& t = *transfer;
    waitUntil ([&t] { return t.sawBody; });

    long code = 0;
    if (t.easy != nullptr)
        curl_easy_getinfo (t.easy, CURLINFO_RESPONSE_CODE, &code);
    statusCode = (int) code;
    for (const auto& line : t.headerLines)
    {
        const auto name = line.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
        const auto previous = responseHeaders[name];
        responseHeaders.set (name, previous.isEmpty() ? value : previous + "," + value);
    }
    return statusCode > 0;
}

HttpStream::Ending HttpStream::ending() const
{
    return transfer->ending;
}

juce::int64 HttpStream::getTotalLength()
{
    curl_off_t length = -1;
    if (transfer->easy != nullptr)
        curl_easy_getinfo (transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return (juce::int64) length;
}

bool HttpStream::isExhausted()
{
    return transfer->done() && transfer->unread() == 0;
}

int HttpStream::read (void* destBuffer, int maxBytesToRead)
{
    auto& t = *transfer;
    waitUntil ([&t] { return t.unread() > 0; });

    const size_t n = std::min (t.unread(), (size_t) std::max (maxBytesToRead, 0));
    std::memcpy (destBuffer, t.buffer.data() + t.offset, n);
    t.offset += n;
    position += (juce::int64) n;
    if (t.offset == t.buffer.size())
    {
        t.buffer.clear();
        t.offset = 0;
    }
    if (t.paused && t.unread() <= pauseAboveBytes)
    {
        t.paused = false;
        curl_easy_pause (t.easy, CURLPAUSE_CONT);
    }
    return (int) n;
}

bool HttpStream::readAll (std::string& out, size_t maxBytes)
{
    char chunk[16384];
    while (! isExhausted())
    {
        const int n = read (chunk, (int) sizeof (chunk));
        out.append (chunk, (size_t) n);
        if (out.size() > maxBytes)
            return false;
    }
    return ending() == Ending::complete;
}

} // namespace orvanthe::links
