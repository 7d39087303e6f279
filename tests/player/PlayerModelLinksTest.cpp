/*
 * Brings links into a PlayerModel by direct download, through yt-dlp and by recording. The tests
 * use a sandbox, fake tool scripts and a server on this machine; they start an import and run the
 * message loop until linkBusy drops or a result shows on the model. That result is a naming sheet
 * in stagedImports, a question in linkToolPrompt or a sentence in rejectedMessage. Further checks
 * are that failed imports leave nothing in the excerpts folder under the overridden TMPDIR, and
 * that a silent site holds up neither a cancel nor the model's destruction.
 */
#include "PlayerHarness.h"
#include "tests/support/ScopedEnvironmentVariable.h"

#include "links/LinkRouting.h"
#include "tests/support/LinkSandbox.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

// Given as UTF-8 bytes for the dash and the multiplication sign, which juce::String takes
// correctly only through fromUTF8.
const juce::String busySentence = juce::String::fromUTF8 (
    "Still bringing in the last link \xe2\x80\x94 wait for it, or cancel it with the \xc3\x97 in the link box.");

/** A model whose link import reaches only a sandbox: no program of the machine, no browser,
    no sound server. Opened links and recording starts are written down. */
class LinkFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wav = harness.temp / "fixture.wav";
        ASSERT_TRUE (writeSineWav (wav, 44100.0, 2, 0.5, 440.0));
        PlayerModel& model = harness.makeModel();
        model.linkSettings = box.settings;
        model.openLinkInBrowser = [this] (const juce::String& url) { opened.add (url); return true; };
        // Reads the member at each call, so a test can switch recording on after SetUp.
        model.recordingAvailable = [this] { return recordingAvailable; };
        listener = std::make_unique<RecordingListener> (model);
    }

    PlayerModel& model() { return harness.model(); }
    juce::File tools() { return harness.library().root().getChildFile ("Tools"); }

    /** A fake yt-dlp in the library's Tools folder that plays `scene` with "$out" as its folder. */
    void installTool (const juce::String& scene)
    {
        // The script's first line walks the arguments and keeps the one after -P, so with -P /x
        // the scene's $out is /x.
        LinkSandbox::script (tools().getChildFile ("yt-dlp"),
            "while [ $# -gt 0 ]; do [ \"$1\" = -P ] && out=\"$2\"; shift; done\n" + scene);
    }

    bool waitUntilIdle()
    {
        return dispatchUntil ([this] { return ! model().linkBusy; }, 10000);
    }

    juce::File excerpts() { return juce::File (harness.temp / "tmp").getChildFile ("orvanthe-" + juce::String ((int) getuid())); }
    /** Files and folders left in the excerpts folder. */
    int leftInExcerpts()
    {
        // Direct children only; a folder that was never made counts as 0 too.
        const auto folder = excerpts().getChildFile ("Orvanthe Excerpts");
        return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
    }

    PlayerHarness harness;
    // Takes its path from harness and so must be declared after it.
    ScopedEnvironmentVariable tmpdir { "TMPDIR", (harness.temp / "tmp").getFullPathName() };
    LinkSandbox box;
    juce::File wav;
    juce::StringArray opened;
    bool recordingAvailable = false;
    // Last member, so it is destroyed first, while the model it is registered with still exists.
    std::unique_ptr<RecordingListener> listener;
};

TEST_F (LinkFlow, APageWithoutTheToolAsksThenRemembersADecline)
{
    model().routePageLink ("https://video.example.org/watch?v=1");
    ASSERT_TRUE (model().linkToolPrompt.has_value());
    EXPECT_EQ (model().linkToolPrompt->url, "https://video.example.org/watch?v=1");
    // No failure and serial 0 mark a prompt raised before any run; failed runs number theirs from
    // 1.
    EXPECT_FALSE (model().linkToolPrompt->failure.has_value());
    EXPECT_EQ (model().linkToolPrompt->serial, 0);

    // Passing true makes the refusal last: it is written to the library's document and later page
    // links skip the prompt.
    model().dismissLinkToolPrompt (true);
    EXPECT_FALSE (model().linkToolPrompt.has_value());
    EXPECT_TRUE (model().store->document().linkToolDeclined);

    // Declined: the next page goes to recording, which is not available here.
    model().routePageLink ("https://video.example.org/watch?v=2");
    EXPECT_FALSE (model().linkToolPrompt.has_value());
    ASSERT_TRUE (model().rejectedMessage.has_value());
    EXPECT_EQ (*model().rejectedMessage,
               "Recording isn't available on this computer, so that link can't be brought in.");
    EXPECT_TRUE (opened.isEmpty());
}

TEST_F (LinkFlow, AFetchedSoundGoesToTheNamingSheetAndAPictureThatIsNoVideoIsDropped)
{
    // The tool leaves a real WAV and a .png holding the single letter p, so the sound can be
    // staged but the picture cannot be decoded.
    installTool ("cat '" + wav.getFullPathName() + "' > \"$out/Tune [zx-stream none].wav\"\n"
                 "echo '[info] abc: Downloading 1 format(s)'\n"
                 "printf p > \"$out/Tune [zx-stream png].png\"");
    model().fetchLinkWithTool ("https://video.example.org/watch?v=1", true, false);
    EXPECT_TRUE (model().linkBusy);
    EXPECT_EQ (model().linkStatus, "Contacting the site");

    ASSERT_TRUE (waitUntilIdle());
    EXPECT_TRUE (model().linkStatus.isEmpty());
    // The naming sheet may come after linkBusy has dropped, so it gets a wait of its own.
    ASSERT_TRUE (dispatchUntil ([this] { return model().stagedImports.has_value(); }, 10000));
    EXPECT_EQ (model().importSheetTitle, "Name Downloaded Audio");
    ASSERT_EQ (model().stagedImports->size(), 1u);
    EXPECT_EQ (model().stagedImports->front().video, juce::File());
    EXPECT_FALSE (model().stagedImports->front().source.getSiblingFile ("Tune.png").exists());
}

TEST_F (LinkFlow, FailedRunsRaiseNumberedPromptsAndACancelRaisesNone)
{
    installTool ("echo 'ERROR: Unsupported URL: https://video.example.org/'; exit 1");
    for (int run = 1; run <= 2; ++run)
    {
        // The last argument comes back as the prompt's afterUpdate, and the serial grows by one
        // with each failed run, so two equal failures can be told apart.
        model().fetchLinkWithTool ("https://video.example.org/" + juce::String (run), true, run == 2);
        ASSERT_TRUE (waitUntilIdle());
        ASSERT_TRUE (model().linkToolPrompt.has_value());
        EXPECT_EQ (model().linkToolPrompt->serial, run);
        EXPECT_EQ (model().linkToolPrompt->afterUpdate, run == 2);
        ASSERT_TRUE (model().linkToolPrompt->failure.has_value());
    }

    // Sleeps for longer than the 10 s waitUntilIdle allows, so the test passes only if the cancel
    // cuts the run short.
    installTool ("sleep 30");
    // Cleared so that a prompt found below could come only from the cancelled run.
    model().linkToolPrompt.reset();
    model().fetchLinkWithTool ("https://video.example.org/3", true, false);
    model().linkCancel = true;
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_FALSE (model().linkToolPrompt.has_value());
    EXPECT_EQ (model().rejectedMessage.value_or (""), "Cancelled.");
    const auto excerptFolder = excerpts().getChildFile ("Orvanthe Excerpts");
    EXPECT_TRUE (excerptFolder.findChildFiles (juce::File::findDirectories, false).isEmpty());
}

TEST_F (LinkFlow, OneLinkAtATime)
{
    installTool ("sleep 30");
    model().fetchLinkWithTool ("https://video.example.org/1", true, false);
    // Planted by hand while the first run is busy: the refused second fetch must leave it as it
    // is.
    model().linkToolPrompt = PlayerModel::LinkToolPrompt { "https://kept.example.org/", std::nullopt, false, 0 };

    model().importLink ("https://example.org/a/b.mp3");
    EXPECT_EQ (model().rejectedMessage.value_or (""), busySentence);
    model().fetchLinkWithTool ("https://video.example.org/2", true, false);
    ASSERT_TRUE (model().linkToolPrompt.has_value());
    EXPECT_EQ (model().linkToolPrompt->url, "https://kept.example.org/");

    model().linkCancel = true;
    ASSERT_TRUE (waitUntilIdle());
}

TEST_F (LinkFlow, RecordingALinkOpensItAsOneArgument)
{
    recordingAvailable = true;
    // Full of command substitution and quote characters, which a shell would act on, so an equal
    // string at the hook shows that the link was handed on whole.
    const juce::String link = "https://open.spotify.com/track/$(touch x)`id`'\"";
    model().linkToolPrompt = PlayerModel::LinkToolPrompt { link, std::nullopt, false, 0 };
    model().recordLinkInstead (link);
    EXPECT_FALSE (model().linkToolPrompt.has_value());
    // No sound server here: the recorder refuses and the link is not opened.
    if (model().recorder.isRecording())
    {
        ASSERT_EQ (opened.size(), 1);
        EXPECT_EQ (opened[0], link);
        model().cancelSystemRecording();
    }
    else
    {
        EXPECT_TRUE (opened.isEmpty());
    }
}

//==============================================================================
struct DirectCase
{
    const char* name;
    const char* path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string expectedFile; // UTF-8
    const char* title;
};

// Each character takes three bytes in UTF-8, so the text is 3 * count bytes long.
std::string cjk (int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "\xe6\xbc\xa2";
    return text;
}

std::vector<std::pair<std::string, std::string>> serverName (const std::string& name)
{
    // The name goes between the quotes unescaped, so a case controls the exact bytes of the
    // header.
    return { { "Content-Disposition", "attachment; filename=\"" + name + "\"" } };
}

class DirectImport : public LinkFlow, public ::testing::WithParamInterface<DirectCase>
{
};

TEST_P (DirectImport, NamesTheDownloadSafely)
{
    const auto& c = GetParam();
    const auto bytes = readBytes (wav);
    LoopbackServer server ([&] (const LoopbackServer::Request&)
    {
        LoopbackServer::Response response;
        response.headers = c.headers;
        response.body.assign (static_cast<const char*> (bytes.getData()), bytes.getSize());
        return response;
    });

    model().importLink (server.url (c.path));
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (dispatchUntil ([this] { return model().stagedImports.has_value(); }, 10000))
        << model().rejectedMessage.value_or ("");
    const auto source = model().stagedImports->front().source;
    EXPECT_EQ (source.getFileName(), juce::String::fromUTF8 (c.expectedFile.c_str()));
    // Each download has a folder of its own, and a count of 1 shows that no partial file is left
    // beside the result.
    EXPECT_TRUE (source.getParentDirectory().getFileName().startsWith ("link-"));
    EXPECT_TRUE (source.isAChildOf (excerpts().getChildFile ("Orvanthe Excerpts")));
    EXPECT_EQ (source.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    // Joined as text because getChildFile would take a name that begins with ~ for an absolute
    // path.
    const juce::File inWorkingFolder (juce::File::getCurrentWorkingDirectory().getFullPathName() + "/"
                                      + source.getFileName());
    EXPECT_FALSE (inWorkingFolder.exists());
    EXPECT_EQ (model().importSheetTitle, c.title);
}

// A plain filename from the server wins over the last part of the link; with just the extended
// filename* form, the link's seg.wav is used. Slashes, backslashes, control characters and leading
// dots are dropped and nothing is expanded, so ../../evil.wav ends as evil.wav and $HOME/x.wav as
// $HOMEx.wav. A long name is cut between characters: 140 of three bytes plus .wav make 424 bytes,
// while 78 plus .wav make 238. The case names become test names, which gtest limits to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P (LinkFlow, DirectImport,
    ::testing::Values (
        DirectCase { "quotedNameWithBlanks", "/a/x.wav", { { "Content-Disposition", "attachment; filename=\"My Take.wav\"" } },
                     "My Take.wav", "Name Downloaded Audio" },
        DirectCase { "extendedNameOnly", "/a/seg.wav", { { "Content-Disposition", "attachment; filename*=UTF-8''other.wav" } },
                     "seg.wav", "Name Downloaded Audio" },
        DirectCase { "escapedPath", "/a/My%20Song.wav?x=1", {}, "My Song.wav", "Name Downloaded Audio" },
        DirectCase { "leadingDotsFromServer", "/a/x.wav", { { "Content-Disposition", "attachment; filename=\".hidden.wav\"" } },
                     "hidden.wav", "Name Downloaded Audio" },
        DirectCase { "pathFromServer", "/a/x.wav", { { "Content-Disposition", "attachment; filename=\"../../evil.wav\"" } },
                     "evil.wav", "Name Downloaded Audio" },
        DirectCase { "homeFolderFromServer", "/a/x.wav", serverName ("~/escape.wav"), "~escape.wav",
                     "Name Downloaded Audio" },
        DirectCase { "userHomeFromServer", "/a/x.wav", serverName ("~x.wav"), "~x.wav", "Name Downloaded Audio" },
        DirectCase { "variableFromServer", "/a/x.wav", serverName ("$HOME/x.wav"), "$HOMEx.wav",
                     "Name Downloaded Audio" },
        DirectCase { "backslashesFromServer", "/a/x.wav", serverName ("..\\..\\b.wav"), "b.wav",
                     "Name Downloaded Audio" },
        DirectCase { "controlsFromServer", "/a/x.wav", serverName ("a\x01\x1b\tb.wav"), "ab.wav",
                     "Name Downloaded Audio" },
        // curl itself refuses a NUL in a header, so the link is the one way one reaches the name.
        DirectCase { "nulInThePath", "/a/n%00ul.wav", {}, "n\xef\xbf\xbdul.wav", "Name Downloaded Audio" },
        DirectCase { "longCjkName", "/a/x.wav", serverName (cjk (140) + ".wav"), cjk (78) + ".wav",
                     "Name Downloaded Audio" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (LinkFlow, ARefusedDownloadLeavesNothingBehind)
{
    struct Case
    {
        std::string serverName;
        const char* refused;
    };
    // A name of two dots has nothing left once leading dots are gone, so the file is called
    // download. The name noise.wav has an accepted ending and is refused for its content.
    for (const auto& c : { Case { "..", "skipped 1: download" }, Case { "track.exe", "skipped 1: track.exe" },
             Case { "noise.wav", "skipped 1: noise.wav" } })
    {
        LoopbackServer server ([&c] (const LoopbackServer::Request&)
        {
            LoopbackServer::Response response;
            response.headers = serverName (c.serverName);
            response.body = "RIFF but nothing more";
            return response;
        });
        // The model is shared by the rounds, so an old message would end the wait below at once.
        model().rejectedMessage.reset();
        model().importLink (server.url ("/a/x.wav"));
        ASSERT_TRUE (waitUntilIdle());
        ASSERT_TRUE (dispatchUntil ([this] { return model().rejectedMessage.has_value(); }));
        EXPECT_EQ (*model().rejectedMessage, c.refused);
        EXPECT_EQ (leftInExcerpts(), 0)
            << c.serverName;
    }
}

TEST_F (LinkFlow, ADirectLinkThatAnswersWithAPageGoesOnAsAPage)
{
    LoopbackServer server ([] (const LoopbackServer::Request&)
    {
        LoopbackServer::Response response;
        response.headers = { { "Content-Type", "text/html; charset=utf-8" } };
        response.body = "<html></html>";
        return response;
    });
    // The ending .mp3 sends the link to the direct download; the text/html answer then turns it
    // into a page link, and with no tool installed that raises the prompt.
    model().importLink (server.url ("/a/b.mp3"));
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (dispatchUntil ([this] { return model().linkToolPrompt.has_value(); }));
    EXPECT_EQ (model().linkToolPrompt->url, server.url ("/a/b.mp3"));
    EXPECT_FALSE (model().rejectedMessage.has_value());
    EXPECT_TRUE (excerpts().getChildFile ("Orvanthe Excerpts").findChildFiles (juce::File::findDirectories, false).isEmpty());
}

TEST_F (LinkFlow, DirectErrorsAreSentences)
{
    LoopbackServer server ([] (const LoopbackServer::Request&)
    {
        LoopbackServer::Response response;
        response.status = 404;
        return response;
    });
    model().importLink (server.url ("/a/b.mp3"));
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (model().rejectedMessage.value_or (""), "That link answered with an error (404).");

    // Nothing listens on this port, so the connection fails before there is a status to report.
    model().importLink ("http://127.0.0.1:" + juce::String (LoopbackServer::closedPort()) + "/a/b.mp3");
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (model().rejectedMessage.value_or (""), "Couldn't reach that link.");
}

TEST_F (LinkFlow, AnEndlessBodyStopsAtTheCeiling)
{
    LoopbackServer server ([] (const LoopbackServer::Request&)
    {
        LoopbackServer::Response response;
        response.body = std::string (65536, 'e');
        response.announcedLength = -1;
        response.endless = true;
        return response;
    });
    // 1 << 20 is 1048576 bytes, sixteen times the 65536-byte body above, and the message gives it
    // as 1.0 MB. The body has no end, so the ceiling is what has to stop it.
    model().linkSettings.downloadCeilingBytes = 1 << 20;
    model().importLink (server.url ("/a/endless.wav"));
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (model().rejectedMessage.value_or (""), "The download is larger than 1.0 MB, so it was stopped.");
    EXPECT_EQ (leftInExcerpts(), 0);
}

//==============================================================================
enum class Transfer
{
    direct,
    tool,
    report
};

struct StallCase
{
    const char* name;
    Transfer transfer;
    std::string body; // sent before the site falls silent
    const char* status; // what the link field shows meanwhile
};

/** A site that answers and then falls silent for far longer than the test waits. */
class StalledSite : public LinkFlow, public ::testing::WithParamInterface<StallCase>
{
protected:
    void SetUp() override
    {
        // The base makes the model, so it has to run before the addresses are pointed at the
        // silent server.
        LinkFlow::SetUp();
        model().linkSettings.toolReleaseBase = server.url ("/yt/");
        model().linkSettings.reportServerBase = server.url();
    }

    /** Starts the transfer and waits until it hangs on the silent site. */
    void startAndWaitForTheStall()
    {
        const auto& c = GetParam();
        if (c.transfer == Transfer::direct)
            model().importLink (server.url ("/a/b.wav"));
        else if (c.transfer == Transfer::tool)
            model().downloadLinkTool ([this] (juce::String result) { toolResult = result; });
        else
            model().sendLinkReport ({}, "link", {}, {}, [] (juce::String, juce::String) {});
        // Part of a body has come once a share of it shows.
        const bool partOfABody = ! c.body.empty();
        // A matching status alone could come before the server was reached, so the request is
        // checked too, and for a body some progress, so that the transfer is stopped partway and
        // not at its start.
        ASSERT_TRUE (dispatchUntil ([&]
        {
            return ! server.requests().empty() && model().linkStatus == c.status
                && (! partOfABody || model().linkProgress > 0.0);
        }));
    }

    LoopbackServer server { [this] (const LoopbackServer::Request&)
    {
        LoopbackServer::Response response;
        response.body = GetParam().body;
        // Announcing 1000 bytes more than are sent keeps the transfer unfinished: 100000 bytes
        // arrive of 101000.
        response.announcedLength = (long long) response.body.size() + 1000;
        response.silentMs = 120000;
        return response;
    } };
    std::optional<juce::String> toolResult;
};

// A class apart from QuitDuringAStall because each suite is given its own list of cases.
class CancelDuringAStall : public StalledSite
{
};

class QuitDuringAStall : public StalledSite
{
};

TEST_P (CancelDuringAStall, EndsTheWait)
{
    const auto& c = GetParam();
    // A fatal failure in a helper returns from the helper alone; this wrapper stops the test as
    // well.
    ASSERT_NO_FATAL_FAILURE (startAndWaitForTheStall());

    model().linkCancel = true;
    if (c.transfer == Transfer::direct)
    {
        ASSERT_TRUE (waitUntilIdle());
        EXPECT_EQ (model().rejectedMessage.value_or (""), "Cancelled.");
        EXPECT_EQ (leftInExcerpts(), 0);
    }
    else
    {
        // The tool download reports through its callback, not through rejectedMessage, and must
        // leave no partial program in Tools.
        ASSERT_TRUE (dispatchUntil ([this] { return toolResult.has_value(); }));
        EXPECT_EQ (*toolResult, "Couldn't download yt-dlp: Cancelled.");
        EXPECT_EQ (tools().findChildFiles (juce::File::findFiles, true).size(), 0);
    }
}

// The site stays silent far longer than the bound, and the idle limit and the report's own limit
// are longer too.
TEST_P (QuitDuringAStall, DoesNotWaitForTheSite)
{
    ASSERT_NO_FATAL_FAILURE (startAndWaitForTheStall());
    // Fetched now because tools() goes through library(), which has no store after destroyModel.
    const auto toolsFolder = tools();
    // The listener unregisters itself from the model, so it has to go first.
    listener.reset();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    harness.destroyModel();
    // The bound of 10 s is far below the 120 s of silence, so waiting for the site would fail.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 10000.0);
    EXPECT_EQ (leftInExcerpts(), 0);
    EXPECT_EQ (toolsFolder.findChildFiles (juce::File::findFiles, true).size(), 0);
}

const StallCase directHeadersOnly { "directHeadersOnly", Transfer::direct, "", "Contacting the site" };
const StallCase directPartOfTheBody { "directPartOfTheBody", Transfer::direct, std::string (100000, 'b'),
                                      "Downloading" };
const StallCase toolPartOfTheBody { "toolPartOfTheBody", Transfer::tool, std::string (100000, 't'),
                                    "Downloading yt-dlp" };
const StallCase reportHeadersOnly { "reportHeadersOnly", Transfer::report, "", "" }; // a report has no cancel

INSTANTIATE_TEST_SUITE_P (LinkFlow, CancelDuringAStall,
    ::testing::Values (directHeadersOnly, directPartOfTheBody, toolPartOfTheBody),
    [] (const auto& info) { return std::string (info.param.name); });
INSTANTIATE_TEST_SUITE_P (LinkFlow, QuitDuringAStall,
    ::testing::Values (directHeadersOnly, directPartOfTheBody, toolPartOfTheBody, reportHeadersOnly),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (LinkFlow, APastedWavLinkEndsInTheLibrary)
{
    const auto bytes = readBytes (wav);
    LoopbackServer server ([&] (const LoopbackServer::Request&)
    {
        LoopbackServer::Response response;
        response.body.assign (static_cast<const char*> (bytes.getData()), bytes.getSize());
        return response;
    });

    // The whole way of a pasted link: routed, downloaded, staged for naming, committed and added
    // to the library.
    const auto routed = links::routeLink (server.url ("/music/take.wav"));
    ASSERT_EQ (routed.route, links::Route::Direct);
    model().importLink (routed.link);
    ASSERT_TRUE (dispatchUntil ([this] { return model().stagedImports.has_value(); }, 10000));

    model().commitStagedImports (*model().stagedImports);
    // The library started empty, so a size of 1 means that the import arrived; its title is the
    // file name without .wav.
    ASSERT_TRUE (dispatchUntil ([this] { return model().store->document().tracks.size() == 1; }, 10000));
    EXPECT_EQ (model().store->document().tracks.front().title, "take");
}

} // namespace
} // namespace orvanthe::test
