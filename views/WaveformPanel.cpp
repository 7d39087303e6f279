/*
 * Lays out the player area and keeps it in step with the model. refresh is the hub: it sets the
 * parts' text and visibility from the model, then calls resized, which gives space only to visible
 * optional parts and leaves the rest to the canvas. The cheat sheet and the video have their own
 * steps, as one lives in a separate call-out and the other depends on recording, open prompts and
 * a file on disk.
 */
#include "views/WaveformPanel.h"

#include "look/Theme.h"
#include "views/SheetHolder.h"

namespace orvanthe
{

namespace
{
constexpr int panelMargin = 18;
constexpr int panelHeaderHeight = 22;
constexpr int gap = 10;
constexpr int stackGap = 11;
constexpr int keyboardHeight = 74;
constexpr int eqHeight = 178;

// refreshVideo hides the video while one of these is set. A prompt added to the model needs an
// entry here too, or the video stays up during it.
bool sheetPending (const PlayerModel& m)
{
    return m.stagedImports || m.infoPrompt || m.pendingDelete || m.pendingNoteDelete || m.notePrompt || m.groupPrompt
        || m.noteGroupPrompt || m.linkToolPrompt;
}

// The display's user area still holds the window's title bar: a call-out keeps under the window's
// top edge, rising over the bar only as far as a tall one needs to stay on the screen.
juce::Rectangle<int> callOutArea (const juce::Component& window, juce::Rectangle<int> target, int height)
{
    // In a user area from 0 to 1080 with the window's top at 30, a call-out 400 high keeps 30 as
    // its upper limit. One 1060 high gets 20, and one 1200 high gets 0, the top of the area.
    const auto area = juce::Desktop::getInstance().getDisplays().getDisplayForRect (target)->userArea;
    return area.withTop (std::max (area.getY(), std::min (window.getScreenY(), area.getBottom() - height)));
}
} // namespace

WaveformPanel::CheatSheetPopup::CheatSheetPopup (juce::CallOutBox* launched) : box (launched) {}

// A launched call-out deletes itself once dismissed, by the user or from here. The SafePointer
// then reads null and nothing is left to do.
WaveformPanel::CheatSheetPopup::~CheatSheetPopup()
{
    if (auto* b = box.getComponent())
        b->dismiss();
}

WaveformPanel::WaveformPanel (PlayerModel& modelIn, std::unique_ptr<VideoSurface> videoSurface)
    : model (modelIn), timeReadout (modelIn), loopChip (modelIn), canvas (modelIn),
      eqPanel (std::make_unique<EQPanel> (modelIn)), keyboard (std::make_unique<PianoKeyboard> (modelIn)),
      controlBar (modelIn, false), banner (std::make_unique<RecordingBanner> (modelIn)),
      video (std::make_unique<VideoOverlay> (modelIn, std::move (videoSurface)))
{
    banner->onTick = [this] { canvas.repaint(); };
    addChildComponent (*banner);

    title.setText ("Orvanthe");
    title.size = 13.0f;
    title.weight = AppFonts::Weight::Bold;
    subtitle.size = 10.0f;
    subtitle.weight = AppFonts::Weight::Regular;
    subtitle.muted = true;
    addAndMakeVisible (title);
    addAndMakeVisible (subtitle);
    addAndMakeVisible (timeReadout);
    addChildComponent (loopChip);

    themeButton.fixedWidth = 26;
    themeButton.onClick = [this] { model.setDarkMode (! model.darkMode); };
    addAndMakeVisible (themeButton);
    // Drawn as a sign, the "?" stands 10 px tall; in the 10 px button font it had 6.
    helpButton.signHeight = 10.0f;
    helpButton.onClick = [this] { model.setCheatSheetOpen (! model.cheatSheetOpen); };
    addAndMakeVisible (helpButton);

    canvas.setComponentID ("waveform-canvas");
    canvas.setOpaque (false);
    addAndMakeVisible (canvas);
    // As a child of the canvas the video lies over the waveform and is placed in the canvas's
    // coordinates.
    canvas.addChildComponent (*video);

    addChildComponent (*eqPanel);
    addChildComponent (*keyboard);
    addAndMakeVisible (controlBar);

    // Comes last because it reaches into all the parts; it also gives the hidden ones their first
    // visibility.
    refresh();
}

WaveformPanel::~WaveformPanel()
{
    // Taken down while the canvas and the other members still exist: the video is the canvas's
    // child, and the banner's tick repaints the canvas.
    video.reset();
    banner.reset();
    cheatSheet.reset();
}

void WaveformPanel::resized()
{
    // Each part cuts its strip off what remains, so the order of the cuts is the layout: header at
    // the top, control bar at the bottom, keyboard above it, EQ panel above that. With both
    // optional parts shown, the canvas is 74 + 11 + 178 + 11 = 274 px lower.
    auto area = getLocalBounds().reduced (panelMargin);
    auto header = area.removeFromTop (panelHeaderHeight);
    area.removeFromTop (gap);

    // Fills the header from the right edge inwards, so the first call gets the rightmost slot. A
    // hidden loop chip is skipped along with its gap, and the time readout moves right.
    const auto placeRight = [&header] (juce::Component& c, int slotWidth, int w, int h) {
        c.setBounds (header.removeFromRight (slotWidth).withSizeKeepingCentre (w, h));
        header.removeFromRight (gap);
    };
    placeRight (helpButton, helpButton.preferredWidth(), helpButton.preferredWidth(), 22);
    placeRight (themeButton, 26, 26, 22);
    if (loopChip.isVisible())
        placeRight (loopChip, 129, 129, 19);
    placeRight (timeReadout, 104, 104, 13);

    title.setBounds (header.removeFromLeft (AppFonts::textWidth (title.text, 13.0f, AppFonts::Weight::Bold) + 2));
    if (subtitle.text.isNotEmpty())
    {
        header.removeFromLeft (gap);
        subtitle.setBounds (
            header.removeFromLeft (AppFonts::textWidth (subtitle.text, 10.0f, AppFonts::Weight::Regular) + 2));
    }
    else
    {
        subtitle.setBounds ({});
    }

    controlBar.setBounds (area.removeFromBottom (controlBar.preferredHeight (area.getWidth())));
    area.removeFromBottom (stackGap);
    if (keyboard->isVisible())
    {
        keyboard->setBounds (area.removeFromBottom (keyboardHeight));
        area.removeFromBottom (stackGap);
    }
    if (eqPanel->isVisible())
    {
        eqPanel->setBounds (area.removeFromBottom (eqHeight));
        area.removeFromBottom (stackGap);
    }
    canvas.setBounds (area);

    if (banner != nullptr)
        banner->setBounds (canvas.getBounds().withSizeKeepingCentre (320, 86));
    // Needs the canvas's new bounds, so it follows canvas.setBounds.
    video->placeFromModel();
}

void WaveformPanel::paint (juce::Graphics& g)
{
    g.fillAll (Theme::surface());
    g.setColour (Theme::line());
    g.drawRect (getLocalBounds(), 1);

    // The line sits in the middle of the 11 px stackGap: 5 px free, 1 px of line, 5 px free.
    const auto divider = [&] (const juce::Component& c)
    { g.fillRect (panelMargin, c.getBottom() + 5, getWidth() - 2 * panelMargin, 1); };
    divider (canvas);
    if (eqPanel->isVisible())
        divider (*eqPanel);
    if (keyboard->isVisible())
        divider (*keyboard);
}

void WaveformPanel::refresh()
{
    const bool recording = model.recorder.isRecording();
    // Compared with the last state so that the banner is raised when a recording starts and not at
    // each refresh.
    if (recording != bannerShown)
    {
        bannerShown = recording;
        banner->setVisible (recording);
        if (recording)
            banner->toFront (false);
        resized();
        repaint();
    }

    refreshTitle();

    if (model.darkMode)
    {
        themeButton.icon = Icon::Sun;
        themeButton.signHeight = 14.0f;
        themeButton.rotation = 0.0f;
        themeButton.setTooltip ("Switch to light");
    }
    else
    {
        themeButton.icon.reset();
        themeButton.text = juce::String (juce::CharPointer_UTF8 ("\xe2\x98\xbd"));
        themeButton.signHeight = 11.0f;
        themeButton.rotation = 20.0f;
        themeButton.setTooltip ("Switch to dark");
    }
    themeButton.repaint();

    helpButton.toggled = model.cheatSheetOpen;
    helpButton.repaint();

    // Visibility has to be settled before the resized call below, which skips hidden parts. The
    // chip also shows during a loop drag, when loopA may not be set yet.
    loopChip.setVisible (model.loopA.has_value() || model.loopDragActive);
    eqPanel->setVisible (model.eqPanelVisible);
    keyboard->setVisible (model.keyboardVisible);

    refreshCheatSheet();
    refreshVideo (recording);

    controlBar.refresh();
    eqPanel->refresh();
    keyboard->refresh();

    canvas.repaint();
    // Needed even when no part appeared or vanished: the title and subtitle bounds are cut to
    // their text, which refreshTitle may have changed.
    resized();
    repaint();
}

void WaveformPanel::refreshTitle()
{
    const auto track = model.selectedTrack();
    juce::String titleText ("Orvanthe");
    // Empty fields are not added, so no separator is left dangling: a soloist and a year without
    // an instrument give two parts and one dot.
    juce::StringArray parts;
    if (track)
    {
        titleText = track->title;
        if (track->soloist.isNotEmpty())
            parts.add (track->soloist);
        if (track->instrument.isNotEmpty())
            parts.add (track->instrument);
        if (track->year)
            parts.add (juce::String (*track->year));
    }
    const bool muted = ! track.has_value();
    if (title.muted != muted)
    {
        title.muted = muted;
        title.repaint();
    }
    title.setText (titleText);
    subtitle.setText (parts.joinIntoString (juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "))));
}

void WaveformPanel::refreshCheatSheet()
{
    // Escape takes the call-out down within the key; a "?" before this refresh sets the flag
    // again, and wants a call-out that shows.
    if (cheatSheet != nullptr && (cheatSheet->box == nullptr || ! cheatSheet->box->isVisible()))
        cheatSheet.reset();

    if (model.cheatSheetOpen && cheatSheet == nullptr && cheatSheetContent)
    {
        auto holder = std::make_unique<SheetHolder> (model, cheatSheetContent (model.stopPausesInPlace));
        const auto target = helpButton.getScreenBounds();
        // Read now, as the holder is moved into the call-out on the next line.
        const int sheetHeight = holder->getHeight();
        auto& box = juce::CallOutBox::launchAsynchronously (std::move (holder), target, nullptr);
        // Placed again in the look that sizes its border and arrow.
        box.setLookAndFeel (&helpButton.getLookAndFeel());
        // The full height is the sheet plus the border above and below it: a sheet of 500 with a
        // border of 20 asks for 540.
        box.updatePosition (
            target, callOutArea (*getTopLevelComponent(), target, sheetHeight + 2 * box.getBorderSize()));
        cheatSheet = std::make_unique<CheatSheetPopup> (&box);
    }
    else if (! model.cheatSheetOpen && cheatSheet != nullptr)
    {
        cheatSheet.reset();
    }
}

void WaveformPanel::refreshVideo (bool recording)
{
    const auto track = model.selectedTrack();
    // Stays an empty File when there is no track, no video name or no such file on disk. The
    // overlay is then given the empty file, which drops the previous track's video.
    juce::File wanted;
    if (track && track->videoFileName.isNotEmpty())
    {
        const auto file = model.store->videoFile (*track);
        if (file.existsAsFile())
            wanted = file;
    }

    // Linux file names are case-sensitive: compare the paths exactly.
    const bool sameFile = wanted.getFullPathName() == video->videoFile.getFullPathName();
    // The second condition retries the same file: the overlay still remembers a failure that the
    // model has since cleared.
    if (! sameFile || (video->failed && ! model.videoFailed))
        video->showFile (wanted);

    const bool show = model.videoVisible && wanted.existsAsFile() && ! recording && ! model.videoFailed
        && ! sheetPending (model) && ! model.notesViewerOpen;
    if (video->isVisible() != show)
        video->setVisible (show);
    if (show)
    {
        // Raised without taking the keyboard focus.
        video->toFront (false);
        video->reconcile (true);
    }
}

} // namespace orvanthe
