/*
 * Draws the about panel and opens licence texts in modal dialogs above it. The view's constructor
 * makes one row per acknowledgement, plus an update switch where updates are configured, and sizes
 * itself last, so that `resized` finds the rows it has to place. `paint` draws the texts around
 * those rows and walks the content area by the same steps as `resized`. A click on a row posts a
 * message that calls `showLicence`; the dialog owns its sheet and is deleted once its modal state
 * ends, and the sheet's destructor then raises the window it came from.
 */
#include "app/AboutView.h"

#include "look/AppFonts.h"
#include "look/AppSprites.h"
#include "app/AppVersion.h"
#include "look/Theme.h"
#include "app/Updater.h"
#include "app/WindowAppearance.h"

namespace orvanthe
{
namespace
{

// `heightFor` carries the sums of the header and row sizes as plain numbers, so a change to one of
// them needs a change there too.
constexpr int headerHeight = 184;
constexpr int rowHeight = 26;
constexpr int rowGap = 8;
constexpr int autoUpdateBand = 22;
constexpr int autoUpdateGap = 14;
constexpr int headingBand = 22; // the heading's 14 px and the gap under it
constexpr int licenceSheetWidth = 560;
constexpr int licenceSheetHeight = 460;

/** The area below the header's line, inset as the rows and texts under it are. */
juce::Rectangle<int> contentArea (const juce::Component& view)
{
    // The extra pixel is the line itself: in a view 380 px wide the content starts at x 24, y 203
    // and is 332 px wide.
    return view.getLocalBounds().withTrimmedTop (headerHeight + 1).reduced (24, 18);
}

/** Hides the tooltip on show, if any: it floats above every window, the licence dialog opened by
    a click among them. */
void hideTooltips()
{
    auto& desktop = juce::Desktop::getInstance();
    // Counts down because hiding a tip takes its window off the desktop, which shifts the indices
    // after it.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* tooltip = dynamic_cast<juce::TooltipWindow*> (desktop.getComponent (i)))
            tooltip->hideTip();
}

/** The rows' rounded hover background. */
void fillWhileHovered (juce::Graphics& g, const FlatButtonBase& row)
{
    if (! row.hover)
        return;
    g.setColour (Theme::hover());
    g.fillRoundedRectangle (row.getLocalBounds().toFloat(), 3.0f);
}

/** A window's outline: without a window manager there is no frame, and the theme's surface
    would run into the window under it. */
void drawWindowEdge (juce::Graphics& g, const juce::Component& window)
{
    g.setColour (Theme::inkMuted());
    g.drawRect (window.getLocalBounds(), 1);
}

/** One licence text, read-only, with a "Done" button that closes the dialog holding it. */
class LicenceSheet : public juce::Component
{
public:
    // Copies the name and the text, so the acknowledgement need only last for the call. Of
    // `openedFrom` it keeps the top-level window, since that is what gets raised at the end.
    LicenceSheet (const Acknowledgement& acknowledgement, juce::Component* openedFrom)
        : title (acknowledgement.name)
        , opener (openedFrom != nullptr ? openedFrom->getTopLevelComponent() : nullptr)
    {
        editor.setMultiLine (true);
        editor.setReadOnly (true);
        editor.setFont (AppFonts::font (10.0f, AppFonts::Weight::Regular));
        editor.setColour (juce::TextEditor::backgroundColourId, Theme::surface());
        editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        // The size bounds the read, so the text needs no terminating zero. A null text or a size
        // of 0 leaves the editor empty.
        if (acknowledgement.text != nullptr && acknowledgement.textSize > 0)
            editor.setText (juce::String::fromUTF8 (acknowledgement.text, acknowledgement.textSize), false);
        // The dialog is looked up at the click, because the sheet has no parent yet while it is
        // being constructed. Ending the modal state leads to the deletion of the dialog and of
        // this sheet with it.
        done.onClick = [this]
        {
            if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
                dialog->exitModalState (0);
        };
        addAndMakeVisible (done);
        addAndMakeVisible (editor);
        // Comes last because it triggers `resized`, which places both children.
        setSize (licenceSheetWidth, licenceSheetHeight);
    }

    ~LicenceSheet() override
    {
        // Sits in the destructor so that Escape, the button and the close box all lead here. The
        // safe pointer reads null if the window has been destroyed meanwhile, and a hidden window
        // is left hidden.
        if (auto* window = opener.getComponent(); window != nullptr && window->isShowing())
            window->toFront (true);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (Theme::surface());
        g.setColour (Theme::ink());
        g.setFont (AppFonts::font (11.0f, AppFonts::Weight::Bold));
        g.drawText (title, juce::Rectangle<int> (12, 12, getWidth() - 24, 22), juce::Justification::centredLeft, true);
        g.setColour (Theme::line());
        g.fillRect (0, 46, getWidth(), 1);
        drawWindowEdge (g, *this);
    }

    void resized() override
    {
        const int doneWidth = done.preferredWidth();
        done.setBounds (getWidth() - 12 - doneWidth, 12, doneWidth, 22);
        // Leaves 14 px under the line and 14 px at the bottom: at a height of 460 the editor runs
        // from 61 to 446.
        editor.setBounds (14, 61, getWidth() - 28, getHeight() - 75);
    }

private:
    juce::String title;
    juce::Component::SafePointer<juce::Component> opener; // the window it was opened from, not owned
    SmallButton done { "Done" };
    juce::TextEditor editor;
};

/** The dialog holding a licence sheet. Escape, "Done" and the close button dismiss it. */
class LicenceWindow : public juce::DialogWindow
{
public:
    // The `true` makes Escape act as the close button; the `false` keeps the window off the
    // desktop during construction.
    LicenceWindow (const Acknowledgement& acknowledgement, juce::Component* openedFrom)
        : juce::DialogWindow (acknowledgement.name, Theme::surface(), true, false)
    {
        setUsingNativeTitleBar (true);
        // The window takes ownership of the sheet, and the `true` fits the window to the sheet's
        // size, so the sheet must have sized itself by now.
        setContentOwned (std::make_unique<LicenceSheet> (acknowledgement, openedFrom).release(), true);
        setResizable (false, false);
    }

    // Hiding is enough: the modal manager ends the modal state of a component that stops showing,
    // and `showLicence` has asked for deletion at that point.
    void closeButtonPressed() override { setVisible (false); }
};

} // namespace

AboutView::AckRow::AckRow (Acknowledgement a) : acknowledgement (std::move (a))
{
    setTooltip ("Read the full licence");
    onClick = [this]
    {
        hideTooltips();
        // Opened once the click has been handled: opening waits for the window manager, and the
        // row must not be inside its own handler while the input after the click is handled.
        juce::MessageManager::callAsync (
            [row = juce::Component::SafePointer<AckRow> (this)]
            {
                // A licence already open keeps the about window's rows from being clicked; a
                // second click that came before it opened opens no second one.
                if (row != nullptr && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0)
                    AboutView::showLicence (row->acknowledgement, row);
            });
    };
}

AboutView::AckRow::~AckRow() = default;

void AboutView::AckRow::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    fillWhileHovered (g, *this);

    // The pill is measured first because the texts get only what it leaves. A licence name 60 px
    // wide makes a 70 px pill, which in a 332 px row starts at 262, so the texts stop at 254.
    const auto pillFont = AppFonts::font (9.0f, AppFonts::Weight::Bold);
    const float pillWidth = pillFont.getStringWidthFloat (acknowledgement.licence) + 10.0f;
    const juce::Rectangle<float> pill (bounds.getRight() - pillWidth, bounds.getCentreY() - 7.0f, pillWidth, 14.0f);
    g.setColour (Theme::line());
    // Half a pixel inwards keeps the whole 1 px stroke within the pill's bounds.
    g.drawRoundedRectangle (pill.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (Theme::inkMuted());
    g.setFont (pillFont);
    g.drawText (acknowledgement.licence, pill, juce::Justification::centred, false);

    // With a pill nearly as wide as the row, the right edge would fall left of the row's start;
    // the clamp makes the text area empty instead.
    auto texts = bounds.withRight (std::max (bounds.getX(), pill.getX() - 8.0f));
    g.setColour (Theme::ink());
    g.setFont (AppFonts::font (11.0f, AppFonts::Weight::Medium));
    g.drawText (acknowledgement.name, texts.removeFromTop (13.0f), juce::Justification::centredLeft, true);
    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (9.0f, AppFonts::Weight::Regular));
    g.drawText (acknowledgement.role, texts, juce::Justification::centredLeft, true);
}

AboutView::AutoUpdateRow::AutoUpdateRow() : on (Updater::automaticChecksEnabled())
{
    setTooltip ("When on, Orvanthe looks for a new version once a day and tells you if there is one");
    onClick = [this]
    {
        // The flipped value is only a request. Without a configured updater nothing is stored, and
        // the value read back below decides what the box shows.
        on = ! on;
        if (Updater::isConfigured())
            Updater::setAutomaticChecksEnabled (on);
        // The update framework may keep its setting; show what it holds now.
        on = Updater::automaticChecksEnabled();
        repaint();
    };
}

AboutView::AutoUpdateRow::~AutoUpdateRow() = default;

void AboutView::AutoUpdateRow::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    fillWhileHovered (g, *this);

    // The box is centred in a column 22 px wide. In a row 22 px high both offsets come to 4.5, so
    // its margins are even, and the label starts 8.5 px after it.
    const float bx = (22.0f - 13.0f) / 2.0f;
    const float by = (bounds.getHeight() - 13.0f) / 2.0f;
    drawCheckBox (g, bx, by, on);

    g.setColour (Theme::ink());
    g.setFont (AppFonts::font (10.0f, AppFonts::Weight::Regular));
    g.drawText ("Check for updates automatically", bounds.withTrimmedLeft (26.0f), juce::Justification::centredLeft, true);
}

AboutView::AboutView() : logo (AppSprites::velmor()), logoInk (Theme::ink())
{
    for (const auto& acknowledgement : acknowledgements())
    {
        rows.push_back (std::make_unique<AckRow> (acknowledgement));
        addAndMakeVisible (*rows.back());
    }
    // The pointer stays null where updates are not configured; `paint`, `resized` and the height
    // all test it to close the gap.
    if (Updater::isConfigured())
    {
        autoUpdateRow = std::make_unique<AutoUpdateRow>();
        addAndMakeVisible (*autoUpdateRow);
    }
    // The height depends on the number of rows, and `setSize` runs `resized`, so both kinds of row
    // must exist before this.
    setSize (width, heightFor ((int) rows.size(), autoUpdateRow != nullptr));
}

AboutView::~AboutView() = default;

int AboutView::heightFor (int rowCount, bool withAutoUpdateRow)
{
    // 34 is a row and its gap. 293 is the header and its line (185), the insets above and below
    // (36), the update band and gap (36), the heading's 14, the 10 before the closing text and
    // that text's 12. Eleven rows give 374 + 293 = 667, or 631 without the update row.
    return 34 * rowCount + 293 - (withAutoUpdateRow ? 0 : autoUpdateBand + autoUpdateGap);
}

void AboutView::paint (juce::Graphics& g)
{
    g.fillAll (Theme::surface());

    // Each band is cut from the top of what is left: logo 26 to 72, name 80 to 104, version 108 to
    // 121, tagline 125 to 149. That leaves 35 px above the line.
    auto header = getLocalBounds().removeFromTop (headerHeight);
    header.removeFromTop (26);
    const auto logoBand = header.removeFromTop (46);
    // The band has been cut already, so a missing logo leaves a blank and the texts below keep
    // their places.
    if (logo != nullptr)
    {
        // The theme may have changed since the last paint.
        if (logoInk != Theme::ink())
        {
            // The replacement matches only the colour it is given, so `logoInk` must move on with
            // it; left behind, it would find nothing at the next theme change.
            logo->replaceColour (logoInk, Theme::ink());
            logoInk = Theme::ink();
        }
        logo->drawWithin (g, logoBand.toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }

    header.removeFromTop (8);
    g.setColour (Theme::ink());
    g.setFont (AppFonts::font (20.0f, AppFonts::Weight::Bold));
    g.drawText ("Orvanthe", header.removeFromTop (24), juce::Justification::centred, false);

    header.removeFromTop (4);
    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (10.0f, AppFonts::Weight::Regular));
    g.drawText (juce::String ("Version ") + appVersion + " (build " + appBuild + ")", header.removeFromTop (13),
        juce::Justification::centred, false);

    header.removeFromTop (4);
    g.drawFittedText ("A music transcription environment built by musicians for musicians.",
        header.removeFromTop (24).reduced (22, 0), juce::Justification::centred, 2);

    g.setColour (Theme::line());
    g.fillRect (0, headerHeight, getWidth(), 1);

    // Has to skip the same heights as `resized`, or the heading and the closing text would drift
    // into the rows.
    auto content = contentArea (*this);
    if (autoUpdateRow != nullptr)
        content.removeFromTop (autoUpdateBand + autoUpdateGap);
    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (10.0f, AppFonts::Weight::Bold));
    g.drawText ("Built With", content.removeFromTop (14), juce::Justification::centredLeft, false);
    // The rows start 8 px below the heading and the last one has a gap after it too, so the added
    // 10 puts the closing text 10 px under the last row's bottom edge.
    content.removeFromTop ((rowHeight + rowGap) * (int) rows.size() + 10);
    g.setFont (AppFonts::font (9.0f, AppFonts::Weight::Regular));
    g.drawText ("Rubber Band does the time-stretching and pitch-shifting.", content.removeFromTop (12),
        juce::Justification::centredLeft, true);
    drawWindowEdge (g, *this);
}

void AboutView::resized()
{
    auto content = contentArea (*this);
    if (autoUpdateRow != nullptr)
    {
        autoUpdateRow->setBounds (content.removeFromTop (autoUpdateBand));
        content.removeFromTop (autoUpdateGap);
    }
    content.removeFromTop (headingBand);
    for (auto& row : rows)
    {
        row->setBounds (content.removeFromTop (rowHeight));
        content.removeFromTop (rowGap);
    }
}

// The acknowledgement is copied into the dialog and need not outlive the call. The returned
// pointer is not the caller's to delete and is valid only until the dialog is dismissed.
juce::DialogWindow* AboutView::showLicence (const Acknowledgement& acknowledgement, juce::Component* opener)
{
    auto dialog = std::make_unique<LicenceWindow> (acknowledgement, opener);
    showCentred (*dialog);
    // The modal manager deletes it once it is dismissed.
    dialog->enterModalState (true, nullptr, true);
    // The modal manager owns the dialog from here on, so the unique pointer must let go or it
    // would be deleted twice.
    return dialog.release();
}

} // namespace orvanthe
