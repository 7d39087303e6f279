/*
 * Gathers facts about a failed link and the machine it failed on, and posts them as JSON to the
 * report server. send() runs the whole path: build() fills a Report, toJson() makes the request
 * body from it, and errorForReply() turns the server's answer into an error text that is empty on
 * success. toText() writes the same Report for a person to read, and send() returns that text
 * whether or not the post succeeded.
 */
#include "links/FailureReport.h"

#include "links/HttpStream.h"
#include "links/LinkTool.h"
#include "links/ToolRun.h"

#include <nlohmann/json.hpp>

namespace orvanthe::links::report
{
namespace
{
juce::String prettyName()
{
    // An unreadable file loads as empty text, so the search moves on to the next path. 12 is the
    // length of "PRETTY_NAME="; the quotes around the value are dropped.
    for (const char* path : { "/etc/os-release", "/usr/lib/os-release" })
        for (const auto& line : juce::StringArray::fromLines (juce::File (path).loadFileAsString()))
            if (line.startsWith ("PRETTY_NAME="))
                return line.substring (12).trim().unquoted();
    return "Linux";
}

bool existsAsFile (const juce::File& file)
{
    return file != juce::File() && file.existsAsFile();
}
} // namespace

juce::String languageTag()
{
    // Worked out once, so a later change of the environment has no effect. "de_AT.UTF-8" becomes
    // "de-AT", "C" stays "C", and with neither variable set the tag is empty.
    static const juce::String tag = []
    {
        auto locale = juce::SystemStats::getEnvironmentVariable ("LC_MESSAGES", {});
        if (locale.isEmpty())
            locale = juce::SystemStats::getEnvironmentVariable ("LANG", {});
        locale = locale.upToFirstOccurrenceOf (".", false, false).upToFirstOccurrenceOf ("@", false, false);
        const auto language = locale.upToFirstOccurrenceOf ("_", false, false);
        const auto country = locale.fromFirstOccurrenceOf ("_", false, false);
        return country.isEmpty() ? language : language + "-" + country;
    }();
    return tag;
}

Report build (const ReportRequest& request)
{
    Report report;
    report.topic = request.topic;
    report.summary = request.failure.message;
    report.email = request.email;
    report.note = request.note;
    report.log = request.failure.log;

    auto& facts = report.facts;
    facts.emplace_back ("app", request.appVersion);
    facts.emplace_back ("platform", "linux");
    facts.emplace_back ("system", prettyName());
    facts.emplace_back ("cpu", "x86_64, " + juce::SystemStats::getCpuModel().trim());
    facts.emplace_back ("language", request.language);
    facts.emplace_back ("link", request.link);
    facts.emplace_back ("failure", tool::logForReport (request.failure.detail, 2000));
    // Zero is left out, so a report without this fact had exit code 0 in its request.
    if (request.failure.exitCode != 0)
        facts.emplace_back ("exit code", juce::String (request.failure.exitCode));

    // Ends as one of three: none found, the version with the tool's origin, or the reason it won't
    // run with that origin.
    juce::String ytDlp = "none found";
    if (existsAsFile (request.tool))
    {
        juce::String reason;
        const auto version = tool::version (request.tool, request.environment, &reason);
        ytDlp = (version.isNotEmpty() ? version : "won't run: " + reason) + " ("
            + tool::origin (request.tool, request.libraryRoot, request.settings) + ")";
    }
    facts.emplace_back ("yt-dlp", ytDlp);
    const auto found = [] (const juce::File& file) { return existsAsFile (file) ? "found" : "none"; };
    facts.emplace_back ("deno", found (tool::findBinary ("deno", request.libraryRoot, request.settings)));
    facts.emplace_back ("ffmpeg", found (tool::findFfmpeg (request.libraryRoot, request.settings)));
    return report;
}

std::string toJson (const Report& report)
{
    // A JSON object sorts its keys and holds each name once, so a repeated fact would keep its
    // last value; toText() keeps the order and repeats of the list.
    nlohmann::json factsObject = nlohmann::json::object();
    for (const auto& [name, value] : report.facts)
        factsObject[name.toStdString()] = value.toStdString();

    const nlohmann::json document = {
        { "topic", report.topic.toStdString() },
        { "summary", report.summary.toStdString() },
        { "email", report.email.trim().toStdString() },
        { "note", report.note.trim().toStdString() },
        { "facts", factsObject },
        { "log", report.log.toStdString() },
    };
    // Bytes that are not valid UTF-8 are replaced; by default dump() would throw on them.
    return document.dump (-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

juce::String toText (const Report& report)
{
    juce::String text;
    text << "Orvanthe report: " << report.topic << "\n\n" << report.summary << "\n";
    // A note of nothing but spaces is skipped. The email address is not part of this text.
    if (const auto note = report.note.trim(); note.isNotEmpty())
        text << "\n" << note << "\n";
    text << "\n";
    for (const auto& [name, value] : report.facts)
        text << name << ": " << value << "\n";
    if (report.log.isNotEmpty())
        text << "\n--- yt-dlp output ---\n" << report.log << "\n";
    return text;
}

juce::String errorForReply (const std::string& body, int status, const juce::String& domain)
{
    // With exceptions off, broken JSON gives a discarded value, which is no object and leads to
    // the general message at the end.
    const auto reply = nlohmann::json::parse (body, nullptr, false);
    if (reply.is_object())
    {
        const auto ok = reply.find ("ok");
        const auto message = reply.find ("message");
        // A missing ok is accepted but is no success. {"ok": true} gives an empty error, {"ok":
        // false, "message": "Too long"} gives "Too long", and {"ok": 1} gives the general message.
        // The HTTP status decides nothing; it only appears in that message.
        const bool okValid = ok == reply.end() || ok->is_boolean();
        if (okValid && ok != reply.end() && ok->get<bool>())
            return {};
        if (okValid && message != reply.end() && message->is_string() && ! message->get<std::string>().empty())
            return juce::String::fromUTF8 (message->get<std::string>().c_str());
    }
    return domain + " didn't take the report (" + juce::String (status) + ").";
}

std::pair<juce::String, juce::String> send (const ReportRequest& request, std::function<bool()> stop)
{
    const auto report = build (request);
    const auto domain = juce::URL (request.settings.reportServerBase).getDomain();

    HttpRequest post;
    post.url = request.settings.reportServerBase + "/api/report.php";
    post.post = true;
    post.body = toJson (report);
    post.headers.add ("Content-Type: application/json");
    post.maxRedirects = 0;
    post.secureOnly = true;
    post.totalTimeoutMs = 15000;
    post.stop = std::move (stop);

    HttpStream stream (post);
    juce::String error;
    if (! stream.open())
        error = "Couldn't reach " + domain + ". Check your connection.";
    else
    {
        std::string body;
        // A reply that breaks off needs no check here: it fails to parse, and errorForReply() then
        // reports the status.
        stream.readAll (body, 1 << 20);
        error = errorForReply (body, stream.status(), domain);
    }
    return { error, toText (report) };
}

} // namespace orvanthe::links::report
