/*
 * Brings a web link into the library, by a plain HTTP download or through a separate download
 * tool, and also installs, updates and reports on that tool. importLink tries the plain download
 * and hands a link answered with HTML on to the tool, to a prompt, or to recording while the
 * browser plays it. Work runs in pool jobs that start from the message thread with copies of what
 * they need and post their results back to it. The busy flag admits one import at a time, and
 * running downloads poll a shared cancel flag.
 */
#include "player/PlayerModel.h"

#include "engine/VideoAudio.h"
#include "links/BrowserOpener.h"
#include "links/FailureReport.h"
#include "links/HttpDownload.h"
#include "links/LinkTool.h"
#include "links/ToolRun.h"
#include "links/ToolSetup.h"
#include "model/PrivateTempFolder.h"

namespace orvanthe
{

namespace
{
    // The literal holds bytes outside ASCII, so it has to be read as UTF-8 explicitly.
    const juce::String busySentence = juce::String::fromUTF8 (
        "Still bringing in the last link \xe2\x80\x94 wait for it, or cancel it with the \xc3\x97 in the link box.");
    // Least gap between two posted download updates, so the message thread gets at most about five
    // a second from one fetch.
    constexpr double progressIntervalMs = 200.0;

    /** A fresh, not yet created folder for one link's download, inside the excerpts folder. */
    juce::File newLinkFolder (juce::String& refusal)
    {
        // On failure the returned File is empty and the reason is left in `refusal`; callers must
        // test for that before using the folder.
        const auto temp = privateTempFolder (&refusal);
        if (temp == juce::File())
            return {};
        // The fresh Uuid gives each link a folder of its own, so deleting it after a failure
        // removes no other download's files.
        return temp.getChildFile ("Orvanthe Excerpts").getChildFile ("link-" + juce::Uuid().toString());
    }

    bool existsAsFile (const juce::File& file)
    {
        return file != juce::File() && file.existsAsFile();
    }

    /** Runs `post` on the message thread while the model still exists. */
    void postToModel (juce::WeakReference<PlayerModel> weak, std::function<void (PlayerModel&)> post)
    {
        // The weak reference is resolved only when the callback runs, not when it is queued, so a
        // result that arrives after the model has gone is dropped.
        juce::MessageManager::callAsync ([weak = std::move (weak), post = std::move (post)]
        {
            if (auto* model = weak.get())
                post (*model);
        });
    }
}

//==============================================================================
void PlayerModel::setLinkStatus (const juce::String& text, double progress)
{
    // Listeners are told only when the text or the progress differs, so repeated reports of the
    // same percentage cost nothing. A negative progress means the amount done is unknown.
    JUCE_ASSERT_MESSAGE_THREAD
    if (text == linkStatus && progress == linkProgress)
        return;
    linkStatus = text;
    linkProgress = progress;
    sendChangeMessage();
}

// Only raises a flag. The job notices it at its next progress or stop check and ends itself, so
// busy state and status are cleared later, when its result is posted.
void PlayerModel::cancelLink()
{
    linkCancel = true;
}

juce::String PlayerModel::linkStatusLine() const
{
    if (linkStatus.isEmpty())
        return {};
    // A known fraction is shown as a percentage: 0.37 gives the status followed by "37%".
    if (linkProgress >= 0.0)
        return linkStatus + " " + juce::String (juce::roundToInt (linkProgress * 100.0)) + "%";
    // With no known fraction, one to three dots cycle with the clock, a step every 400 ms: at 1000
    // ms the quotient 2.5 is cut to 2 and gives three dots, at 1200 ms it is 3 and gives one. The
    // text changes only if the caller asks again.
    const auto dots = (int) (juce::Time::getMillisecondCounterHiRes() / 400.0) % 3 + 1;
    return linkStatus + juce::String::repeatedString (".", dots);
}

// Chooses how to handle a link that needs more than a plain download: the tool if it is present,
// recording if the user has declined the tool for good, otherwise a prompt.
void PlayerModel::routePageLink (const juce::String& url)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (existsAsFile (links::tool::find (store->root(), linkSettings)))
    {
        fetchLinkWithTool (url, true, false);
    }
    else if (store->document().linkToolDeclined)
    {
        recordLinkInstead (url);
    }
    else
    {
        pauseForTyping();
        // The prompt carries no failure here, which sets it apart from the one finishToolFetch
        // raises after a failed fetch.
        linkToolPrompt = LinkToolPrompt { url, std::nullopt, false, 0 };
        sendChangeMessage();
    }
}

void PlayerModel::recordLinkInstead (const juce::String& url)
{
    JUCE_ASSERT_MESSAGE_THREAD
    linkToolPrompt.reset();

    if (! recordingAvailable())
    {
        showRejected ("Recording isn't available on this computer, so that link can't be brought in.");
        return;
    }
    // A non-empty return means recording did not start, so the browser is left alone.
    if (startSystemRecording().isNotEmpty())
        return;

    // Opened only once recording has started, so that the beginning of what the page plays can be
    // caught.
    openLinkInBrowser (url);
    sendChangeMessage();
}

// Shared entry for both kinds of import. Returns the folder to download into, or nothing after
// telling the user why. On success the import counts as busy until the job's posted result clears
// linkBusy.
std::optional<juce::File> PlayerModel::startLinkImport()
{
    if (linkBusy)
    {
        showRejected (busySentence);
        return std::nullopt;
    }

    juce::String refusal;
    const auto folder = newLinkFolder (refusal);
    if (folder == juce::File())
    {
        showRejected (refusal);
        return std::nullopt;
    }

    // Set before the job is queued, so a second link is refused even while the first still waits
    // for a thread. Resetting the cancel flag keeps an earlier cancel from stopping this import.
    linkBusy = true;
    linkCancel = false;
    setLinkStatus ("Contacting the site", -1.0);
    return folder;
}

void PlayerModel::fetchLinkWithTool (const juce::String& url, bool clearPrompt, bool afterUpdate)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto root = store->root();
    const auto tool = links::tool::find (root, linkSettings);
    if (! existsAsFile (tool))
    {
        // The tool can be missing by the time this is called, so the link is routed afresh, which
        // leads to recording or the prompt.
        routePageLink (url);
        return;
    }
    const auto started = startLinkImport();
    if (! started)
        return;
    const auto folder = *started;
    // Cleared only after the import was admitted; a refusal because another link is busy leaves
    // the prompt as it was.
    if (clearPrompt)
        linkToolPrompt.reset();

    // Worked out here, on the message thread, so the job uses copies and does not read the model's
    // settings from another thread.
    const auto environment = links::tool::prepareEnvironment (root, linkSettings);
    const bool appOwned = links::tool::origin (tool, root, linkSettings) == "orvanthe";
    const auto ffmpeg = links::tool::findFfmpeg (root, linkSettings);

    // The destructor waits for running jobs, so the cancel flag outlives every job.
    pool.addJob ([token = jobToken, cancel = &linkCancel, weak = juce::WeakReference<PlayerModel> (this),
                  url, folder, tool, ffmpeg, environment, afterUpdate, appOwned]
    {
        // The model may have begun to go away while the job waited in the queue.
        if (! token->alive)
            return;
        // Permissions are changed only on the app's own copy of the tool, not on one found
        // elsewhere.
        if (appOwned && existsAsFile (tool))
            links::tool::makeExecutable (tool);

        double lastForward = 0.0;
        juce::String lastWord;
        // Returning false asks the fetch to stop. A fraction of zero or more is a download amount;
        // a negative one means the line is to be read for a status word instead.
        const auto progress = [&] (double fraction, const juce::String& line)
        {
            if (! token->alive || cancel->load())
                return false;
            if (fraction >= 0.0)
            {
                if (const auto now = juce::Time::getMillisecondCounterHiRes(); now - lastForward > progressIntervalMs)
                {
                    lastForward = now;
                    // Cut to whole percents: 0.378 becomes 37 and then 0.37, so setLinkStatus can
                    // drop updates that would show the same number.
                    const auto shown = (int) (fraction * 100.0) / 100.0;
                    postToModel (weak, [shown] (PlayerModel& m) { m.setLinkStatus ("Downloading", shown); });
                }
                return true;
            }
            const auto word = links::tool::statusWord (line);
            // Repeats of the last word are skipped here, before they reach the message queue.
            if (word.isNotEmpty() && word != lastWord)
            {
                lastWord = word;
                postToModel (weak, [word] (PlayerModel& m) { m.setLinkStatus (word, -1.0); });
            }
            return true;
        };

        links::tool::Fetched fetched;
        auto failure = links::tool::fetch (tool, url, folder, ffmpeg, environment, fetched, progress);

        postToModel (weak, [url, folder, fetched, failure = std::move (failure), afterUpdate] (PlayerModel& m)
        {
            m.finishToolFetch (url, folder, fetched, failure, afterUpdate);
        });
    });
}

// Ends a tool fetch on the message thread. `fetched` is taken by value because an unusable video
// is struck from it before the import.
void PlayerModel::finishToolFetch (const juce::String& url, const juce::File& folder, links::tool::Fetched fetched,
                                   const std::optional<links::tool::Failure>& failure, bool afterUpdate)
{
    // Cleared first, on success and failure alike, so that a retry from the prompt is admitted by
    // startLinkImport.
    linkBusy = false;
    setLinkStatus ({}, -1.0);

    if (failure)
    {
        folder.deleteRecursively();
        if (failure->kind == links::tool::FailureKind::Cancelled)
        {
            showRejected ("Cancelled.");
            return;
        }
        pauseForTyping();
        // Each failure gets a new serial, so two failures in a row for the same link still give
        // prompts that differ.
        ++linkPromptSerial;
        linkToolPrompt = LinkToolPrompt { url, *failure, afterUpdate, linkPromptSerial };
        sendChangeMessage();
        return;
    }

    // A file delivered as video that does not pass as one is deleted, and the import goes on with
    // the media file alone.
    if (fetched.video != juce::File() && fetched.video.existsAsFile() && ! isVideoFile (fetched.video))
    {
        fetched.video.deleteFile();
        fetched.video = juce::File();
    }
    // Either a separate video file or a media file that is itself a video makes this a video
    // import; only the separate file is passed as the extra argument.
    const bool isVideo = existsAsFile (fetched.video) || isVideoFile (fetched.media);
    importFiles ({ fetched.media }, isVideo ? "Name Downloaded Video" : "Name Downloaded Audio",
                 existsAsFile (fetched.video) ? fetched.video : juce::File());
}

// With `remember`, the refusal is written to the library document, and routePageLink then goes
// straight to recording whenever the tool is absent. Without it, the next such link prompts again.
void PlayerModel::dismissLinkToolPrompt (bool remember)
{
    JUCE_ASSERT_MESSAGE_THREAD
    linkToolPrompt.reset();
    if (remember)
        store->updateDocument ([] (LibraryDocument& doc) { doc.linkToolDeclined = true; });
    sendChangeMessage();
}

//==============================================================================
void PlayerModel::importLink (const juce::String& url)
{
    // Downloads the link directly. The response's content type decides whether it is media to save
    // or a page to route elsewhere.
    JUCE_ASSERT_MESSAGE_THREAD
    const auto started = startLinkImport();
    if (! started)
        return;
    const auto folder = *started;

    pool.addJob ([token = jobToken, cancel = &linkCancel, weak = juce::WeakReference<PlayerModel> (this), url, folder,
                  ceiling = linkSettings.downloadCeilingBytes]
    {
        if (! token->alive)
            return;

        juce::String error;
        juce::File file;
        // One test serves both the request and the copy, so a cancel or a closing model takes
        // effect while connecting as well as while downloading.
        const auto stop = [token, cancel] { return ! token->alive || cancel->load(); };
        links::HttpRequest request;
        request.url = url;
        request.stop = stop;

        const auto stream = links::open (std::move (request), error);
        // Lower-cased first because content types are not case-sensitive, and matched with
        // `contains` because a charset may follow the type. A null stream skips both branches and
        // keeps the error set by `open`.
        if (stream != nullptr && stream->headers().getValue ("Content-Type", {}).toLowerCase().contains ("text/html"))
            error = "That link is a web page, not a media file.";
        else if (stream != nullptr)
        {
            const auto destination
                = LibraryStore::bareChild (folder, links::downloadName (stream->headers(), url));
            const auto progress = links::tool::throttledProgress (stop, [weak] (int percent)
            {
                postToModel (weak, [percent] (PlayerModel& m) { m.setLinkStatus ("Downloading", percent / 100.0); });
            });
            error = links::copyToFile (*stream, destination, progress, ceiling);
            if (error.isEmpty())
                file = destination;
        }
        if (error.isNotEmpty())
            folder.deleteRecursively(); // here, so a model that is gone leaves nothing behind either

        postToModel (weak, [url, file, error] (PlayerModel& m)
        {
            // Must come before routePageLink below, which can start a tool fetch at once;
            // startLinkImport would refuse it while linkBusy is still set.
            m.linkBusy = false;
            m.setLinkStatus ({}, -1.0);
            if (error.isNotEmpty())
            {
                // Recognises the HTML case by the wording set in the job above, so the two texts
                // have to change together.
                if (error.contains ("web page"))
                    m.routePageLink (url);
                else
                    m.showRejected (error);
                return;
            }
            m.importFiles ({ file }, isVideoFile (file) ? "Name Downloaded Video" : "Name Downloaded Audio");
        });
    });
}

//==============================================================================
void PlayerModel::runLinkToolJob (const juce::String& status, double progress, bool notify,
                                  std::function<juce::String (const std::function<bool (double)>&)> work,
                                  std::function<void (juce::String)> done)
{
    // Common frame for the tool's own jobs: shows a status, runs `work` on the pool, then calls
    // `done` with its result on the message thread. It neither checks nor sets linkBusy. `done` is
    // not called if the model goes away first.
    JUCE_ASSERT_MESSAGE_THREAD
    if (notify)
        setLinkStatus (status, progress);
    else
    {
        // Without `notify` the status is stored but no change message is sent; listeners hear of
        // it at the next one.
        linkStatus = status;
        linkProgress = progress;
    }

    pool.addJob ([token = jobToken, cancel = &linkCancel, weak = juce::WeakReference<PlayerModel> (this), status,
                  work = std::move (work), done = std::move (done)]
    {
        if (! token->alive)
            return;
        const auto progressCallback = links::tool::throttledProgress (
            [&token, cancel] { return ! token->alive || cancel->load(); },
            [weak, status] (int percent)
            {
                postToModel (weak, [status, percent] (PlayerModel& m) { m.setLinkStatus (status, percent / 100.0); });
            });
        const auto result = work (progressCallback);
        postToModel (weak, [result, done] (PlayerModel& m)
        {
            // Cleared before `done` runs, so a status that `done` sets by starting another job is
            // not wiped.
            m.setLinkStatus ({}, -1.0);
            if (done)
                done (result);
        });
    });
}

void PlayerModel::downloadLinkTool (std::function<void (juce::String)> done)
{
    // An earlier cancel would otherwise stop this download at its first progress check.
    linkCancel = false;
    const auto root = store->root();
    // Settings and environment are captured by value, so the job reads nothing from the model
    // while it runs.
    runLinkToolJob ("Downloading yt-dlp", 0.0, true,
                    [root, settings = linkSettings, environment = links::tool::prepareEnvironment (root, linkSettings)] (
                        const std::function<bool (double)>& progress)
                    { return links::tool::downloadTool (root, settings, environment, progress); },
                    std::move (done));
}

void PlayerModel::downloadJsRuntime (std::function<void (juce::String)> done)
{
    linkCancel = false;
    const auto root = store->root();
    runLinkToolJob ("Downloading deno", 0.0, true,
                    [root, settings = linkSettings, environment = links::tool::prepareEnvironment (root, linkSettings)] (
                        const std::function<bool (double)>& progress)
                    { return links::tool::downloadRuntime (root, settings, environment, progress); },
                    std::move (done));
}

// Starts with an unknown progress and ignores the progress callback, so the status shows dots and
// cancelLink does not interrupt the update.
void PlayerModel::updateLinkTool (std::function<void (juce::String)> done)
{
    const auto root = store->root();
    runLinkToolJob ("Updating yt-dlp", -1.0, true,
                    [tool = links::tool::find (root, linkSettings), settings = linkSettings,
                     environment = links::tool::prepareEnvironment (root, linkSettings)] (const std::function<bool (double)>&)
                    {
                        // `done` expects an empty string for success. Only texts with one of these
                        // two beginnings are passed on as errors; any other message from the
                        // update becomes empty.
                        auto result = links::tool::update (tool, settings, environment);
                        return result.startsWith ("Update failed") || result.startsWith ("yt-dlp isn't") ? result
                                                                                                       : juce::String();
                    },
                    std::move (done));
}

// Takes a file the user already has as the tool. The status is set without a change message, and
// the installed path is not handed on; `done` receives only the returned text.
void PlayerModel::adoptLinkTool (const juce::File& file, std::function<void (juce::String)> done)
{
    const auto root = store->root();
    runLinkToolJob ("Checking yt-dlp", -1.0, false,
                    [file, root, settings = linkSettings, environment = links::tool::prepareEnvironment (root, linkSettings)] (
                        const std::function<bool (double)>&)
                    {
                        juce::File installed;
                        return links::tool::adopt (file, root, settings, environment, installed);
                    },
                    std::move (done));
}

void PlayerModel::sendLinkReport (const links::tool::Failure& failure, const juce::String& topic,
                                  const juce::String& email, const juce::String& note,
                                  std::function<void (juce::String error, juce::String reportText)> done)
{
    JUCE_ASSERT_MESSAGE_THREAD
    links::report::ReportRequest request;
    request.failure = failure;
    request.topic = topic;
    request.email = email;
    request.note = note;
    // The link comes from the open prompt, so a report sent after the prompt was dismissed carries
    // none.
    request.link = linkToolPrompt ? linkToolPrompt->url : juce::String();
    request.appVersion = ORVANTHE_VERSION;
    request.language = links::report::languageTag();
    request.libraryRoot = store->root();
    request.tool = links::tool::find (request.libraryRoot, linkSettings);
    request.settings = linkSettings;
    request.environment = links::tool::prepareEnvironment (request.libraryRoot, linkSettings);

    pool.addJob ([token = jobToken, weak = juce::WeakReference<PlayerModel> (this), request = std::move (request),
                  done = std::move (done)]
    {
        if (! token->alive)
            return;
        auto [error, text] = links::report::send (request, [token] { return ! token->alive; });
        // The pair is captured under new names because a lambda cannot portably capture structured
        // bindings directly in C++17.
        postToModel (weak, [error = error, text = text, done] (PlayerModel&)
        {
            if (done)
                done (error, text);
        });
    });
}

} // namespace orvanthe
