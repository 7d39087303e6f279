/*
 * Builds the library sidebar and keeps it in step with the player model. Edits, clicks and chosen
 * files go to the model, and a refresh copies the model's state back into the child components,
 * rebuilds the list and then lays everything out. Layout depends on that state: the clear button,
 * the message strip and the record row each take space only while present. Painting draws the
 * separators, hints and message in the gaps that the layout leaves, so the two share their
 * measurements and have to change together.
 */
#include "library/Sidebar.h"

#include "look/Menus.h"
#include "look/Theme.h"

namespace orvanthe
{

Sidebar::Sidebar (PlayerModel& m, bool recordingAvailable)
    : model (m),
      list (m),
      linkField (m)
{
    searchBox.setMultiLine (false);
    searchBox.setTextToShowWhenEmpty ("Search", Theme::inkMuted());
    searchBox.setFont (AppFonts::font (11, AppFonts::Weight::Regular));
    searchBox.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    searchBox.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    searchBox.setColour (juce::TextEditor::textColourId, Theme::ink());
    searchBox.setBorder ({});
    searchBox.setIndents (2, 0);
    searchBox.setJustification (juce::Justification::centredLeft);
    searchBox.onTextChange = [this] { model.setSearchText (searchBox.getText()); };
    searchBox.onReturnKey = [this] { searchBox.giveAwayKeyboardFocus(); };
    searchBox.onEscapeKey = [this] {
        // Passing true sends the change notification, so the model's search text is cleared along
        // with the field.
        searchBox.setText ({}, true);
        searchBox.giveAwayKeyboardFocus();
    };

    clearButton.colour = Theme::inkMuted();
    clearButton.onClick = [this] { searchBox.setText ({}, true); };

    // False keeps ownership here: the list is a member, and the viewport must not delete it.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (8);
    viewport.setWantsKeyboardFocus (false);

    dropzone.setTooltip (juce::CharPointer_UTF8 ("Add audio files (Ctrl+O)"));
    dropzone.onClick = [this] { presentOpenPanel(); };

    linkField.themeChanged();
    linkField.refresh();

    sortButton.colour = Theme::inkMuted();
    sortButton.setTooltip (juce::CharPointer_UTF8 ("Sort the library \xe2\x80\x94 rewrites the order, which you can then drag"));
    sortButton.onClick = [this] {
        juce::PopupMenu menu;
        SidebarList::addSortItems (menu, model);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&sortButton));
    };

    importingLabel.text = juce::CharPointer_UTF8 ("Reading\xe2\x80\xa6");
    importingLabel.size = 10.0f;
    importingLabel.muted = true;
    countLabel.size = 10.0f;
    countLabel.muted = true;
    countLabel.justification = juce::Justification::centredRight;

    addAndMakeVisible (linkField);
    addAndMakeVisible (searchBox);
    // Added hidden; refresh decides when this button and the importing label show.
    addChildComponent (clearButton);
    addAndMakeVisible (viewport);
    addAndMakeVisible (dropzone);
    addAndMakeVisible (sortButton);
    addChildComponent (importingLabel);
    addAndMakeVisible (countLabel);
    // The first build leaves the rows below the screen until the list has been painted.
    refresh (true);
    setRecordingAvailable (recordingAvailable);
}

void Sidebar::presentOpenPanel()
{
    // JUCE's own dialog: it lets files and folders be picked together.
    openPanel = std::make_unique<juce::FileChooser> ("Add audio to the Orvanthe library (files are copied in)",
        juce::File(), "*.mp3;*.m4a;*.aac;*.wav;*.aif;*.aiff;*.flac;*.caf;*.mp4;*.mov;*.m4v", false);
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
        | juce::FileBrowserComponent::canSelectDirectories | juce::FileBrowserComponent::canSelectMultipleItems;
    // The chooser has to outlive this call, which is why a member holds it. The SafePointer turns
    // null if the sidebar is deleted before the dialog answers. A cancelled dialog passes an empty
    // list to the import.
    openPanel->launchAsync (flags,
        [self = juce::Component::SafePointer<Sidebar> (this)] (const juce::FileChooser& chooser)
        {
            if (self != nullptr)
            {
                const auto results = chooser.getResults();
                self->model.importFiles (std::vector<juce::File> (results.begin(), results.end()));
            }
        });
}

void Sidebar::setRecordingAvailable (bool available)
{
    // Nothing happens when the row is already in the wanted state, so repeated calls do not
    // recreate it.
    if (available == (recordRow != nullptr))
        return;
    if (available)
    {
        recordRow = std::make_unique<RecordRow> (model);
        addAndMakeVisible (*recordRow);
        // A recording may already be running when the row appears, so its timer is matched to the
        // recorder at once.
        recordRow->refresh();
    }
    else
    {
        recordRow = nullptr;
    }
    // bottomHeight() has just changed by 50 px, the row's 40 and its gap of 10, and the list takes
    // or gives up that space.
    resized();
}

Sidebar::~Sidebar()
{
    // The list is declared after the viewport and so is destroyed before it; detaching it first
    // keeps the viewport from still holding it then.
    viewport.setViewedComponent (nullptr, false);
}

juce::String Sidebar::countText (int tracks)
{
    return juce::String (tracks) + (tracks == 1 ? " file" : " files");
}

juce::String Sidebar::emptyHint (const juce::String& searchText)
{
    if (searchText.isNotEmpty())
        return juce::String (juce::CharPointer_UTF8 ("Nothing matches\n\xe2\x80\x9c")) + searchText
               + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x9d"));
    return "Drop audio here\nor press Ctrl+O";
}

void Sidebar::refresh()
{
    refresh (false);
}

// The order matters: resized() reads the clear button's visibility, the message and the list's
// contentHeight, so all three must be current before it runs.
void Sidebar::refresh (bool offscreenRowsLater)
{
    // Text is written only when it differs, which leaves the caret alone while the user types, and
    // without a notification, so the model's own value is not sent back to it.
    if (searchBox.getText() != model.searchText)
        searchBox.setText (model.searchText, false);
    clearButton.setVisible (model.searchText.isNotEmpty());
    // This counts the whole library, not just the tracks that match the search.
    countLabel.setText (countText ((int) model.store->document().tracks.size()));
    importingLabel.setVisible (model.importing);
    linkField.refresh();
    if (recordRow != nullptr)
        recordRow->refresh();
    message = model.rejectedMessage.value_or (juce::String());
    list.rebuild (offscreenRowsLater);
    resized();
    repaint();
}

// The numbers follow from a 1 px border and 10 px of padding inside it. At 240 by 600 with a
// record row, fields run from x 11 to 229, the list starts at y 44 and the bottom area at y 409.
void Sidebar::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int iw = std::max (0, w - 2);
    const int ih = std::max (0, h - 2);

    const int hh = std::min (ih, 42);
    const int fw = std::max (20, w - 2) - 20;
    const int fh = std::max (0, hh - 20);
    const int glyph = std::min (fw, 21);
    int fieldWidth = fw - glyph;
    // The button's width comes out of the search field: at a sidebar width of 240 the field
    // shrinks from 197 to 183 px and the button sits at x 215.
    if (clearButton.isVisible())
    {
        const int cw = std::min (fieldWidth, 14);
        clearButton.setBounds (std::max (20, w - 2) - cw - 9, 11, cw, fh);
        fieldWidth -= cw;
    }
    searchBox.setBounds (11 + glyph, 11, fieldWidth, fh);

    const int listTop = hh + 2;
    const int remaining = std::max (0, ih - hh - 1);
    const int bottom = std::min (remaining, bottomHeight());
    const int bottomTop = listTop + remaining - bottom;

    int y = bottomTop;
    int left = bottom;
    // Hands out the bottom area from the top down. Once the space is used up, later rows get a
    // height of 0 instead of running past the edge. The heights taken below, plus 8 px left under
    // the last row, add up to bottomHeight(): 182 + 8 = 190 with the record row, 132 + 8 = 140
    // without.
    auto take = [&] (int height) {
        const int got = std::min (height, std::max (0, left));
        const int top = y;
        y += got;
        left -= got;
        return std::make_pair (top, got);
    };
    take (10);
    const auto zone = take (58);
    dropzone.setBounds (11, zone.first, fw, zone.second);
    take (10);
    if (recordRow != nullptr)
    {
        const auto row = take (40);
        recordRow->setBounds (11, row.first, fw, row.second);
        take (10);
    }
    const auto link = take (28);
    linkField.setBounds (11, link.first, fw, link.second);
    take (10);
    const auto last = take (16);
    const int sw = std::min (fw, 16);
    const int g = std::min (fw - sw, 6);
    const int cw = std::min (fw - sw - g, 60);
    sortButton.setBounds (11, last.first, sw, last.second);
    countLabel.setBounds (std::max (20, w - 2) - cw - 9, last.first, cw, last.second);
    importingLabel.setBounds (11 + sw + g, last.first, fw - sw - g - cw, last.second);

    int listHeight = std::max (0, remaining - bottom - 1);
    // These 33 px are the strip where paint() draws the message. A component paints beneath its
    // children, so the viewport has to stay clear of it.
    if (message.isNotEmpty())
        listHeight = std::max (0, listHeight - 33);
    viewport.setBounds (1, listTop, iw, listHeight);

    // The 8 px match the scroll bar thickness set in the constructor and are given up only when
    // the rows overflow. Keeping the list's current position preserves the scroll offset across a
    // refresh.
    const int listWidth = iw - (list.contentHeight > listHeight ? 8 : 0);
    list.setBounds (list.getX(), list.getY(), listWidth, std::max (list.contentHeight, listHeight));
}

void Sidebar::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const int iw = std::max (0, w - 2);
    const int hh = std::min (std::max (0, h - 2), 42);
    const int b = bottomHeight();

    g.fillAll (Theme::windowBackground());
    g.setColour (Theme::line());
    g.drawRect (0, 0, w, h, 1);

    drawIcon (g, Icon::Search,
        { 15.0f + (float) (std::min (std::max (w - 2, 28), 39) - 39) / 2.0f, 1.0f + (float) (hh - 11) / 2.0f, 11.0f, 11.0f },
        Theme::inkMuted(), 0.8f);

    g.setColour (Theme::line());
    g.fillRect (1, hh + 1, iw, 1);

    if (! model.listsAnyTrack())
    {
        const auto vb = viewport.getBounds();
        // Icon and hint form a block 60 px high, centred in the viewport: the icon uses the upper
        // half, the two lines of text the lower.
        const int iy = vb.getY() + (vb.getHeight() - 60) / 2;
        drawIcon (g, Icon::Import, { (float) (vb.getX() + (vb.getWidth() - 20) / 2), (float) (iy + 1), 20.0f, 20.0f },
            Theme::inkMuted(), 0.6f);
        g.setColour (Theme::inkMuted());
        g.setFont (AppFonts::font (11, AppFonts::Weight::Regular));
        g.drawFittedText (emptyHint (model.searchText), vb.getX(), iy + 30, vb.getWidth(), 30,
            juce::Justification::centredTop, 2);
    }

    if (message.isNotEmpty())
    {
        g.setColour (Theme::line());
        g.fillRect (1, h - b - 33, iw, 1);
        // In a narrow sidebar the icon's share, then the gap, then the text shrink. At a width of
        // 240 the text starts at x 29 and is 200 px wide.
        const int iconW = std::min (iw - 20, 12);
        drawIcon (g, Icon::Warning, { 11.0f + (float) (iconW - 10) / 2.0f, (float) (h - b - 32) + 10.5f, 10.0f, 10.0f },
            Theme::inkMuted(), 0.8f);
        const int gap = std::min (iw - 20 - iconW, 6);
        g.setColour (Theme::inkMuted());
        g.setFont (AppFonts::font (10, AppFonts::Weight::Regular));
        g.drawFittedText (message, 11 + iconW + gap, h - b - 32, iw - 20 - iconW - gap, 31,
            juce::Justification::centredLeft, 2);
    }

    g.setColour (Theme::line());
    g.fillRect (1, h - b - 1, iw, 1);
}

} // namespace orvanthe
