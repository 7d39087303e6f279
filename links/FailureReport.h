#pragma once

#include "links/LinkSettings.h"
#include "links/ToolFailure.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvanthe::links::report
{

/** One failure report as it is sent; the fields carry the names of their JSON keys. */
struct Report
{
    juce::String topic; // "link", "yt-dlp setup" or "deno setup"
    juce::String summary; // the failure's message
    juce::String email; // as typed
    juce::String note; // as typed
    std::vector<std::pair<juce::String, juce::String>> facts;
    juce::String log; // the failure's cleaned yt-dlp output
};

/** Everything a report job needs, copied on the message thread; the job touches nothing else. */
struct ReportRequest
{
    tool::Failure failure;
    juce::String topic, email, note;
    juce::String link; // of the pending link-tool prompt, "" when none
    juce::String appVersion; // the application's version text
    juce::String language; // languageTag()
    juce::File libraryRoot;
    juce::File tool; // the yt-dlp that find gave, may be empty
    LinkSettings settings;
    juce::StringArray environment; // from tool::prepareEnvironment
};

/** The user's language and country, "en-GB", from LC_MESSAGES or else LANG; only the language
    when no country is named. Read once, on first call. [[ message_thread ]] */
juce::String languageTag();

/** The report with its facts, in their order. Runs yt-dlp for its version (up to 60 s). [[ worker ]] */
Report build (const ReportRequest& request);

/** The JSON text: compact, keys in ascending byte order, bytes that are not UTF-8 replaced. */
std::string toJson (const Report& report);

/** The plain-text copy for the clipboard; holds no e-mail address. */
juce::String toText (const Report& report);

/** The error sentence for a reply: "" when it is an object whose "ok" is true. `domain` names
    the server in the sentences. */
juce::String errorForReply (const std::string& body, int status, const juce::String& domain);

/** Builds the report and POSTs it to the settings' server + "/api/report.php" (HTTPS only, no
    redirects, 15 s at most, ended early when `stop` says so). Returns (error sentence or "",
    plain-text copy). [[ worker ]] */
std::pair<juce::String, juce::String> send (const ReportRequest& request, std::function<bool()> stop = {});

} // namespace orvanthe::links::report
