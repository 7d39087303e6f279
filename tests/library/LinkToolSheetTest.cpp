/*
 * Drives the link tool sheet through its steps: offer, failure, download, update, completion and
 * error report. Each test puts a prompt on the model, builds the sheet directly or through the
 * overlay, and then presses keys or calls button callbacks. Checks cover the sheet's texts,
 * visibility and layout as well as what it leaves in the model, mainly the prompt, the cancel flag
 * and the remembered decline. Background work reports back through the message loop, so those
 * tests pump it until the expected step appears. A serial on each failure lets an open sheet tell
 * a new one from one it has already shown.
 */
#include "SheetModel.h"

#include "look/Theme.h"
#include "library/LinkToolSheet.h"
#include "library/PromptOverlay.h"
#include "tests/support/LinkSandbox.h"
#include "tests/support/ScopedEnvironmentVariable.h"

#include <cmath>
#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

using Phase = LinkToolSheet::Phase;
using Kind = links::tool::FailureKind;

const juce::String page = "https://video.example.org/watch?v=1";

/** A real player model whose link flow reaches only a sandbox: its servers refuse at once, no
    browser opens and recording is unavailable. */
class LinkSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // All three addresses must be in place before the settings are assigned to the model
        // below. Port 1 on the loopback address makes downloads and reports fail quickly without
        // leaving the computer.
        box.settings.toolReleaseBase = "http://127.0.0.1:1/tool/";
        box.settings.runtimeReleaseBase = "http://127.0.0.1:1/runtime/";
        box.settings.reportServerBase = "http://127.0.0.1:1";
        model().linkSettings = box.settings;
        model().openLinkInBrowser = [] (const juce::String&) { return true; };
        model().recordingAvailable = [] { return false; };
        (s.temp / "tmp").createDirectory();
    }

    PlayerModel& model() { return *s.model; }

    // An offer is a prompt without a failure. Its serial stays 0 because only failures are
    // numbered.
    void offer() { model().linkToolPrompt = PlayerModel::LinkToolPrompt { page, std::nullopt, false, 0 }; }

    // Puts a failure on the model as if an import had just ended. The serial goes up first so that
    // the prompt carries the new number. No change message is sent: a sheet built afterwards reads
    // the prompt itself, while one already open needs sendChangeMessage() or its own timer
    // callback to notice.
    void raise (Kind kind, bool afterUpdate = false)
    {
        ++model().linkPromptSerial;
        model().linkToolPrompt = PlayerModel::LinkToolPrompt { page,
            links::tool::Failure { kind, "It failed.", "ERROR: last line", "log", 1 }, afterUpdate,
            model().linkPromptSerial };
    }

    // Runs the message loop in up to 1000 short rounds, because results from background work are
    // delivered there and a plain sleep would never let them in. The condition is tested before
    // each round and once more at the end, so a change made by the last round still counts.
    bool waitFor (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 1000 && ! condition(); ++i)
            test::SheetModel::pump (20);
        return condition();
    }

    // Calls the key handler directly, so no window or keyboard focus is needed. Return acts as the
    // primary button and Escape as the cancel button, or as a plain close where cancel is hidden.
    static void press (LinkToolSheet& sheet, int key) { sheet.keyPressed (juce::KeyPress (key)); }

    test::SheetModel s;
    test::LinkSandbox box;
    // Must come after s, whose temporary folder it names. The folder itself is created only in
    // SetUp(), before any test body runs.
    test::ScopedEnvironmentVariable tmpdir { "TMPDIR", (s.temp / "tmp").getFullPathName() };
};

TEST (LinkToolSheetMaths, TheBodyHeightFollowsTheStep)
{
    // Worked example for a text height of 100: the offer takes 100 + 14 + 28 + 22 = 164 with
    // recording and 100 + 14 - 10 = 104 without. The difference of 60 is 28 for the tick row and
    // 32 for the button row. A failure stays at 136 either way, because its report button keeps
    // the button row in place.
    struct Case
    {
        Phase phase;
        int withRecording, withoutRecording;
    };
    // Without recording there is no tick row and no record button; the report button stays.
    const Case cases[] = {
        { Phase::Offer, 100 + 14 + 28 + 22, 100 + 14 - 10 },
        { Phase::Failed, 100 + 14 + 22, 100 + 14 + 22 },
        { Phase::DownloadingTool, 100 + 14 + 36 + 22, 100 + 14 + 36 - 10 },
        { Phase::UpdatingTool, 100 + 14 + 36 + 22, 100 + 14 + 36 - 10 },
        { Phase::Done, 100 + 14 - 10, 100 + 14 - 10 },
        { Phase::SetupFailed, 100 + 14 + 22, 100 + 14 + 22 },
        { Phase::ReportForm, 100 + 102 - 10, 100 + 102 - 10 },
        { Phase::Sending, 100 + 14 - 10, 100 + 14 - 10 },
        { Phase::Sent, 100 + 14 - 10, 100 + 14 - 10 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (LinkToolSheet::heightFor (c.phase, 100, true), c.withRecording) << (int) c.phase;
        EXPECT_EQ (LinkToolSheet::heightFor (c.phase, 100, false), c.withoutRecording) << (int) c.phase;
    }
}

TEST_F (LinkSheet, NotNowRemembersTheDeclineOnlyWhenTicked)
{
    for (const bool ticked : { false, true })
    {
        offer();
        // The store outlives each pass, so the decline is reset to keep the passes independent.
        model().store->updateDocument ([] (LibraryDocument& doc) { doc.linkToolDeclined = false; });
        // Cleared so that the check at the end proves Escape set it.
        model().linkCancel = false;
        LinkToolSheet sheet (model(), true);
        EXPECT_EQ (sheet.phase, Phase::Offer);
        EXPECT_EQ (sheet.title, "Import from web pages");
        EXPECT_EQ (sheet.cancelButton.text, "Not now");
        EXPECT_EQ (sheet.primaryButton.text, "Get yt-dlp");
        EXPECT_TRUE (sheet.tickRow.isVisible());
        EXPECT_TRUE (sheet.recordButton.isVisible());
        EXPECT_FALSE (sheet.reportButton.isVisible());
        EXPECT_EQ (sheet.url, page);
        if (ticked)
            sheet.tickRow.onClick();

        // Escape stands for "Not now" here: it clears the prompt, raises the cancel flag and
        // stores the decline only if the row was ticked.
        press (sheet, juce::KeyPress::escapeKey);
        EXPECT_FALSE (model().linkToolPrompt.has_value());
        EXPECT_EQ (model().store->document().linkToolDeclined, ticked);
        EXPECT_TRUE (model().linkCancel.load());
    }
}

TEST_F (LinkSheet, RecordItInsteadClearsThePrompt)
{
    offer();
    // The sheet is told that recording is possible while the model's recordingAvailable returns
    // false. The button therefore shows, and its click ends in a rejection message instead of a
    // recording.
    LinkToolSheet sheet (model(), true);
    sheet.recordButton.onClick();
    EXPECT_FALSE (model().linkToolPrompt.has_value());
    EXPECT_EQ (model().rejectedMessage.value_or (""),
        "Recording isn't available on this computer, so that link can't be brought in.");
}

TEST_F (LinkSheet, WithoutRecordingNoStepOffersIt)
{
    raise (Kind::Other);
    // The overlay hands its second argument on to the sheets it creates, so false here removes
    // recording from each step below.
    PromptOverlay overlay (model(), false);
    overlay.setSize (900, 700);
    overlay.update();
    auto* sheet = dynamic_cast<LinkToolSheet*> (overlay.sheet.get());
    ASSERT_NE (sheet, nullptr);
    for (const auto phase : { Phase::Offer, Phase::Failed, Phase::DownloadingTool, Phase::UpdatingTool, Phase::Done,
             Phase::SetupFailed, Phase::ReportForm })
    {
        SCOPED_TRACE ((int) phase);
        // Jumps straight to a step without the work that normally leads there, so only texts,
        // visibility and size are under test.
        sheet->enter (phase);
        EXPECT_FALSE (sheet->recordButton.isVisible());
        EXPECT_FALSE (sheet->tickRow.isVisible());
        EXPECT_FALSE (sheet->body.containsIgnoreCase ("record")) << sheet->body;
        // Entering a step has to resize the sheet too, since steps differ in height.
        EXPECT_EQ (sheet->getHeight(), sheet->bodyHeight() + SheetBase::frameHeight);
    }
    // The report button keeps its place at the left of the row.
    sheet->enter (Phase::Failed);
    EXPECT_TRUE (sheet->reportButton.isVisible());
    EXPECT_EQ (sheet->reportButton.getX(), 18);

    // "Not now" cannot remember a decline that would always record.
    model().dismissLinkToolPrompt (false);
    overlay.update();
    offer();
    overlay.update();
    // The overlay has dropped the first sheet and built another, so the old pointer must not be
    // used again.
    sheet = dynamic_cast<LinkToolSheet*> (overlay.sheet.get());
    ASSERT_NE (sheet, nullptr);
    // Sets the tick on a hidden row, a state the user can't reach by clicking, to show that the
    // decline is ignored whenever recording is unavailable.
    sheet->tickRow.ticked = true;
    press (*sheet, juce::KeyPress::escapeKey);
    EXPECT_FALSE (model().store->document().linkToolDeclined);
}

TEST_F (LinkSheet, EachFailureKindHasItsTitleAndButtons)
{
    struct Case
    {
        Kind kind;
        bool afterUpdate;
        const char* title;
        const char* cancel; // "" when hidden
        const char* primary;
        const char* body;
    };
    // An update is offered only while it could still help. Stale and UnsupportedSite lose that
    // button once afterUpdate is true, and the body gains a sentence saying why. Kinds that no
    // download can cure, such as Network, leave just OK.
    const Case cases[] = {
        { Kind::WontRun, false, "yt-dlp won't start", "Not now", "Get a fresh copy", "It failed." },
        { Kind::Stale, false, "yt-dlp needs updating", "Not now", "Update yt-dlp", "It failed." },
        { Kind::BotCheck, false, "That link didn't import", "Not now", "Update yt-dlp", "It failed." },
        { Kind::UnsupportedSite, false, "That link didn't import", "Not now", "Update yt-dlp", "It failed." },
        { Kind::Stale, true, "That link didn't import", "", "OK",
            "It failed. yt-dlp is already up to date, so updating again won't help." },
        { Kind::UnsupportedSite, true, "That link didn't import", "", "OK",
            "It failed. yt-dlp is already up to date, so updating again won't help." },
        { Kind::NeedsJsRuntime, false, "That link didn't import", "Not now", "Get deno", "It failed." },
        { Kind::Cancelled, false, "That link didn't import", "", "OK", "It failed." },
        { Kind::Unavailable, false, "That link didn't import", "", "OK", "It failed." },
        { Kind::Network, false, "That link didn't import", "", "OK", "It failed." },
        { Kind::Other, false, "That link didn't import", "", "OK", "It failed." },
    };
    for (const auto& c : cases)
    {
        // The prompt has to exist before the sheet is built, because the constructor picks its
        // first step from it.
        raise (c.kind, c.afterUpdate);
        LinkToolSheet sheet (model(), true);
        SCOPED_TRACE ((int) c.kind);
        EXPECT_EQ (sheet.phase, Phase::Failed);
        EXPECT_EQ (sheet.title, c.title);
        EXPECT_EQ (sheet.cancelButton.text, c.cancel);
        // An empty cancel text in the table means the button is hidden, not merely blank.
        EXPECT_EQ (sheet.cancelButton.isVisible(), juce::String (c.cancel).isNotEmpty());
        EXPECT_EQ (sheet.primaryButton.text, c.primary);
        EXPECT_EQ (sheet.body, c.body);
        EXPECT_EQ (sheet.detail, "ERROR: last line");
        EXPECT_TRUE (sheet.reportButton.isVisible());
        EXPECT_TRUE (sheet.recordButton.isVisible());
        EXPECT_FALSE (sheet.tickRow.isVisible());
    }
}

TEST_F (LinkSheet, EscapeWhereCancelIsHiddenClosesWithoutCancelling)
{
    // The inner block destroys the first sheet before the next failure is raised, so only one
    // sheet watches the model at a time.
    raise (Kind::Network);
    {
        LinkToolSheet sheet (model(), true);
        model().linkCancel = false;
        // With no cancel button, Escape just dismisses the message. The cancel flag must stay
        // false, unlike after "Not now" on the offer.
        press (sheet, juce::KeyPress::escapeKey);
        EXPECT_FALSE (model().linkToolPrompt.has_value());
        EXPECT_FALSE (model().linkCancel.load());
    }

    raise (Kind::Stale);
    LinkToolSheet sheet (model(), true);
    sheet.enter (Phase::Done);
    EXPECT_EQ (sheet.title, "All done");
    EXPECT_FALSE (sheet.cancelButton.isVisible());
    EXPECT_EQ (sheet.primaryButton.text, "OK");
    EXPECT_TRUE (sheet.body.startsWith ("yt-dlp is installed."));
    // The same rule holds after success: closing the finished step must not look like a cancelled
    // import.
    press (sheet, juce::KeyPress::escapeKey);
    EXPECT_FALSE (model().linkToolPrompt.has_value());
    EXPECT_FALSE (model().linkCancel.load());
}

TEST_F (LinkSheet, DoneClosesItselfAfterItsDelay)
{
    raise (Kind::Stale);
    LinkToolSheet sheet (model(), true);
    sheet.enter (Phase::Done);
    // The interval is in milliseconds, so the finished step stays up for 3.5 seconds. The callback
    // is called by hand below to avoid the wait.
    EXPECT_EQ (sheet.getTimerInterval(), 3500);
    sheet.timerCallback();
    EXPECT_FALSE (model().linkToolPrompt.has_value());
    EXPECT_FALSE (model().linkCancel.load());

    // A failure that arrives first wins over the close.
    raise (Kind::Stale);
    sheet.enter (Phase::Done);
    // This raise sends no change message, so the timer callback has to compare serials itself
    // before closing. Without that check it would dismiss a failure the user has not seen.
    raise (Kind::Network);
    sheet.timerCallback();
    EXPECT_EQ (sheet.phase, Phase::Failed);
    EXPECT_TRUE (model().linkToolPrompt.has_value());
}

TEST_F (LinkSheet, ASerialIsTakenOnceAndBackRebuildsTheStep)
{
    raise (Kind::Network);
    LinkToolSheet sheet (model(), true);
    sheet.reportButton.onClick();
    EXPECT_EQ (sheet.phase, Phase::ReportForm);
    EXPECT_EQ (sheet.title, "Send a report to Orvanthe");
    EXPECT_EQ (sheet.cancelButton.text, "Back");
    EXPECT_EQ (sheet.primaryButton.text, "Send report");
    EXPECT_TRUE (sheet.emailField.isVisible());
    EXPECT_FALSE (sheet.reportButton.isVisible());
    sheet.noteField.editor.setText ("it was a live set", false);

    // Announces a change while the serial is unchanged. Change messages arrive asynchronously,
    // hence the pump. If the sheet took the same failure twice, it would leave the form and the
    // typed note would be lost.
    model().sendChangeMessage();
    test::SheetModel::pump (50);
    EXPECT_EQ (sheet.phase, Phase::ReportForm);
    EXPECT_EQ (sheet.noteField.editor.getText(), "it was a live set");

    model().linkCancel = false;
    // On the report form the cancel button reads "Back", so Escape returns to the failure, keeps
    // the prompt and doesn't cancel the import.
    press (sheet, juce::KeyPress::escapeKey);
    EXPECT_EQ (sheet.phase, Phase::Failed);
    EXPECT_EQ (sheet.body, "It failed.");
    EXPECT_TRUE (model().linkToolPrompt.has_value());
    EXPECT_FALSE (model().linkCancel.load());

    // A higher serial marks a new failure, so this time the change message does move the sheet on
    // to the new title.
    raise (Kind::Stale);
    model().sendChangeMessage();
    ASSERT_TRUE (waitFor ([&] { return sheet.title == "yt-dlp needs updating"; }));
    EXPECT_EQ (sheet.lastSerial, model().linkPromptSerial);
}

TEST_F (LinkSheet, ABadEmailAddressKeepsTheForm)
{
    const std::pair<const char*, bool> cases[] = {
        { "", true },
        { "   ", true },
        { "me", false },
        { "me@host", false },
        { "a.b@host", false },
        { "me@a.b@host", false },
        { " me@host.org ", true },
    };
    for (const auto& [address, accepted] : cases)
    {
        // An accepted address moves the sheet on to sending, so each case starts with its own
        // prompt and sheet.
        raise (Kind::Other);
        LinkToolSheet sheet (model(), true);
        sheet.reportButton.onClick();
        sheet.emailField.editor.setText (address, false);
        press (sheet, juce::KeyPress::returnKey);
        SCOPED_TRACE (address);
        // Checked without pumping: the step changes within the key press, before any result of the
        // sending can be delivered.
        EXPECT_EQ (sheet.phase, accepted ? Phase::Sending : Phase::ReportForm);
        EXPECT_EQ (sheet.detail,
            accepted ? juce::String()
                     : "That email address doesn't look right. Leave it empty if you'd rather not say.");
    }
}

TEST_F (LinkSheet, AReportThatCannotBeSentGoesToTheClipboard)
{
    raise (Kind::Other);
    LinkToolSheet sheet (model(), true);
    sheet.reportButton.onClick();
    press (sheet, juce::KeyPress::returnKey);
    EXPECT_EQ (sheet.phase, Phase::Sending);
    EXPECT_FALSE (sheet.cancelButton.isVisible());
    // Sent is also the step for a report that failed to go out; only the title and body tell the
    // two apart. Here the report server refuses the connection.
    ASSERT_TRUE (waitFor ([&] { return sheet.phase == Phase::Sent; }));
    EXPECT_EQ (sheet.title, "Couldn't send the report");
    // The expected address comes from a default LinkSettings, so the check follows that default
    // instead of repeating it here.
    EXPECT_TRUE (sheet.body.endsWith ("Paste it into an email to " + links::LinkSettings().supportEmail
        + " and it will reach the same place."));
    EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard().contains (page));
}

TEST_F (LinkSheet, AFailedDownloadOffersTheFileAndBackReturnsToIt)
{
    offer();
    LinkToolSheet sheet (model(), true);
    // The sheet has no overlay to size it in this test. Without a size, the progress rail checked
    // below would have no area.
    sheet.setSize (460, 400);
    press (sheet, juce::KeyPress::returnKey);
    EXPECT_EQ (sheet.phase, Phase::DownloadingTool);
    EXPECT_EQ (sheet.title, "Importing Packages");
    EXPECT_EQ (sheet.cancelButton.text, "Cancel");
    EXPECT_EQ (sheet.primaryButton.text, "Please wait");
    // About 30 ticks a second while the download runs, against the single long delay of the
    // finished step.
    EXPECT_EQ (sheet.getTimerInterval(), 33);
    EXPECT_FALSE (sheet.railArea.isEmpty());

    // The sandbox address refuses the download, which leads here and not to the Failed step. That
    // one is for imports; this one is for getting the tool and lets the user supply a file
    // instead.
    ASSERT_TRUE (waitFor ([&] { return sheet.phase == Phase::SetupFailed; }));
    EXPECT_EQ (sheet.title, "That didn't work");
    EXPECT_EQ (sheet.topic, "yt-dlp setup");
    EXPECT_TRUE (sheet.body.startsWith ("Couldn't download yt-dlp"));
    EXPECT_TRUE (sheet.body.endsWith ("\n\nIf you already have yt-dlp, drop the file here or choose it."));
    EXPECT_EQ (sheet.cancelButton.text, "Not now");
    EXPECT_EQ (sheet.primaryButton.text, juce::String::fromUTF8 ("Choose file\xe2\x80\xa6"));
    EXPECT_TRUE (sheet.railArea.isEmpty());

    const auto bodyBefore = sheet.body;
    // The report form can be opened from more than one step, so "Back" must return to the one it
    // came from with its text intact, including the invitation to drop a file.
    sheet.reportButton.onClick();
    press (sheet, juce::KeyPress::escapeKey);
    EXPECT_EQ (sheet.phase, Phase::SetupFailed);
    EXPECT_EQ (sheet.body, bodyBefore);

    // Only the yt-dlp setup can be completed with a file of the user's own. For deno the body is
    // left as given, and OK is the single way out.
    sheet.setupFailed ("Couldn't download deno.", "deno setup");
    EXPECT_EQ (sheet.body, "Couldn't download deno.");
    EXPECT_FALSE (sheet.cancelButton.isVisible());
    EXPECT_EQ (sheet.primaryButton.text, "OK");
}

TEST_F (LinkSheet, OnlyOneYtDlpFileMayBeDropped)
{
    offer();
    LinkToolSheet sheet (model(), true);
    // The name is matched without regard to case and may carry a suffix, as in "YT-DLP_linux". Two
    // files are refused even when both names fit.
    EXPECT_TRUE (sheet.isInterestedInFileDrag ({ "/somewhere/yt-dlp" }));
    EXPECT_TRUE (sheet.isInterestedInFileDrag ({ "/somewhere/YT-DLP_linux" }));
    EXPECT_FALSE (sheet.isInterestedInFileDrag ({ "/somewhere/ffmpeg" }));
    EXPECT_FALSE (sheet.isInterestedInFileDrag ({ "/a/yt-dlp", "/b/yt-dlp" }));

    // Dropping checks the name again instead of relying on the drag check, so a wrong file leaves
    // the step as it was.
    sheet.filesDropped ({ "/somewhere/ffmpeg" }, 0, 0);
    EXPECT_EQ (sheet.phase, Phase::Offer);

    // The name passes but the content can't run, so the sheet first shows the checking step and
    // then fails once the file is tried.
    const auto file = test::LinkSandbox::bytes (s.temp / "YT-DLP", "not a program");
    sheet.filesDropped ({ file.getFullPathName() }, 0, 0);
    EXPECT_EQ (sheet.phase, Phase::UpdatingTool);
    EXPECT_EQ (sheet.body, "Checking yt-dlp.");
    ASSERT_TRUE (waitFor ([&] { return sheet.phase == Phase::SetupFailed; }));
    EXPECT_EQ (sheet.topic, "yt-dlp setup");
}

TEST_F (LinkSheet, AnAdoptedToolImportsAndAFailureAfterTheUpdateOffersNoUpdate)
{
    const auto dropped = test::LinkSandbox::script ((s.temp / "dl").getChildFile ("yt-dlp"),
        "\nfor a in \"$@\"; do\n"
        "  [ \"$a\" = --version ] && { echo 2026.01.01; exit 0; }\n"
        "  [ \"$a\" = -U ] && { echo 'yt-dlp is up to date (2026.01.01)'; exit 0; }\n"
        "done\n"
        "echo 'ERROR: Unsupported URL: https://video.example.org/'; exit 1\n");
    offer();
    LinkToolSheet sheet (model(), true);
    // Dropping the file checks it, copies it into the store's Tools folder and then retries the
    // waiting link. The script refuses that link, so the sheet ends on Failed and not on
    // SetupFailed.
    sheet.filesDropped (juce::StringArray (dropped.getFullPathName()), 0, 0);
    ASSERT_TRUE (waitFor ([&] { return sheet.phase == Phase::Failed; }));
    EXPECT_TRUE (model().store->root().getChildFile ("Tools/yt-dlp").existsAsFile());
    EXPECT_EQ (sheet.failure.kind, Kind::UnsupportedSite);
    EXPECT_FALSE (sheet.afterUpdate);
    EXPECT_EQ (sheet.primaryButton.text, "Update yt-dlp");

    // Return now runs the update and tries the link again. The second failure has the same kind
    // but arrives with afterUpdate set, which takes the update button away and prevents an endless
    // round of updates.
    press (sheet, juce::KeyPress::returnKey);
    EXPECT_EQ (sheet.phase, Phase::UpdatingTool);
    EXPECT_EQ (sheet.body, "Updating yt-dlp.");
    ASSERT_TRUE (waitFor ([&] { return sheet.phase == Phase::Failed; }));
    EXPECT_TRUE (sheet.afterUpdate);
    EXPECT_EQ (sheet.title, "That link didn't import");
    EXPECT_TRUE (sheet.body.endsWith (" yt-dlp is already up to date, so updating again won't help."));
    EXPECT_FALSE (sheet.cancelButton.isVisible());
    EXPECT_EQ (sheet.primaryButton.text, "OK");
    // One failure before the update and one after it, counted from 0.
    EXPECT_EQ (sheet.lastSerial, 2);
}

TEST_F (LinkSheet, TheChooserStartsInTheXdgDownloadFolder)
{
    const auto home = s.temp / "home";
    const auto config = s.temp / "config";
    test::ScopedEnvironmentVariable homeVariable { "HOME", home.getFullPathName() };
    test::ScopedEnvironmentVariable configVariable { "XDG_CONFIG_HOME", config.getFullPathName() };
    home.createDirectory();
    // The lookup is tried from the weakest choice to the strongest: the home folder alone, then
    // its Downloads folder, then the folder named in user-dirs.dirs. Each call has to read the
    // environment and disk afresh, since the answer changes between calls.
    EXPECT_EQ (LinkToolSheet::downloadFolder(), home);

    home.getChildFile ("Downloads").createDirectory();
    EXPECT_EQ (LinkToolSheet::downloadFolder(), home.getChildFile ("Downloads"));

    config.createDirectory();
    config.getChildFile ("user-dirs.dirs")
        .replaceWithText ("# written by xdg-user-dirs-update\n"
                          "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    // $HOME in the file must be expanded for this folder to be found. It wins although Downloads
    // still exists.
    home.getChildFile ("Fetched").createDirectory();
    EXPECT_EQ (LinkToolSheet::downloadFolder(), home.getChildFile ("Fetched"));
}

TEST_F (LinkSheet, TheTextKeepsWhatTheRowsBelowLeaveInEveryStep)
{
    raise (Kind::Other);
    LinkToolSheet sheet (model(), true);
    for (const auto phase :
        { Phase::Failed, Phase::UpdatingTool, Phase::Done, Phase::SetupFailed, Phase::ReportForm, Phase::Sent })
    {
        sheet.enter (phase);
        sheet.setSize (460, sheet.bodyHeight() + SheetBase::frameHeight);
        // With a text height of 0, heightFor() returns just the space of the other rows, for
        // example 14 + 22 = 36 for Failed. Subtracting that from the body leaves the measured
        // text, and the text area gets 4 pixels more.
        const int textHeight = sheet.bodyHeight() - LinkToolSheet::heightFor (phase, 0, true);
        SCOPED_TRACE ((int) phase);
        EXPECT_EQ (sheet.textArea.getHeight(), textHeight + 4);
        // 18 pixels of margin on each side.
        EXPECT_EQ (sheet.textArea.getWidth(), 460 - 36);
        EXPECT_EQ (sheet.railArea.isEmpty(), phase != Phase::UpdatingTool);
    }
    sheet.enter (Phase::UpdatingTool);
    sheet.setSize (460, sheet.bodyHeight() + SheetBase::frameHeight);
    EXPECT_EQ (sheet.railArea.getHeight(), 6);
    EXPECT_EQ (sheet.statusArea.getY(), sheet.railArea.getBottom() + 4);
    EXPECT_EQ (sheet.recordButton.getY(), sheet.statusArea.getBottom() + 10);

    // A longer detail makes the sheet taller by the added text alone.
    sheet.enter (Phase::Failed);
    const int before = sheet.bodyHeight();
    sheet.failure.detail = juce::String::repeatedString ("a long last line of the tool ", 20);
    // The detail becomes part of the text only when the step is entered again.
    sheet.enter (Phase::Failed);
    EXPECT_GT (sheet.bodyHeight(), before);
    // Measures the same text at the same width independently of the sheet. The height is rounded
    // up, because rounding down could cut off the last line.
    juce::TextLayout layout;
    layout.createLayout (sheet.text(), 460 - 36);
    EXPECT_EQ (
        sheet.bodyHeight(), LinkToolSheet::heightFor (Phase::Failed, (int) std::ceil (layout.getHeight()), true));
}

TEST (TickRowPainting, TheTickShowsOnlyWhenTicked)
{
    // Dark mode is a global switch, and the check for a dark tick colour below holds only in the
    // light theme.
    Theme::darkMode = false;
    TickRow row ("Don't ask again, always record");
    row.setSize (200, 20);
    // Paints on a fully transparent image, so an alpha of 0 proves that nothing was drawn at a
    // pixel. The first pixel lies on the tick, the second on the edge of the box, which must look
    // the same in both states.
    const auto pixelAtTick = [&row]
    {
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        juce::Graphics g (image);
        row.paintEntireComponent (g, false);
        return std::make_pair (image.getPixelAt (11, 9), image.getPixelAt (3, 9));
    };
    const auto [untickedTick, untickedBox] = pixelAtTick();
    EXPECT_EQ (untickedTick.getAlpha(), 0);
    EXPECT_GT (untickedBox.getAlpha(), 128);

    row.onClick();
    EXPECT_TRUE (row.ticked);
    const auto [tickedTick, tickedBox] = pixelAtTick();
    EXPECT_GT (tickedTick.getAlpha(), 100);
    EXPECT_LT (tickedTick.getRed(), 0x60);
    EXPECT_EQ (tickedBox, untickedBox);
}

TEST_F (LinkSheet, TheOverlayShowsTheSheetAndRecentresItPerStep)
{
    PromptOverlay overlay (model(), true);
    overlay.setSize (900, 700);
    raise (Kind::Network);
    overlay.update();
    auto* sheet = dynamic_cast<LinkToolSheet*> (overlay.sheet.get());
    ASSERT_NE (sheet, nullptr);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (sheet->getWidth(), 460);
    EXPECT_EQ (sheet->getHeight(), sheet->bodyHeight() + SheetBase::frameHeight);

    const int before = sheet->getHeight();
    sheet->reportButton.onClick();
    // No update() follows the click: the new step itself must make the overlay resize and centre
    // the sheet. A height of 300, for instance, would put the top at (700 - 300) / 2 = 200.
    EXPECT_EQ (sheet->getHeight(), sheet->bodyHeight() + SheetBase::frameHeight);
    EXPECT_NE (sheet->getHeight(), before);
    EXPECT_EQ (sheet->getY(), (700 - sheet->getHeight()) / 2);

    model().dismissLinkToolPrompt (false);
    overlay.update();
    EXPECT_EQ (overlay.sheet, nullptr);
    EXPECT_FALSE (overlay.isVisible());
}

} // namespace
} // namespace orvanthe
