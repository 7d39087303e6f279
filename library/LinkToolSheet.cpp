/*
 * Runs one sheet as a state machine: enter() is the single place where the phase changes, and it
 * sets the text, buttons, visible rows and timer for it. The set-up jobs report back through
 * toolCallback(), which leads to SetupFailed, or starts the link's fetch and goes to Done.
 * Failures of the link itself arrive in model.linkToolPrompt and are picked up by
 * takeNewFailure(), called from the constructor, the change listener and the timer. The failure
 * and topic kept here also feed the report. heightFor() and layoutBody() describe the same rows
 * and have to change together.
 */
#include "library/LinkToolSheet.h"

#include "look/Theme.h"
#include "library/SheetKeys.h"

#include <algorithm>
#include <cmath>

namespace orvanthe
{

namespace
{
using Kind = links::tool::FailureKind;

const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

// These are the failures for which a newer yt-dlp is offered as the remedy; enter() offers it once
// and, after an update, explains that another won't help.
bool offersUpdate (Kind kind)
{
    return kind == Kind::Stale || kind == Kind::BotCheck || kind == Kind::UnsupportedSite;
}

bool showsRecordButton (LinkToolSheet::Phase p, bool recording)
{
    using P = LinkToolSheet::Phase;
    return recording && (p == P::Offer || p == P::Failed || p == P::SetupFailed || LinkToolSheet::isToolStep (p));
}

// "Always record" means nothing where recording is not available.
bool showsTickRow (LinkToolSheet::Phase p, bool recording)
{
    return recording && p == LinkToolSheet::Phase::Offer;
}

bool showsReportButton (LinkToolSheet::Phase p)
{
    return p == LinkToolSheet::Phase::Failed || p == LinkToolSheet::Phase::SetupFailed;
}
}

LinkToolSheet::LinkToolSheet (PlayerModel& playerModel, bool canRecord)
    : SheetBase ({}, 460)
    , model (playerModel)
    , recordingAvailable (canRecord)
{
    if (model.linkToolPrompt)
        url = model.linkToolPrompt->url;

    addChildComponent (recordButton);
    addChildComponent (reportButton);
    addChildComponent (tickRow);
    addChildComponent (emailField);
    addChildComponent (noteField);
    recordButton.onClick = [this] { model.recordLinkInstead (url); };
    reportButton.onClick = [this] { enter (Phase::ReportForm); };
    SheetKeys::wire (emailField.editor, *this);
    SheetKeys::wire (noteField.editor, *this);
    model.addChangeListener (this);

    if (! takeNewFailure())
        enter (Phase::Offer);
}

LinkToolSheet::~LinkToolSheet()
{
    model.removeChangeListener (this);
    stopTimer();
    chooser.reset();
}

bool LinkToolSheet::isToolStep (Phase p)
{
    return p == Phase::DownloadingTool || p == Phase::DownloadingRuntime || p == Phase::UpdatingTool;
}

void LinkToolSheet::setButtons (
    const juce::String& cancelLabel, const juce::String& primaryLabel, std::function<void()> primary)
{
    // An empty label hides Cancel, and that has a second effect: the action from restoreCancel()
    // stops the import only while the button is visible.
    cancelButton.text = cancelLabel;
    cancelButton.setVisible (cancelLabel.isNotEmpty());
    cancelButton.repaint();
    primaryButton.text = primaryLabel;
    primaryButton.repaint();
    onPrimary = std::move (primary);
}

void LinkToolSheet::enter (Phase next)
{
    // Remembers where Back leads. The report button shows only in Failed and SetupFailed, so going
    // back through it never restarts a download, and enter() can rebuild either text from the kept
    // failure.
    if (next == Phase::ReportForm && phase != Phase::ReportForm)
        savedPhase = phase;
    phase = next;
    stopTimer();
    detail = {};

    tickRow.setVisible (showsTickRow (phase, recordingAvailable));
    recordButton.setVisible (showsRecordButton (phase, recordingAvailable));
    reportButton.setVisible (showsReportButton (phase));
    emailField.setVisible (phase == Phase::ReportForm);
    noteField.setVisible (phase == Phase::ReportForm);

    const auto dismissAction = [this] { dismiss(); };
    switch (phase)
    {
        case Phase::Offer:
            title = "Import from web pages";
            body = "To import from a web page, Orvanthe needs yt-dlp, a free tool. It downloads once and takes about a "
                   "minute.\n\n";
            if (recordingAvailable)
                body << "Or play the page in your browser and record it.\n\n";
            body << "Only import material you're entitled to use. How you use yt-dlp is your responsibility.";
            setButtons ("Not now", "Get yt-dlp", [this] { enter (Phase::DownloadingTool); });
            break;

        case Phase::Failed:
        {
            const bool update = offersUpdate (failure.kind);
            title = failure.kind == Kind::Stale && ! afterUpdate ? "yt-dlp needs updating"
                : failure.kind == Kind::WontRun                  ? "yt-dlp won't start"
                                                                 : "That link didn't import";
            body = failure.message;
            detail = failure.detail;
            // The order picks one remedy. For example, BotCheck offers the update while
            // afterUpdate is false; with afterUpdate true it reaches the last branch, which adds
            // the sentence about being up to date and leaves only OK.
            if (failure.kind == Kind::WontRun)
                setButtons ("Not now", "Get a fresh copy", [this] { enter (Phase::DownloadingTool); });
            else if (update && ! afterUpdate)
                setButtons ("Not now", "Update yt-dlp", [this] { startUpdate(); });
            else if (failure.kind == Kind::NeedsJsRuntime)
                setButtons ("Not now", "Get deno", [this] { enter (Phase::DownloadingRuntime); });
            else
            {
                if (update)
                    body << " yt-dlp is already up to date, so updating again won't help.";
                setButtons ({}, "OK", dismissAction);
            }
            break;
        }

        case Phase::DownloadingTool:
        case Phase::DownloadingRuntime:
        {
            const bool runtime = phase == Phase::DownloadingRuntime;
            title = "Importing Packages";
            body = runtime
                ? "Downloading deno. This takes about a minute, and your link will try again as soon as it's "
                  "ready."
                : "Downloading yt-dlp. This takes about a minute, and your link will import as soon as it's "
                  "ready.";
            setButtons ("Cancel", "Please wait", {});
            // Entering these phases starts the download itself, so enter() must not be used with
            // them merely to redraw. The rail is reset first so it doesn't begin from an earlier
            // job's progress.
            rail = {};
            startTimer (33);
            if (runtime)
                model.downloadJsRuntime (toolCallback (true, false));
            else
                model.downloadLinkTool (toolCallback (false, false));
            break;
        }

        case Phase::UpdatingTool:
            title = "Importing Packages";
            setButtons ("Cancel", "Please wait", {});
            startTimer (33);
            break;

        case Phase::Done:
            title = "All done";
            body = toolName + " is installed. Your link is importing now; "
                + (recordingAvailable ? "the box under the recorder" : "the link box")
                + " shows its progress, and the naming sheet will appear when it's in.";
            setButtons ({}, "OK", dismissAction);
            // The timer serves as a single delay here: after 3.5 seconds timerCallback() closes
            // the sheet, unless a new failure turned up by then.
            startTimer (3500);
            break;

        case Phase::SetupFailed:
            title = "That didn't work";
            body = failure.message;
            // topic has to match the text toolCallback() passes to setupFailed() exactly; choosing
            // a file only helps with yt-dlp, so a failed deno set-up gets a plain OK.
            if (topic == "deno setup")
                setButtons ({}, "OK", dismissAction);
            else
            {
                body << "\n\nIf you already have yt-dlp, drop the file here or choose it.";
                setButtons ("Not now", "Choose file" + ellipsis, [this] { chooseFile(); });
            }
            break;

        case Phase::ReportForm:
            title = "Send a report to Orvanthe";
            body = "This sends Orvanthe the link, what went wrong, what yt-dlp printed, and the versions of Orvanthe, "
                   "yt-dlp and your system. Nothing from your library.";
            setButtons ("Back", "Send report", [this] { send(); });
            break;

        case Phase::Sending:
            title = "Send a report to Orvanthe";
            body = "Sending" + ellipsis;
            setButtons ({}, "Please wait", {});
            break;

        case Phase::Sent:
            title = "Report sent";
            body = "Thank you. The report is with Orvanthe now.";
            setButtons ({}, "OK", dismissAction);
            break;
    }

    if (phase == Phase::ReportForm)
        onCancel = [this] { back(); };
    else
        restoreCancel();

    relayout();
    if (phase == Phase::ReportForm)
        noteField.editor.grabKeyboardFocus();
}

// The actions replace onPrimary and onCancel while one of them runs, so each is a single call
// of a member function: nothing of the running closure is touched after the switch.
void LinkToolSheet::startUpdate()
{
    enter (Phase::UpdatingTool);
    // enter() has already laid out the sheet with the previous body, so the new text needs a
    // second layout.
    body = "Updating yt-dlp.";
    relayout();
    model.updateLinkTool (toolCallback (false, true));
}

void LinkToolSheet::back()
{
    restoreCancel();
    enter (savedPhase);
}

void LinkToolSheet::restoreCancel()
{
    onCancel = [this]
    {
        // Where Cancel is hidden, Escape only closes the sheet: an import it just started goes on.
        if (cancelButton.isVisible())
            model.cancelLink();
        // The tick counts only while its row is visible, so a box ticked in the offer has no
        // effect when the sheet is closed from a later phase.
        model.dismissLinkToolPrompt (tickRow.isVisible() && tickRow.ticked);
    };
}

void LinkToolSheet::dismiss()
{
    model.dismissLinkToolPrompt (false);
}

void LinkToolSheet::relayout()
{
    // The height depends on the phase and text, so the parent gets to place the sheet again; in
    // the constructor there is no parent yet. JUCE calls resized() by itself only when the size
    // changes, so it's called directly for phases that swap rows at equal height.
    if (auto* parent = getParentComponent())
        parent->resized();
    resized();
    repaint();
}

std::function<void (juce::String)> LinkToolSheet::toolCallback (bool runtime, bool update)
{
    // The job may outlast the sheet; if the sheet is gone, the result is dropped and no fetch
    // starts from here. Empty text means success, other text is the error message.
    return [safe = juce::Component::SafePointer<LinkToolSheet> (this), runtime, update] (juce::String text)
    {
        auto* sheet = safe.getComponent();
        if (sheet == nullptr)
            return;
        if (text.isNotEmpty())
        {
            sheet->setupFailed (text, runtime ? "deno setup" : "yt-dlp setup");
            return;
        }
        sheet->toolName = runtime ? "deno" : "yt-dlp";
        sheet->model.fetchLinkWithTool (sheet->url, false, update);
        sheet->enter (Phase::Done);
    };
}

void LinkToolSheet::setupFailed (const juce::String& message, const juce::String& setupTopic)
{
    // Set-up errors come as plain text; wrapping them as Kind::Other lets SetupFailed and the
    // report use failure in the same way as for a link.
    failure = links::tool::Failure { Kind::Other, message, {}, {}, 0 };
    topic = setupTopic;
    enter (Phase::SetupFailed);
}

bool LinkToolSheet::takeNewFailure()
{
    const auto& prompt = model.linkToolPrompt;
    // The serial keeps one failure from being taken twice, as the timer and the listener both look
    // here. lastSerial starts at 0, so a first failure with serial 0 would be ignored. A true
    // result means that enter() has already run and the caller should leave the phase alone.
    if (! prompt || ! prompt->failure || prompt->serial == lastSerial)
        return false;
    lastSerial = prompt->serial;
    failure = *prompt->failure;
    afterUpdate = prompt->afterUpdate;
    topic = "link";
    enter (Phase::Failed);
    return true;
}

void LinkToolSheet::adopt (const juce::File& file)
{
    enter (Phase::UpdatingTool);
    body = "Checking yt-dlp.";
    relayout();
    model.adoptLinkTool (file, toolCallback (false, false));
}

juce::File LinkToolSheet::downloadFolder()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    auto config = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto configFolder = juce::File::isAbsolutePath (config) ? juce::File (config) : home.getChildFile (".config");

    juce::StringArray lines;
    configFolder.getChildFile ("user-dirs.dirs").readLines (lines);
    for (const auto& line : lines)
    {
        if (! line.trim().startsWith ("XDG_DOWNLOAD_DIR="))
            continue;
        // With home /home/me, the line XDG_DOWNLOAD_DIR="$HOME/Files" gives /home/me/Files. A
        // value that is relative or no existing folder is passed over, and the search ends at
        // ~/Downloads or the home folder itself.
        const auto value = line.fromFirstOccurrenceOf ("=", false, false)
                               .trim()
                               .unquoted()
                               .replace ("$HOME", home.getFullPathName());
        if (juce::File::isAbsolutePath (value) && juce::File (value).isDirectory())
            return juce::File (value);
    }
    const auto downloads = home.getChildFile ("Downloads");
    return downloads.isDirectory() ? downloads : home;
}

void LinkToolSheet::chooseFile()
{
    // The chooser is a member because a juce::FileChooser has to live until its asynchronous
    // dialog is finished; a cancelled dialog gives no results.
    chooser
        = std::make_unique<juce::FileChooser> ("Choose the yt-dlp you downloaded", downloadFolder(), juce::String());
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [safe = juce::Component::SafePointer<LinkToolSheet> (this)] (const juce::FileChooser& fc)
        {
            auto* sheet = safe.getComponent();
            const auto results = fc.getResults();
            if (sheet == nullptr || results.isEmpty())
                return;
            const auto file = results.getFirst();
            if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
                sheet->adopt (file);
        });
}

void LinkToolSheet::send()
{
    const auto email = emailField.editor.getText().trim();
    // Only a rough check: the part after the last @ has to contain a dot, so a text ending in
    // @example is refused and one ending in @example.org passes. An empty address is allowed.
    if (email.isNotEmpty()
        && (! email.contains ("@") || ! email.fromLastOccurrenceOf ("@", false, false).contains (".")))
    {
        detail = "That email address doesn't look right. Leave it empty if you'd rather not say.";
        relayout();
        return;
    }

    enter (Phase::Sending);
    model.sendLinkReport (failure, topic, email, noteField.editor.getText(),
        [safe = juce::Component::SafePointer<LinkToolSheet> (this)] (juce::String error, juce::String reportText)
        {
            auto* sheet = safe.getComponent();
            if (sheet == nullptr)
                return;
            if (error.isEmpty())
            {
                sheet->enter (Phase::Sent);
                return;
            }
            juce::SystemClipboard::copyTextToClipboard (reportText);
            // A failed report reuses the Sent phase for its OK button; enter() writes the success
            // texts, so title and body are replaced after it and laid out again.
            sheet->enter (Phase::Sent);
            sheet->title = "Couldn't send the report";
            sheet->body = error + "\n\nThe report is copied to your clipboard. Paste it into an email to "
                + sheet->model.linkSettings.supportEmail + " and it will reach the same place.";
            sheet->relayout();
        });
}

//==============================================================================
void LinkToolSheet::timerCallback()
{
    // A new failure is checked for first, so that a link failing within the 3.5 seconds of Done is
    // explained rather than closed away.
    if (takeNewFailure())
        return;
    if (phase == Phase::Done)
    {
        stopTimer();
        dismiss();
        return;
    }
    rail = rail.next (model.linkProgress);
    repaint();
}

void LinkToolSheet::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! takeNewFailure() && isToolStep (phase))
        repaint();
}

bool LinkToolSheet::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One file at a time, recognised by its name alone: yt-dlp_linux is accepted, and capitals
    // don't matter.
    return files.size() == 1 && juce::File (files[0]).getFileName().startsWithIgnoreCase ("yt-dlp");
}

void LinkToolSheet::filesDropped (const juce::StringArray& files, int, int)
{
    if (isInterestedInFileDrag (files))
        adopt (juce::File (files[0]));
}

//==============================================================================
juce::AttributedString LinkToolSheet::text() const
{
    juce::AttributedString result;
    result.append (body, AppFonts::font (11.0f, AppFonts::Weight::Regular), Theme::ink());
    if (detail.isNotEmpty())
        result.append ("\n\n" + detail, AppFonts::font (10.0f, AppFonts::Weight::Regular), Theme::inkMuted());
    return result;
}

int LinkToolSheet::heightFor (Phase p, int textHeight, bool recording)
{
    // Every phase leaves the text 4 px more than it measured. Offer with recording and text 100
    // high gives 100 + 14 + 28 + 22 = 164; layoutBody() takes 32 for the buttons and 28 for the
    // tick row, leaving 104. Without a button row, -10 takes back the gap counted for it.
    return textHeight + (p == Phase::ReportForm ? 102 : 14) + (isToolStep (p) ? 36 : 0)
        + (showsTickRow (p, recording) ? 28 : 0)
        + (showsRecordButton (p, recording) || showsReportButton (p) ? 22 : -10);
}

int LinkToolSheet::bodyHeight() const
{
    juce::TextLayout layout;
    // Wraps the text as paint() will, so 36 has to equal the width lost to the sheet's margins;
    // rounding up keeps the last line whole.
    layout.createLayout (text(), (float) std::max (1, width - 36));
    return heightFor (phase, (int) std::ceil (layout.getHeight()), recordingAvailable);
}

void LinkToolSheet::layoutBody (juce::Rectangle<int> area)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth();
    int h = area.getHeight();

    if (recordButton.isVisible() || reportButton.isVisible())
    {
        // Rows are taken from the bottom upwards, and h is what remains above them. Each min()
        // keeps h from going below zero: with 15 px left a button row gets 15, its gap 0 and the
        // rows above it nothing.
        const int r = std::min (h, 22);
        const int rowY = y + h - r;
        const int recordWidth = std::min (w, recordButton.preferredWidth());
        recordButton.setBounds (x, rowY, recordWidth, r);
        int left = x;
        int rest = w;
        if (recordButton.isVisible())
        {
            left += recordWidth;
            rest -= recordWidth;
            const int gap = std::min (rest, 8);
            left += gap;
            rest -= gap;
        }
        reportButton.setBounds (left, rowY, std::min (rest, reportButton.preferredWidth()), r);
        h -= r;
        h -= std::min (h, 10);
    }

    if (tickRow.isVisible())
    {
        const int r = std::min (h, 20);
        tickRow.setBounds (x, y + h - r, w, r);
        h -= r;
        h -= std::min (h, 8);
    }

    if (phase == Phase::ReportForm)
    {
        for (auto* field : { &noteField, &emailField })
        {
            const int r = std::min (h, 36);
            field->setBounds (x, y + h - r, w, r);
            h -= r;
            h -= std::min (h, 8);
        }
    }

    // paint() draws progress only where railArea has a size, so both areas are emptied to keep an
    // earlier phase's rail from staying on screen.
    railArea = {};
    statusArea = {};
    if (isToolStep (phase))
    {
        const int s = std::min (h, 14);
        statusArea = { x, y + h - s, w, s };
        h -= s;
        h -= std::min (h, 4);
        const int r = std::min (h, 6);
        railArea = { x, y + h - r, w, r };
        h -= r;
        h -= std::min (h, 12);
    }

    textArea = { x, y, w, h };
}

void LinkToolSheet::paint (juce::Graphics& g)
{
    SheetBase::paint (g);

    juce::TextLayout layout;
    layout.createLayout (text(), (float) std::max (1, textArea.getWidth()));
    layout.draw (g, textArea.toFloat());

    if (railArea.getWidth() > 0 && railArea.getHeight() > 0)
    {
        if (rail.drawn >= 0.0)
            drawProgressRail (g, railArea.toFloat(), rail.drawn, 3.0f);
        g.setColour (Theme::inkMuted());
        g.setFont (AppFonts::font (10.0f, AppFonts::Weight::Regular));
        g.drawText (model.linkStatusLine(), statusArea, juce::Justification::centredLeft, true);
    }
}

} // namespace orvanthe
