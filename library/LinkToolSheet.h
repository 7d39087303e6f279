#pragma once

#include "library/LabelledField.h"
#include "library/SheetBase.h"
#include "library/TickRow.h"
#include "look/ProgressEasing.h"
#include "player/PlayerModel.h"

#include <memory>

namespace orvanthe
{

/** The sheet shown while the player model holds a link-tool prompt: it offers to get yt-dlp or
    to record the page instead, explains a failed import and offers its remedy, walks through
    getting, updating or adopting yt-dlp and getting deno, and sends a failure report. It follows
    later failures of its own prompt itself; closing always goes through the model, and the
    overlay then destroys the sheet. Message thread only: the jobs' callbacks arrive there and
    hold safe pointers to the sheet. */
class LinkToolSheet : public SheetBase,
                      public juce::FileDragAndDropTarget,
                      public juce::Timer,
                      public juce::ChangeListener
{
public:
    enum class Phase
    {
        Offer,
        Failed,
        DownloadingTool,
        DownloadingRuntime,
        UpdatingTool,
        Done,
        SetupFailed,
        ReportForm,
        Sending,
        Sent
    };

    /** Without recording (no sound server) the sheet offers no recording, as the sidebar
        shows no recording row. */
    LinkToolSheet (PlayerModel& model, bool recordingAvailable);
    ~LinkToolSheet() override;

    void paint (juce::Graphics&) override;
    void layoutBody (juce::Rectangle<int> area) override;
    int bodyHeight() const override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void enter (Phase next);
    bool takeNewFailure();
    void setupFailed (const juce::String& message, const juce::String& topic);
    void adopt (const juce::File& file);
    void chooseFile();
    void send();
    void restoreCancel();

    /** The body text and, when there is one, the smaller second paragraph. */
    juce::AttributedString text() const;

    static bool isToolStep (Phase p);
    /** The body's height for a step whose text is `textHeight` high; which rows show follows
        from the step and whether recording is available. */
    static int heightFor (Phase p, int textHeight, bool recordingAvailable);
    /** Where the file chooser starts: the user's XDG download folder, else ~/Downloads. */
    static juce::File downloadFolder();

    PlayerModel& model;
    const bool recordingAvailable;
    juce::String url;
    juce::String body;
    juce::String detail;
    links::tool::Failure failure;
    bool afterUpdate = false;
    int lastSerial = 0;
    juce::String topic = "link";
    juce::String toolName = "yt-dlp";
    Phase phase = Phase::Offer;
    Phase savedPhase = Phase::Failed;
    juce::Rectangle<int> textArea, railArea, statusArea;
    SmallButton recordButton { "Record it instead" };
    SmallButton reportButton { "Send report" };
    TickRow tickRow { "Don't ask again, always record" };
    LabelledField emailField { "YOUR EMAIL, IF YOU'D LIKE A REPLY (OPTIONAL)" };
    LabelledField noteField { "ANYTHING TO ADD? (OPTIONAL)" };
    std::unique_ptr<juce::FileChooser> chooser;
    ProgressEasing rail;

private:
    /** The callback of the set-up jobs; `runtime` tells the deno download apart. */
    std::function<void (juce::String)> toolCallback (bool runtime, bool update);
    void setButtons (const juce::String& cancelLabel, const juce::String& primaryLabel, std::function<void()> primary);
    void startUpdate();
    void back();
    void dismiss();
    void relayout();
};

} // namespace orvanthe
