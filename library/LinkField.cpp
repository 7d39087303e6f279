/*
 * Takes a typed or pasted link, works out how to import it and hands it to the player model, then
 * shows the model's progress. An empty model.linkStatus means idle, and refresh() turns that into
 * which child is visible and whether the 33 ms timer runs. Submitted text goes through
 * links::routeLink, whose route picks the model call. The timer eases model.linkProgress into
 * rail, which paint() draws. Code that changes linkStatus has to see that refresh() runs, since
 * nothing here watches the model.
 */
#include "library/LinkField.h"

#include "look/Icons.h"
#include "look/Menus.h"
#include "look/Theme.h"
#include "links/LinkTool.h"

namespace orvanthe
{

static const juce::String placeholder = juce::CharPointer_UTF8 ("Paste a link\xe2\x80\xa6");

LinkField::LinkField (PlayerModel& m)
    : model (m)
{
    setTooltip ("Paste a link and press Return");

    editor.setMultiLine (false);
    editor.setFont (AppFonts::font (11, AppFonts::Weight::Regular));
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setBorder ({});
    editor.setIndents (2, 0);
    editor.setJustification (juce::Justification::centredLeft);
    editor.onReturnKey = [this] { submit(); };
    editor.onEscapeKey = [this] {
        editor.setText ({}, true);
        editor.giveAwayKeyboardFocus();
    };
    addAndMakeVisible (editor);

    cancelButton.setTooltip ("Cancel");
    cancelButton.onClick = [this] { model.cancelLink(); };
    addChildComponent (cancelButton);

    themeChanged();
    refresh();
}

LinkField::~LinkField()
{
    stopTimer();
}

void LinkField::themeChanged()
{
    editor.setColour (juce::TextEditor::textColourId, Theme::ink());
    editor.setTextToShowWhenEmpty (placeholder, Theme::inkMuted());
    editor.applyColourToAllText (Theme::ink());
    repaint();
}

void LinkField::refresh()
{
    const bool idle = model.linkStatus.isEmpty();
    // The editor's visibility doubles as the record of the last state, so the switch runs once per
    // change: repeated refreshes during an import neither reset the rail nor restart the timer.
    if (editor.isVisible() != idle)
    {
        editor.setVisible (idle);
        cancelButton.setVisible (! idle);
        if (idle)
        {
            stopTimer();
        }
        else
        {
            editor.giveAwayKeyboardFocus();
            rail = {};
            startTimer (33);
        }
    }
    cancelButton.colour = Theme::inkMuted();
    cancelButton.repaint();
    repaint();
}

void LinkField::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // At width 200 the editor spans 34 to 188 and the cancel button 175 to 191; they may overlap
    // because refresh() shows only one of them.
    editor.setBounds (34, (h - 20) / 2, w - 46, 20);
    cancelButton.setBounds (w - 25, (h - 16) / 2, 16, 16);
}

void LinkField::submit()
{
    // The text is copied before the box is cleared, and the box is cleared before routing, so a
    // rejected link doesn't stay in it. Blank input only gives up the focus.
    const auto text = editor.getText().trim();
    if (text.isNotEmpty())
        editor.setText ({}, true);
    editor.giveAwayKeyboardFocus();
    if (text.isEmpty())
        return;

    const auto routed = links::routeLink (text);
    switch (routed.route)
    {
        case Route::Record: model.recordLinkInstead (routed.link); break;
        case Route::Direct: model.importLink (routed.link); break;
        case Route::Page: model.routePageLink (routed.link); break;
        case Route::Invalid: model.showRejected ("That doesn't look like a link."); break;
    }
}

void LinkField::pasteAndGo()
{
    editor.setText (juce::SystemClipboard::getTextFromClipboard(), true);
    submit();
}

std::pair<juce::String, bool> LinkField::updateItem (bool toolFound)
{
    return toolFound ? std::make_pair (juce::String (juce::CharPointer_UTF8 ("Update yt-dlp\xe2\x80\xa6")), true)
                     : std::make_pair (juce::String ("yt-dlp not found"), false);
}

void LinkField::mouseDown (const juce::MouseEvent& e)
{
    if (! Menus::isPopupClick (e))
    {
        editor.grabKeyboardFocus();
        return;
    }

    // The update's callback captures the model rather than this field, so its result is reported
    // even if the field is gone by then; Paste and Go needs the field and checks a safe pointer.
    auto& m = model;
    const auto [label, enabled] = updateItem (links::tool::find (m.store->root(), m.linkSettings).existsAsFile());
    juce::PopupMenu menu;
    menu.addItem (label, enabled, false,
        [&m]
        {
            m.updateLinkTool ([&m] (juce::String message)
                { m.showStatus (message.isEmpty() ? juce::String ("yt-dlp is up to date.") : message); });
        });
    juce::Component::SafePointer<LinkField> self (this);
    menu.addItem ("Paste and Go", [self] {
        if (self != nullptr)
            self->pasteAndGo();
    });
    menu.showMenuAsync (Menus::atMouse());
}

void LinkField::timerCallback()
{
    rail = rail.next (model.linkProgress);
    repaint();
}

void LinkField::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool idle = model.linkStatus.isEmpty();

    g.setColour (Theme::surface());
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);

    // No rail is drawn while rail.drawn is negative. A field 30 high puts the 4 px rail at 24.5,
    // clear of the outline.
    if (! idle && rail.drawn >= 0.0)
        drawProgressRail (g, { 6.0f, h - std::min (h, 4.0f) - 1.5f, std::max (w - 12.0f, 0.0f), std::min (h, 4.0f) },
            rail.drawn, 2.0f);

    const bool focused = editor.hasKeyboardFocus (true);
    g.setColour (idle && focused ? Theme::inkMuted() : Theme::line());
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 8.0f, 1.0f);

    const auto box = juce::Rectangle<float> (12.0f, 0.0f, std::min (std::max (w - 24.0f, 0.0f), 14.0f), h);
    drawIcon (g, Icon::Link, juce::Rectangle<float> (13.0f, 13.0f).withCentre (box.getCentre()), Theme::inkMuted(), 0.8f);

    if (! idle)
    {
        g.setColour (Theme::ink());
        g.setFont (AppFonts::font (11, AppFonts::Weight::Regular));
        // 34 px are left free on both sides: the icon sits in the left one, the cancel button in
        // the right.
        g.drawText (model.linkStatusLine(), juce::Rectangle<float> (34.0f, 0.0f, w - 68.0f, h - 3.0f),
            juce::Justification::centredLeft, true);
    }
}

} // namespace orvanthe
