#pragma once

#include <juce_core/juce_core.h>

namespace orvanthe::links::tool
{

/** Why a run of the link tool gave no usable file. The values are stable: reports send them. */
enum class FailureKind
{
    Cancelled = 0,
    WontRun = 1,
    Stale = 2,
    NeedsJsRuntime = 3,
    BotCheck = 4,
    Unavailable = 5,
    Network = 6,
    UnsupportedSite = 7,
    Other = 8,
};

/** A failed run, explained for the user and for a report. */
struct Failure
{
    FailureKind kind = FailureKind::Other;
    juce::String message; // the sentence shown to the user, also the report's summary
    juce::String detail;  // secondary text: the tool's last error line
    juce::String log;     // cleaned output for a report, at most 16000 characters
    int exitCode = 0;     // the tool's exit code, 0 when none applies
};

/** What a successful run left behind. */
struct Fetched
{
    juce::File media; // the file to import
    juce::File video; // a separate picture file, or none
};

} // namespace orvanthe::links::tool
