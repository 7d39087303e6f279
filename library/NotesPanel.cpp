/*
 * Shows the selected track's notes as a scrolling column of rows, between a search field and a
 * library summary. Typed text goes out to the model, and the result comes back through refresh,
 * which compares the model's rows with rowItems and either redraws the row components or rebuilds
 * them. A rebuild stacks the rows inside list, records their total height in list.contentHeight
 * and calls resized, which sizes list and rows from it. Counts and hints are worked out at paint
 * time.
 */
#include "library/NotesPanel.h"

#include "look/AppSprites.h"
#include "look/Theme.h"
#include "library/NoteGroupHeaderRow.h"
#include "library/NoteRow.h"

namespace orvanthe
{

namespace
{

constexpr int headerRowHeight = 22;
constexpr int noteRowHeight = 38;
constexpr int scrollBarThickness = 8;

// Goes through fromUTF8 because juce::String reads a plain char pointer as ASCII.
juce::String quoted (const juce::String& text)
{
    return juce::String::fromUTF8 ("\xe2\x80\x9c") + text + juce::String::fromUTF8 ("\xe2\x80\x9d");
}

} // namespace

NotesPanel::List::List (PlayerModel& m) : model (m)
{
}

void NotesPanel::List::paint (juce::Graphics& g)
{
    g.fillAll (Theme::windowBackground());
}

void NotesPanel::List::mouseUp (const juce::MouseEvent& e)
{
    // Acts on a plain click under the last row. resized stretches the list to at least the
    // viewport's height, so that empty part still belongs to the list and gets the click.
    if (e.mods.isPopupMenu() || e.mouseWasDraggedSinceMouseDown() || e.y < contentHeight)
        return;
    model.setNoteSelection ({});
}

NotesPanel::NotesPanel (PlayerModel& m) : model (m), list (m)
{
    searchField.setFont (AppFonts::font (11, AppFonts::Weight::Regular));
    searchField.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    searchField.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    searchField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    searchField.setBorder ({});
    searchField.setIndents (2, 0);
    searchField.setJustification (juce::Justification::centredLeft);
    searchField.onTextChange = [this] { model.setNoteSearchText (searchField.getText()); };
    searchField.onEscapeKey = [this]
    {
        // Passing true sends a change notification, so onTextChange hands the empty text to the
        // model; without it the rows would stay filtered.
        searchField.setText ({}, true);
        searchField.giveAwayKeyboardFocus();
    };
    searchField.onReturnKey = [this] { searchField.giveAwayKeyboardFocus(); };

    clearButton.onClick = [this] { searchField.setText ({}, true); };
    applyTheme();

    viewerButton.setTooltip ("Every note in the library, arranged by tag, soloist, track, name or colour");
    viewerButton.onClick = [this] { model.setNotesViewerOpen (true); };

    // Passing false leaves ownership here: list is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    viewport.setWantsKeyboardFocus (false);

    addAndMakeVisible (searchField);
    addChildComponent (clearButton);
    addAndMakeVisible (viewerButton);
    addAndMakeVisible (viewport);
}

void NotesPanel::applyTheme()
{
    searchField.setColour (juce::TextEditor::textColourId, Theme::ink());
    // A new textColourId applies to text entered later, so text already in the field is recoloured
    // separately.
    searchField.applyColourToAllText (Theme::ink());
    searchField.setTextToShowWhenEmpty ("Search notes", Theme::inkMuted());
    clearButton.colour = Theme::inkMuted();
    repaint();
}

NotesPanel::~NotesPanel()
{
    // The rows are children of list but owned by this vector; clearing it here lets each row
    // detach itself while list still exists.
    rows.clear();
    rowItems.clear();
}

void NotesPanel::resized()
{
    const auto w = getWidth(), h = getHeight();

    // The button gets bounds only while visible, so refresh calls resized after showing it. The
    // field then ends at w - 25, where the button starts, and otherwise at w - 11.
    if (clearButton.isVisible())
        clearButton.setBounds (w - 25, 40, 14, 22);
    searchField.setBounds (32, 40, w - (clearButton.isVisible() ? 57 : 43), 22);

    // At h 500 the button spans 425 to 465 and the viewport 71 to 415. In a short panel the max
    // calls stop negative heights: h 100 puts the button at 25 and leaves the viewport 0 high.
    const auto buttonTop = 1 + std::max (0, h - 2 - 74);
    viewerButton.setBounds (11, buttonTop, w - 22, std::min (40, std::max (0, h - 1 - buttonTop)));

    const auto viewportTop = std::min (71, buttonTop - 10);
    viewport.setBounds (1, viewportTop, w - 2, std::max (0, buttonTop - 10 - viewportTop));

    // The rows give up width for the scroll bar only when they overflow the viewport.
    const auto overflow = list.contentHeight > viewport.getHeight();
    list.setSize (viewport.getWidth() - (overflow ? scrollBarThickness : 0),
                  std::max (list.contentHeight, viewport.getHeight()));
    for (auto& row : rows)
        row->setSize (list.getWidth(), row->getHeight());
}

int NotesPanel::selectedTrackNoteCount() const
{
    const auto track = model.selectedTrack();
    return track ? (int) track->licks.size() : 0;
}

int NotesPanel::matchingRowCount() const
{
    // Counts rows, not distinct notes: a note listed under two headers would count twice.
    return (int) std::count_if (rowItems.begin(), rowItems.end(),
                                [] (const NoteRowItem& item) { return item.kind == NoteRowItem::Kind::Note; });
}

juce::String NotesPanel::countText() const
{
    const auto n = juce::String (selectedTrackNoteCount());
    // A search of nothing but spaces counts as no search. Three matching rows out of 12 notes give
    // "3 / 12".
    return model.noteSearchText.trim().isEmpty() ? n : juce::String (matchingRowCount()) + " / " + n;
}

juce::String NotesPanel::summaryText() const
{
    int notes = 0, tracks = 0;
    for (const auto& track : model.store->document().tracks)
    {
        notes += (int) track.licks.size();
        tracks += track.licks.empty() ? 0 : 1;
    }
    return juce::String (notes) + (notes == 1 ? " note" : " notes") + " across " + juce::String (tracks)
           + (tracks == 1 ? " track" : " tracks");
}

void NotesPanel::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (Theme::windowBackground());
    g.setColour (Theme::line());
    g.drawRect (getLocalBounds(), 1);

    const auto hh = std::min (h - 2, 30);
    AppSprites::drawNoteTag (g, 11.0f, (float) (hh - 16) / 2.0f + 3.0f, 0);
    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (10, AppFonts::Weight::Regular));
    g.drawText (countText(), w - 61, 9, 50, hh - 16, juce::Justification::centredRight, false);
    g.setFont (AppFonts::font (10, AppFonts::Weight::Bold));
    g.drawText ("Notes", 29, 9, w - 90, hh - 16, juce::Justification::centredLeft, true);

    g.setColour (Theme::line());
    // The third line falls directly under the viewport, which resized ends 10 px above the button.
    for (const auto y : { 31, 69, viewerButton.getY() - 10 })
        g.fillRect (1, y, w - 2, 1);

    drawIcon (g, Icon::Search, { 15.0f, 44.5f, 11.0f, 11.0f }, Theme::inkMuted(), 0.8f);

    const auto vb = viewerButton.getBounds();
    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (10, AppFonts::Weight::Regular));
    g.drawText (summaryText(), vb.getX(), vb.getBottom() + 10, vb.getWidth(), 16, juce::Justification::centred, true);
}

void NotesPanel::paintOverChildren (juce::Graphics& g)
{
    const auto vp = viewport.getBounds();
    const auto search = model.noteSearchText.trim();
    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (10, AppFonts::Weight::Regular));

    // Also taken when no track is selected, as the count is then 0. It comes before the search
    // test, so a track without notes shows this hint even during a search.
    if (selectedTrackNoteCount() == 0)
    {
        const auto top = vp.getY() + (vp.getHeight() - 70) / 2;
        const auto inner = vp.reduced (8);
        drawIcon (g, Icon::AddNote, { (float) inner.getCentreX() - 9.0f, (float) top + 1.0f, 18.0f, 18.0f },
                  Theme::inkMuted(), 0.6f);
        g.drawFittedText (juce::String::fromUTF8 ("Select a passage on the\nwaveform, right-click \xe2\x86\x92\nAdd Note"),
                          vp.getX() + 8, top + 28, vp.getWidth() - 16, 42, juce::Justification::centredTop, 3);
    }
    else if (search.isNotEmpty() && matchingRowCount() == 0)
    {
        g.drawFittedText ("Nothing matches\n" + quoted (search), vp.getX() + 8, vp.getY() + (vp.getHeight() - 40) / 2,
                          vp.getWidth() - 16, 40, juce::Justification::centredTop, 2);
    }
}

void NotesPanel::refresh()
{
    // Passing false suppresses the change callback, so text taken from the model is not sent
    // straight back to it.
    if (searchField.getText() != model.noteSearchText)
        searchField.setText (model.noteSearchText, false);

    const auto showClear = model.noteSearchText.isNotEmpty();
    if (showClear != clearButton.isVisible())
    {
        clearButton.setVisible (showClear);
        resized();
    }

    auto items = model.noteRows();
    // With the same rows and active note, the components are kept and redrawn, so a model change
    // that leaves the list alone does not destroy and recreate them.
    if (items == rowItems && rows.size() == items.size() && model.activeNoteId == shownActiveNote)
    {
        for (auto& row : rows)
        {
            if (auto* noteRow = dynamic_cast<NoteRow*> (row.get()))
                noteRow->refreshUpdateButton();
            row->repaint();
        }
        repaint();
        return;
    }

    rowItems = std::move (items);
    rows.clear();
    int y = 0;
    const juce::Component* activeRow = nullptr;
    for (const auto& item : rowItems)
    {
        std::unique_ptr<juce::Component> row;
        if (item.kind == NoteRowItem::Kind::GroupHeader)
        {
            row = std::make_unique<NoteGroupHeaderRow> (model, item.group);
            row->setBounds (0, y, list.getWidth(), headerRowHeight);
        }
        else
        {
            auto noteRow = std::make_unique<NoteRow> (model, item.note, item.groupId.has_value());
            noteRow->setBounds (0, y, list.getWidth(), noteRowHeight);
            noteRow->refreshUpdateButton();
            if (model.activeNoteId == item.note.id)
                activeRow = noteRow.get();
            row = std::move (noteRow);
        }
        row->setVisible (true);
        list.addChildComponent (*row);
        y += row->getHeight();
        rows.push_back (std::move (row));
    }

    // Has to be set before resized, which derives the list's height from it; the list in turn
    // needs that height before the viewport can scroll to a row far down.
    list.contentHeight = y;
    resized();

    // Scrolls only when the active note changed, so a rebuild caused by a search does not jump to
    // it. The row's middle goes to the viewport's middle: a 38 px row at y 380 in a 300 px
    // viewport gives 249.
    if (activeRow != nullptr && model.activeNoteId != shownActiveNote)
        viewport.setViewPosition (0, std::max (0, activeRow->getY() + activeRow->getHeight() / 2 - viewport.getHeight() / 2));

    shownActiveNote = model.activeNoteId;
    repaint();
}

} // namespace orvanthe
