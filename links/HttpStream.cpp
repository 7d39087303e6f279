/*
 * Turns a libcurl transfer into a blocking input stream driven by its reader. The constructor
 * checks the address and prepares the handles, but no traffic flows until open or read pumps the
 * transfer. Pumping lets libcurl call back on the same thread to fill a shared buffer, which read
 * empties; a full buffer pauses the transfer until the reader catches up. Every way a transfer can
 * finish is recorded once in the shared ending. Call open once, before using the status or
 * headers.
 */
#include "links/HttpStream.h"

#include "links/CurlLibrary.h"
#include "links/Utf8Text.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace orvanthe::links
{
namespace
{
// 1,048,576 bytes. The test comes before the append, so the unread amount can pass this by one
// callback's block.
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

// Leaves both parts empty when libcurl is absent or cannot parse the URL. The constructor then
// refuses the request, since an empty scheme is neither http nor https.
UrlParts partsOf (const juce::String& url)
{
    UrlParts parts;
    const auto* libcurl = curl::library();
    CURLU* handle = libcurl != nullptr ? libcurl->curl_url() : nullptr;
    if (handle == nullptr)
        return parts;
    if (libcurl->curl_url_set (handle, CURLUPART_URL, url.toRawUTF8(), 0) == CURLUE_OK)
    {
        char* text = nullptr;
        if (libcurl->curl_url_get (handle, CURLUPART_SCHEME, &text, 0) == CURLUE_OK)
            parts.scheme = juce::String (text).toLowerCase();
        libcurl->curl_free (text);
        // The free below runs even when the host cannot be read, so the pointer must not still
        // hold the scheme's text.
        text = nullptr;
        if (libcurl->curl_url_get (handle, CURLUPART_HOST, &text, 0) == CURLUE_OK)
            parts.host = juce::String (text).toLowerCase();
        libcurl->curl_free (text);
    }
    libcurl->curl_url_cleanup (handle);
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

// State shared between the stream and libcurl's callbacks. libcurl holds this object's address as
// user data, so it lives on the heap and must not move while a connection exists.
struct HttpStream::Transfer
{
    /** The libcurl side of a transfer, made only with libcurl at hand. */
    struct Connection
    {
        explicit Connection (const curl::Library& library)
            : libcurl (library)
            , easy (libcurl.curl_easy_init())
            , multi (libcurl.curl_multi_init())
        {
        }

        ~Connection()
        {
            // libcurl wants the easy handle taken out of the multi handle before either is cleaned
            // up.
            if (multi != nullptr && easy != nullptr)
                libcurl.curl_multi_remove_handle (multi, easy);
            if (easy != nullptr)
                libcurl.curl_easy_cleanup (easy);
            if (multi != nullptr)
                libcurl.curl_multi_cleanup (multi);
            // CURLOPT_HTTPHEADER does not copy the list, so it may be freed only after the easy
            // handle is gone. A null list is fine.
            libcurl.curl_slist_free_all (requestHeaders);
        }

        // A copy would release the same handles twice.
        Connection (const Connection&) = delete;
        Connection& operator= (const Connection&) = delete;

        /** curl_easy_setopt reads its argument as the type that the option's number announces; a
            value of another type does not compile. */
        template <CURLoption option, typename Value> void set (Value value)
        {
            // Option numbers are grouped by argument type in steps of 10000. CURLOPT_TIMEOUT_MS is
            // 155 and needs a long; CURLOPT_URL is 10002 and needs a data pointer.
            if constexpr (option < CURLOPTTYPE_OBJECTPOINT)
                static_assert (std::is_same_v<Value, long>);
            else if constexpr (option < CURLOPTTYPE_FUNCTIONPOINT)
                static_assert (std::is_pointer_v<Value> && ! std::is_function_v<std::remove_pointer_t<Value>>);
            else if constexpr (option < CURLOPTTYPE_OFF_T)
                static_assert (std::is_function_v<std::remove_pointer_t<Value>>);
            else
                static_assert (option < CURLOPTTYPE_BLOB && std::is_same_v<Value, curl_off_t>);
            libcurl.curl_easy_setopt (easy, option, value);
        }

        const curl::Library& libcurl;
        CURL* const easy;
        CURLM* const multi;
        curl_slist* requestHeaders = nullptr;
    };

    std::unique_ptr<Connection> connection; // null when no transfer could start
    std::string buffer;
    // Bytes before this index were already handed to the reader, so the unread part is
    // buffer[offset] to the end.
    size_t offset = 0;
    bool sawBody = false, paused = false;
    Ending ending = Ending::running;
    // Time of the last header or body byte, or the start of the current wait if that is later; the
    // idle limit is measured from it.
    double lastByteMs = 0.0;
    juce::StringArray headerLines;

    size_t unread() const { return buffer.size() - offset; }
    bool done() const { return ending != Ending::running; }

    static size_t onBody (char* data, size_t size, size_t count, void* user)
    {
        auto& t = *static_cast<Transfer*> (user);
        if (t.unread() > pauseAboveBytes)
        {
            // libcurl keeps the refused block and delivers it again once the transfer resumes, so
            // nothing may be appended here.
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
        // Any other count would make libcurl abort the transfer, so lines that are skipped are
        // still reported as taken.
        return size * count;
    }
};

HttpStream::HttpStream (HttpRequest request)
    : transfer (std::make_unique<Transfer>())
    , stop (std::move (request.stop))
    , idleLimitMs (request.idleTimeoutMs)
{
    const auto* libcurl = curl::library();
    const auto parts = partsOf (request.url);
    const bool loopback = isLoopbackHost (parts.host);
    const bool allowed = parts.scheme == "https" || (parts.scheme == "http" && (loopback || ! request.secureOnly));
    // An early return leaves the connection null. The first pump then ends as brokeOff, and open
    // returns false with status 0.
    if (libcurl == nullptr || ! allowed)
        return;

    auto& t = *transfer;
    auto c = std::make_unique<Transfer::Connection> (*libcurl);
    if (c->easy == nullptr || c->multi == nullptr)
        return;

    // With secureOnly, even a loopback request that began on plain HTTP may be redirected to HTTPS
    // only. Plain HTTP redirects remain possible just for an ordinary http link.
    const bool httpsOnlyRedirects = request.secureOnly || parts.scheme == "https";
    c->set<CURLOPT_URL> (request.url.toRawUTF8());
    c->set<CURLOPT_PROTOCOLS_STR> ("http,https");
    c->set<CURLOPT_REDIR_PROTOCOLS_STR> (httpsOnlyRedirects ? "https" : "http,https");
    c->set<CURLOPT_FOLLOWLOCATION> (request.maxRedirects > 0 ? 1L : 0L);
    c->set<CURLOPT_MAXREDIRS> ((long) request.maxRedirects);
    c->set<CURLOPT_CONNECTTIMEOUT_MS> ((long) request.connectTimeoutMs);
    c->set<CURLOPT_TIMEOUT_MS> ((long) request.totalTimeoutMs);
    // Keeps libcurl from using signals for its time-outs, which is unsuitable in a program with
    // several threads.
    c->set<CURLOPT_NOSIGNAL> (1L);
    // A name lookup that hangs must not hold up the clean-up after a stop or a stall.
    c->set<CURLOPT_QUICK_EXIT> (1L);
    c->set<CURLOPT_USERAGENT> ("Orvanthe");
    c->set<CURLOPT_WRITEFUNCTION> (&Transfer::onBody);
    c->set<CURLOPT_WRITEDATA> (&t);
    c->set<CURLOPT_HEADERFUNCTION> (&Transfer::onHeader);
    c->set<CURLOPT_HEADERDATA> (&t);
    // Bypasses any proxy from the environment, which would look for the loopback address on its
    // own machine.
    if (loopback)
        c->set<CURLOPT_NOPROXY> ("*");

    auto headers = request.headers;
    if (request.post)
    {
        headers.add ("Expect:"); // send the body at once, without waiting for "100 Continue"
        // The size must be set before the body: the copy is made in the next call, and without a
        // size it would stop at the first NUL byte. Copying matters because the request dies with
        // this constructor.
        c->set<CURLOPT_POSTFIELDSIZE_LARGE> ((curl_off_t) request.body.size());
        c->set<CURLOPT_COPYPOSTFIELDS> (request.body.data());
    }
    for (const auto& line : headers)
        c->requestHeaders = libcurl->curl_slist_append (c->requestHeaders, line.toRawUTF8());
    c->set<CURLOPT_HTTPHEADER> (c->requestHeaders);

    // The connection is handed over only once it is attached; otherwise `c` cleans up its handles
    // on return.
    if (libcurl->curl_multi_add_handle (c->multi, c->easy) == CURLM_OK)
        t.connection = std::move (c);
}

// Defined here because destroying the unique_ptr needs the full Transfer type, which the header
// only declares.
HttpStream::~HttpStream() = default;

// One step of the transfer, false once it has ended. The first ending stays: later calls return
// before touching libcurl or the stop function.
bool HttpStream::pump()
{
    auto& t = *transfer;
    if (t.done())
        return false;
    if (t.connection == nullptr)
        t.ending = Ending::brokeOff;
    else if (stop && stop())
        t.ending = Ending::cancelled;
    if (t.done())
        return false;

    auto& c = *t.connection;
    int running = 0;
    if (c.libcurl.curl_multi_perform (c.multi, &running) != CURLM_OK)
    {
        t.ending = Ending::brokeOff;
        return false;
    }
    int left = 0;
    // Finished transfers are reported only through this queue. A body cut short of its announced
    // length carries an error result and becomes brokeOff.
    while (CURLMsg* message = c.libcurl.curl_multi_info_read (c.multi, &left))
        if (message->msg == CURLMSG_DONE)
            t.ending = message->data.result == CURLE_OK ? Ending::complete : Ending::brokeOff;
    // Checked after the queue, so a transfer that has just finished is not called stalled.
    if (! t.done() && nowMs() - t.lastByteMs > idleLimitMs)
        t.ending = Ending::stalled;
    // Waits only when the reader has nothing to take. Socket activity ends the wait early, and the
    // limit brings the stop function round again.
    if (! t.done() && t.unread() == 0)
        c.libcurl.curl_multi_poll (c.multi, nullptr, 0, longestWaitMs, nullptr);
    return ! t.done();
}

template <typename Ready> void HttpStream::waitUntil (Ready ready)
{
    // Silence counts from here: time the reader spent elsewhere is not the site's.
    transfer->lastByteMs = nowMs();
    // Readiness is tested first, so bytes already buffered are served without pumping, even after
    // the transfer has ended.
    while (! ready() && pump())
    {
    }
}

bool HttpStream::open()
{
    auto& t = *transfer;
    // The first body byte shows that the redirects are over and the headers are final. A response
    // without a body gets here through the transfer's end instead.
    waitUntil ([&t] { return t.sawBody; });

    long code = 0;
    if (t.connection != nullptr)
        t.connection->libcurl.curl_easy_getinfo (t.connection->easy, CURLINFO_RESPONSE_CODE, &code);
    statusCode = (int) code;
    for (const auto& line : t.headerLines)
    {
        const auto name = line.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
        // Copied before set changes the array. Two lines "X: a" and "X: b" become "a,b"; a second
        // call to open would join each value to itself.
        const auto previous = responseHeaders[name];
        responseHeaders.set (name, previous.isEmpty() ? value : previous + "," + value);
    }
    // Judged by the status, not the ending: a transfer that breaks off after its headers still
    // opens, and the reader learns of it from ending().
    return statusCode > 0;
}

HttpStream::Ending HttpStream::ending() const
{
    return transfer->ending;
}

juce::int64 HttpStream::getTotalLength()
{
    // Stays -1 when there is no connection; libcurl gives the same value for an unannounced
    // length.
    curl_off_t length = -1;
    if (const auto& c = transfer->connection)
        c->libcurl.curl_easy_getinfo (c->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return (juce::int64) length;
}

bool HttpStream::isExhausted()
{
    // Both parts are needed, because a finished transfer may still have buffered bytes to read.
    return transfer->done() && transfer->unread() == 0;
}

// Blocks until at least one byte is there or the transfer ends, then returns what is buffered up
// to the maximum. With room in the destination, 0 means the transfer has ended.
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
        // Space is reclaimed only when the buffer is fully drained, which saves moving the
        // remainder after each read.
        t.buffer.clear();
        t.offset = 0;
    }
    // Only libcurl pauses a transfer.
    if (t.paused && t.unread() <= pauseAboveBytes)
    {
        // Cleared before resuming, because curl_easy_pause may deliver the held block at once
        // through onBody, which can set the flag again.
        t.paused = false;
        t.connection->libcurl.curl_easy_pause (t.connection->easy, CURLPAUSE_CONT);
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
        // Tested after appending, so `out` can end up longer than the limit when this returns
        // false. Anything already in `out` on entry counts too: with an empty one and a limit of
        // 100, 100 bytes pass and 101 fail.
        if (out.size() > maxBytes)
            return false;
    }
    return ending() == Ending::complete;
}

} // namespace orvanthe::links
