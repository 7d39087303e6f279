/*
 * Draws JUCE's stock widgets (buttons, menus, text fields, alerts, the file chooser, tooltips) in
 * the program's colours, fonts and corner shapes. Colours travel two ways: applyTheme() copies
 * them from Theme into this look's table, where JUCE and some of the drawing methods find them by
 * id, while other methods ask Theme directly at each paint. When Theme's answers change,
 * applyTheme() therefore has to run again, or the two sources disagree on screen. Popups share one
 * more piece of state, `rounded`, which setCompositingManager() sets and which decides both a
 * popup window's opacity and the shape painted into it. The fixed sizes returned to JUCE for
 * layout and the offsets used in painting belong together, so a change to one usually needs the
 * other.
 */
#include "look/OrvantheLookAndFeel.h"

#include "look/AppFonts.h"
#include "look/Controls.h"
#include "look/Theme.h"

#include <cmath>

namespace orvanthe
{
namespace
{

// Shared by getTooltipBounds(), which measures the text, and drawTooltip(), which paints it. With
// two different fonts the box would no longer fit its text.
juce::Font tooltipFont()
{
    return AppFonts::font (10.0f, AppFonts::Weight::Regular);
}

} // namespace

OrvantheLookAndFeel::OrvantheLookAndFeel()
{
    // The base class has already installed its own colours by now; filling the table here replaces
    // them before a component can look one up.
    applyTheme();
}

OrvantheLookAndFeel::~OrvantheLookAndFeel() = default;

// Rewrites the look's whole colour table from Theme's current answers. Setting an id again
// overwrites its former value, so the method can be called any number of times. A colour set on a
// component itself still wins over this table, and components already on screen show the new
// values only when they next paint.
void OrvantheLookAndFeel::applyTheme()
{
    // A default-constructed juce::Colour has zero alpha, so these parts paint nothing and show
    // what lies behind them.
    const juce::Colour transparent;
    const std::pair<int, juce::Colour> table[] = {
        { juce::ResizableWindow::backgroundColourId, Theme::windowBackground() },
        { juce::TextEditor::backgroundColourId, Theme::surface() },
        { juce::TextEditor::textColourId, Theme::ink() },
        { juce::TextEditor::highlightColourId, Theme::selected() },
        { juce::TextEditor::highlightedTextColourId, Theme::ink() },
        { juce::TextEditor::outlineColourId, Theme::line() },
        { juce::TextEditor::focusedOutlineColourId, Theme::ink() },
        { juce::TextEditor::shadowColourId, transparent },
        { juce::CaretComponent::caretColourId, Theme::ink() },
        { juce::Label::textColourId, Theme::ink() },
        { juce::Label::backgroundColourId, transparent },
        { juce::PopupMenu::backgroundColourId, Theme::surface() },
        { juce::PopupMenu::textColourId, Theme::ink() },
        { juce::PopupMenu::headerTextColourId, Theme::inkMuted() },
        { juce::PopupMenu::highlightedBackgroundColourId, Theme::selected() },
        { juce::PopupMenu::highlightedTextColourId, Theme::ink() },
        { juce::ScrollBar::thumbColourId, Theme::line() },
        { juce::ScrollBar::trackColourId, transparent },
        { juce::ScrollBar::backgroundColourId, transparent },
        { juce::TextButton::buttonColourId, Theme::surface() },
        { juce::TextButton::buttonOnColourId, Theme::selected() },
        { juce::TextButton::textColourOffId, Theme::ink() },
        { juce::TextButton::textColourOnId, Theme::ink() },
        { juce::AlertWindow::backgroundColourId, Theme::surface() },
        { juce::AlertWindow::textColourId, Theme::ink() },
        { juce::AlertWindow::outlineColourId, Theme::line() },
        { juce::TooltipWindow::backgroundColourId, Theme::surface() },
        { juce::TooltipWindow::textColourId, Theme::ink() },
        { juce::TooltipWindow::outlineColourId, Theme::line() },
        { juce::ToggleButton::textColourId, Theme::ink() },
        { juce::ToggleButton::tickColourId, Theme::ink() },
        { juce::ToggleButton::tickDisabledColourId, Theme::inkMuted() },
        { juce::ListBox::backgroundColourId, transparent },
        { juce::ListBox::textColourId, Theme::ink() },
        { juce::ListBox::outlineColourId, Theme::line() },
        { juce::Label::textWhenEditingColourId, Theme::ink() },
        { juce::Label::backgroundWhenEditingColourId, Theme::surface() },
        { juce::ComboBox::backgroundColourId, Theme::surface() },
        { juce::ComboBox::buttonColourId, Theme::surface() },
        { juce::ComboBox::textColourId, Theme::ink() },
        { juce::ComboBox::arrowColourId, Theme::ink() },
        { juce::ComboBox::outlineColourId, Theme::line() },
        { juce::ComboBox::focusedOutlineColourId, Theme::ink() },
        { juce::DirectoryContentsDisplayComponent::highlightColourId, Theme::selected() },
        { juce::DirectoryContentsDisplayComponent::textColourId, Theme::ink() },
        { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, Theme::ink() },
        { juce::FileBrowserComponent::currentPathBoxBackgroundColourId, Theme::surface() },
        { juce::FileBrowserComponent::currentPathBoxTextColourId, Theme::ink() },
        { juce::FileBrowserComponent::currentPathBoxArrowColourId, Theme::ink() },
        { juce::FileBrowserComponent::filenameBoxBackgroundColourId, Theme::surface() },
        { juce::FileBrowserComponent::filenameBoxTextColourId, Theme::ink() },
        { juce::FileChooserDialogBox::titleTextColourId, Theme::ink() },
    };
    for (const auto& [id, colour] : table)
        setColour (id, colour);
}

// Rounded corners need a window whose uncovered corner pixels can be see-through, which takes a
// compositing manager. An id of 0 stands for none and gives square popups.
bool OrvantheLookAndFeel::roundedPopups (unsigned long compositingManager)
{
    return compositingManager != 0;
}

// Only stores the flag. Painting reads it each time, but a window's opacity is fixed when
// preparePopupWindow() runs, so the flag should be set before a popup opens; otherwise shape and
// opacity can differ for that window.
void OrvantheLookAndFeel::setCompositingManager (unsigned long owner)
{
    rounded = roundedPopups (owner);
}

// An opaque window must paint every one of its pixels. That holds only while drawPopupPanel()
// draws square corners, so both depend on the same flag, in opposite senses.
void OrvantheLookAndFeel::preparePopupWindow (juce::Component& window)
{
    window.setOpaque (! rounded);
}

// Common panel of menus and tooltips. `corner` is a wish: without compositing it becomes 0, so
// that the panel covers the opaque window right into its corners.
void OrvantheLookAndFeel::drawPopupPanel (juce::Graphics& g, float width, float height, float corner) const
{
    drawOutlinedPanel (g, width, height, rounded ? corner : 0.0f, Theme::surface());
}

bool OrvantheLookAndFeel::areScrollbarButtonsVisible()
{
    return false;
}

// Paints the thumb alone, without a track. It is inset by 2 pixels on each long side, so the
// default bar of 8 pixels shows a thumb 4 wide with a corner radius of 2.
void OrvantheLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
    bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    // The alpha replaces the line colour's own rather than multiplying it: 0.6 gives 153 of 255 at
    // rest, 0.85 gives 217 under the pointer, and a pressed thumb is solid.
    const auto alpha = isMouseDown ? 1.0f : isMouseOver ? 0.85f : 0.6f;
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x + 2, thumbStartPosition, width - 4, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y + 2, thumbSize, height - 4);
    g.setColour (Theme::line().withAlpha ((juce::uint8) juce::roundToInt (alpha * 255.0f)));
    // Half of the shorter side gives round ends in both orientations, also when the thumb is
    // shorter than the bar is thick.
    g.fillRoundedRectangle (thumb.toFloat(), (float) std::min (thumb.getWidth(), thumb.getHeight()) / 2.0f);
}

int OrvantheLookAndFeel::getDefaultScrollbarWidth()
{
    return 8;
}

// The order of the tests is the priority: pressed, then switched on or default, then hovered. A
// toggled button therefore shows no hover fill. The colour JUCE passes in is ignored, so setting a
// background colour on a single button has no effect here.
void OrvantheLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
    bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto fill = Theme::surface();
    if (shouldDrawButtonAsDown)
        fill = Theme::pressed();
    // The button Return presses (an alert's, the file chooser's Open) is filled as the sheets fill
    // their default button, so the answer Return gives can be seen; not while it can give none.
    else if (button.getToggleState()
        || (button.isEnabled() && button.isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey))))
        fill = Theme::selected();
    else if (shouldDrawButtonAsHighlighted)
        fill = Theme::hover();
    drawOutlinedPanel (g, (float) button.getWidth(), (float) button.getHeight(), 6.0f, fill);
}

// The height argument is ignored: a taller button gets more room around its text, not larger text.
juce::Font OrvantheLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return AppFonts::font (11.0f, AppFonts::Weight::Medium);
}

// Takes its colour from Theme and not from the button's text colour ids, so an override on one
// button does not show. The last argument turns the ellipsis off: a caption that is too long is
// cut at the edges.
void OrvantheLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.isEnabled() ? Theme::ink() : Theme::inkMuted());
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

// The text arrives already laid out by JUCE, with the title and message fonts returned below; only
// the panel and the position are decided here.
void OrvantheLookAndFeel::drawAlertBox (
    juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea, juce::TextLayout& layout)
{
    // Square: the alert is an opaque window, which leaves what a rounded corner does not cover to
    // whatever the screen held there.
    drawOutlinedPanel (g, (float) alert.getWidth(), (float) alert.getHeight(), 0.0f, Theme::surface());
    layout.draw (g, textArea.toFloat());
}

int OrvantheLookAndFeel::getAlertWindowButtonHeight()
{
    return 26;
}

juce::Font OrvantheLookAndFeel::getAlertWindowTitleFont()
{
    return AppFonts::font (12.0f, AppFonts::Weight::Bold);
}

juce::Font OrvantheLookAndFeel::getAlertWindowMessageFont()
{
    return AppFonts::font (11.0f, AppFonts::Weight::Regular);
}

juce::Font OrvantheLookAndFeel::getAlertWindowFont()
{
    return AppFonts::font (11.0f, AppFonts::Weight::Regular);
}

// The colour is looked up through the editor, so an override on one field counts.
// layoutFileBrowserComponent() relies on this to make a read-only file box disappear.
void OrvantheLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);
}

void OrvantheLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child of the editor.
    const auto colour = editor.findColour (
        editor.hasKeyboardFocus (true) ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId);
    // A see-through outline colour is how a field asks for no frame, as the read-only file box
    // does.
    if (colour.isTransparent())
        return;
    g.setColour (colour);
    // The half-pixel inset centres the 1-pixel stroke inside the bounds: at a width of 100 it runs
    // from 0.5 to 99.5 and fills exactly the first and last pixel columns.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 6.0f, 1.0f);
}

void OrvantheLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    drawPopupPanel (g, (float) width, (float) height, 6.0f);
}

void OrvantheLookAndFeel::preparePopupMenuWindow (juce::Component& newWindow)
{
    preparePopupWindow (newWindow);
}

// Lays a row out in columns: 12 pixels of margin on each side, 20 for an icon or tick, then the
// text, with 12 taken off its right end for a sub-menu arrow. In a row 200 wide starting at 0, the
// text begins at 32 and has 156 pixels, or 144 with an arrow, whose column starts at 176. The
// widths are clamped, so a very narrow row loses its text first instead of getting negative sizes.
void OrvantheLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
    bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
    const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = std::max (area.getHeight(), 0);

    // Separators carry no text or icon, so the row ends here. With the height of 7 from
    // getIdealPopupMenuItemSize(), the line falls on the fourth pixel row, three above and three
    // below it.
    if (isSeparator)
    {
        g.setColour (Theme::line());
        g.fillRect (x + 8, y + h / 2, std::max (w - 16, 0), 1);
        return;
    }

    // A disabled item never gets the highlight, even while the pointer is on it.
    if (isHighlighted && isActive)
    {
        g.setColour (Theme::selected());
        g.fillRoundedRectangle ((float) x + 4.0f, (float) y, (float) std::max (w - 8, 0), (float) h, 4.0f);
    }

    const auto x0 = x + 12;
    const auto available = std::max (w - 24, 0);
    const auto iconWidth = std::min (available, 20);
    auto textWidth = available - iconWidth;
    const auto textX = x0 + iconWidth;
    const auto cy = (float) y + (float) h / 2.0f;

    // Icon and tick share one column and the icon wins: a ticked item that has an icon shows no
    // tick.
    if (icon != nullptr)
    {
        const juce::Rectangle<float> iconArea (
            (float) x0 + 2.0f, (float) y + 2.0f, (float) std::max (iconWidth - 4, 0), (float) std::max (h - 4, 0));
        // Without bounds there is no size to scale from, so such a drawable is drawn untransformed
        // instead of being fitted into the column.
        if (icon->getDrawableBounds().isEmpty())
            icon->draw (g, 1.0f);
        else
            icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
    }
    else if (isTicked)
    {
        juce::Path tick;
        tick.startNewSubPath ((float) x0 + 3.0f, cy);
        tick.lineTo ((float) x0 + 7.0f, cy + 4.0f);
        tick.lineTo ((float) x0 + 13.0f, cy - 4.0f);
        g.setColour (Theme::ink());
        g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // A colour given by the item overrides the active and inactive colours alike. The sub-menu
    // arrow follows the same choice; the shortcut text stays muted.
    const auto colour = textColour != nullptr ? *textColour : isActive ? Theme::ink() : Theme::inkMuted();

    if (hasSubMenu)
    {
        const auto s = std::min (textWidth, 12);
        const auto arrowX = (float) (x0 + available - s);
        juce::Path arrow;
        arrow.startNewSubPath (arrowX + 3.0f, cy - 4.0f);
        arrow.lineTo (arrowX + 7.0f, cy);
        arrow.lineTo (arrowX + 3.0f, cy + 4.0f);
        g.setColour (colour);
        g.strokePath (arrow, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        // Narrows the text area so that neither the name nor the shortcut runs under the arrow.
        textWidth -= s;
    }

    if (textWidth <= 0)
        return;
    const juce::Rectangle<int> textArea (textX, y, textWidth, h);
    g.setColour (colour);
    g.setFont (getPopupMenuFont());
    // One line at a minimum horizontal scale of 1 means the name is never squeezed; it is
    // shortened when it does not fit.
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1, 1.0f);

    if (shortcutKeyText.isNotEmpty())
    {
        // Drawn into the same rectangle as the name, from the opposite side. Nothing reserves a
        // column for it, so the row's width has to leave room for both.
        g.setColour (Theme::inkMuted());
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}

juce::Font OrvantheLookAndFeel::getPopupMenuFont()
{
    return AppFonts::font (11.0f, AppFonts::Weight::Regular);
}

// Must agree with the columns of drawPopupMenuItem(). The 64 pixels cover 24 of margins, 20 for
// the icon and 20 to spare, 12 of which an arrow can use. A text 80.3 wide is rounded up to 81 and
// gives 145; with an arrow that leaves 89 for the text. JUCE's suggested item height is ignored.
void OrvantheLookAndFeel::getIdealPopupMenuItemSize (
    const juce::String& text, bool isSeparator, int, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 7;
        return;
    }
    idealHeight = 22;
    idealWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text)) + 64;
}

void OrvantheLookAndFeel::drawMenuBarBackground (
    juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.setColour (Theme::windowBackground());
    g.fillRect (0, 0, width, height);
    g.setColour (Theme::line());
    // The rule takes the bottom pixel row of the bar itself, after the fill, which would otherwise
    // cover it.
    g.fillRect (0, height - 1, width, 1);
}

juce::Font OrvantheLookAndFeel::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&)
{
    return AppFonts::font (11.0f, AppFonts::Weight::Regular);
}

void OrvantheLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
    const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& menuBar)
{
    // An open menu keeps its title lit after the pointer has moved down into the menu. A disabled
    // bar lights nothing.
    if (menuBar.isEnabled() && (isMenuOpen || isMouseOverItem))
    {
        g.setColour (Theme::selected());
        g.fillRoundedRectangle (1.0f, 2.0f, (float) std::max (width - 2, 0), (float) std::max (height - 4, 0), 4.0f);
    }
    g.setColour (menuBar.isEnabled() ? Theme::ink() : Theme::inkMuted());
    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

juce::Font OrvantheLookAndFeel::getLabelFont (juce::Label&)
{
    return AppFonts::font (11.0f, AppFonts::Weight::Regular);
}

// Ignores the button rectangle JUCE passes and places the chevron from the right edge. In a box of
// 100 × 26 its tip is at (85, 15) and its arms start at (81, 11) and (89, 11). Fill, frame and
// arrow are looked up through the box, so its own overrides count, except that a disabled box has
// a muted arrow.
void OrvantheLookAndFeel::drawComboBox (
    juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);
    g.setColour (box.findColour (
        box.hasKeyboardFocus (true) ? juce::ComboBox::focusedOutlineColourId : juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (
        0.5f, 0.5f, std::max ((float) width - 1.0f, 0.0f), std::max ((float) height - 1.0f, 0.0f), 6.0f, 1.0f);

    const auto cx = (float) width - 15.0f, cy = (float) height / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (cx - 4.0f, cy - 2.0f);
    chevron.lineTo (cx, cy + 2.0f);
    chevron.lineTo (cx + 4.0f, cy - 2.0f);
    const auto arrow = box.findColour (juce::ComboBox::arrowColourId);
    g.setColour (box.isEnabled() ? arrow : Theme::inkMuted());
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font OrvantheLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return AppFonts::font (11.0f, AppFonts::Weight::Regular);
}

void OrvantheLookAndFeel::fillResizableWindowBackground (
    juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border, juce::ResizableWindow& window)
{
    // With a native title bar the system draws the frame, so the base class only has to fill the
    // inside. Otherwise the window needs an edge of its own, and the panel's outline supplies it.
    if (window.isUsingNativeTitleBar())
        LookAndFeel_V4::fillResizableWindowBackground (g, w, h, border, window);
    else
        drawOutlinedPanel (g, (float) w, (float) h, 0.0f, Theme::windowBackground());
}

juce::AttributedString OrvantheLookAndFeel::createFileChooserHeaderText (
    const juce::String& title, const juce::String& instructions)
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    const auto colour = findColour (juce::FileChooserDialogBox::titleTextColourId);
    text.append (title, getAlertWindowTitleFont(), colour);
    // The blank line belongs to the instructions: without them the header holds the title alone
    // and is not made taller by empty lines.
    if (instructions.isNotEmpty())
        text.append ("\n\n" + instructions, getAlertWindowMessageFont(), colour);
    return text;
}

void OrvantheLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
    juce::DirectoryContentsDisplayComponent* list, juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox,
    juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    // The base class places the parts first; what follows changes only colours, fonts and focus,
    // not bounds. JUCE calls this at every layout, so each step has to bear being repeated.
    LookAndFeel_V4::layoutFileBrowserComponent (browser, list, preview, currentPathBox, filenameBox, goUpButton);
    // The list is a card on the window's background, as the program's own lists are, and it
    // takes the keys when the chooser opens (arrows move through it, Return opens): the window
    // would keep them itself, so it hands them on to the first part in order. A text editor
    // takes no font from the look, so the file box is given the program's here.
    if (auto* listBox = dynamic_cast<juce::ListBox*> (list))
    {
        listBox->setColour (juce::ListBox::backgroundColourId, Theme::surface());
        listBox->setExplicitFocusOrder (1);
        // Finds nothing when the browser stands outside a chooser dialog; then there is no window
        // to take the focus from.
        if (auto* window = browser.findParentComponentOfClass<juce::FileChooserDialogBox>())
            window->setWantsKeyboardFocus (false);
    }
    if (filenameBox != nullptr)
    {
        // The first call sets the font for text still to come, the second restyles the text
        // already in the box.
        filenameBox->setFont (getAlertWindowFont());
        filenameBox->applyFontToAllText (getAlertWindowFont());
        // A chooser that picks several files makes its file box read-only; focused, that box would
        // still swallow every key, Escape and the arrows included, while using none of them.
        const auto typable = ! filenameBox->isReadOnly();
        // Two separate switches: the first decides whether the box can hold the focus at all, the
        // second whether a click asks for it.
        filenameBox->setWantsKeyboardFocus (typable);
        filenameBox->setMouseClickGrabsKeyboardFocus (typable);
        // Nor does it look like a field: the names chosen stand as plain text on the window. The
        // browser sets the box's background again on every change of look, before this layout.
        if (! typable)
        {
            // Clearing all three is enough because fillTextEditorBackground() and
            // drawTextEditorOutline() read these ids from the editor: the fill then paints nothing
            // and the outline returns early, focused or not.
            for (const auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                     juce::TextEditor::focusedOutlineColourId })
                filenameBox->setColour (id, juce::Colours::transparentBlack);
            filenameBox->setMouseCursor (juce::MouseCursor::NormalCursor);
        }
    }
}

// Paints one row: hover or selection band, icon, name, and in wide rows size and date. The name's
// room depends on whether the details are shown, so that is settled before any text is drawn.
void OrvantheLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
    const juce::String& filename, juce::Image* icon, const juce::String& fileSizeDescription,
    const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected, int itemIndex,
    juce::DirectoryContentsDisplayComponent& display)
{
    // Colours are looked up on the component side of the display. The reference cast throws if a
    // display is not a component, so one that is not cannot be used with this look.
    auto& displayed = dynamic_cast<juce::Component&> (display);
    // JUCE's rows do not repaint as the pointer comes and goes; each learns to on its first paint.
    auto* listBox = dynamic_cast<juce::ListBox*> (&display);
    // Null for a tree display or a row that has no component at the moment; the row is then
    // painted without hover.
    auto* row = listBox != nullptr ? listBox->getComponentForRowNumber (itemIndex) : nullptr;
    if (row != nullptr)
        row->setRepaintsOnMouseActivity (true);
    const auto hovered = row != nullptr && row->isMouseOver();

    // `background` has two uses: the fill of the band and, further down, the colour the text must
    // stand out from. A plain row fills nothing, but still needs the list's colour for its text.
    auto background = displayed.findColour (juce::ListBox::backgroundColourId);
    if (isItemSelected)
        background = displayed.findColour (juce::DirectoryContentsDisplayComponent::highlightColourId);
    else if (hovered)
        background = Theme::hover();
    const juce::Rectangle<float> band (2.0f, 1.0f, (float) std::max (width - 4, 0), (float) std::max (height - 2, 0));
    if (isItemSelected || hovered)
    {
        g.setColour (background);
        g.fillRoundedRectangle (band, 4.0f);
    }
    // Hover adds a thin frame on top of the fill, so it stays visible on a selected row, which
    // keeps its selection colour.
    if (hovered)
    {
        g.setColour (Theme::ink().withAlpha ((juce::uint8) 0x59));
        g.drawRoundedRectangle (band.reduced (0.5f), 4.0f, 1.0f);
    }
    // On a see-through list the row's ink is read against the window below it.
    if (background.isTransparent())
        background = Theme::windowBackground();

    // The icon column runs from 6 to 26 and the text starts at 32. Small icons keep their size,
    // since the placement may only shrink them. Without a valid image, the look's folder or
    // document drawing stands in.
    const auto iconArea = juce::Rectangle<float> (6.0f, 3.0f, 20.0f, (float) std::max (height - 6, 0));
    if (icon != nullptr && icon->isValid())
        g.drawImageWithin (*icon, (int) iconArea.getX(), (int) iconArea.getY(), (int) iconArea.getWidth(),
            (int) iconArea.getHeight(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    else if (const auto* drawable = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
        drawable->drawWithin (
            g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

    const auto textX = 32;
    // Folders and rows of up to 450 pixels give the name everything up to 8 pixels from the right
    // edge. A file row 500 wide has its size column at 350 and its date column at 400: 318 pixels
    // for the name, 42 for the size, 92 for the date.
    const auto details = width > 450 && ! isDirectory;
    const auto sizeX = details ? juce::roundToInt ((float) width * 0.7f) : width - 8;
    g.setColour (Theme::legibleOn (
        displayed.findColour (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                             : juce::DirectoryContentsDisplayComponent::textColourId),
        background));
    g.setFont (AppFonts::font (11.0f, AppFonts::Weight::Regular));
    g.drawFittedText (filename, textX, 0, sizeX - textX, height, juce::Justification::centredLeft, 1);
    if (! details)
        return;

    const auto dateX = juce::roundToInt ((float) width * 0.8f);
    g.setColour (Theme::legibleOn (Theme::inkMuted(), background));
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}

// Puts the tip on the side of the pointer that faces the parent's centre, then clamps it into the
// parent. With a text 80 wide in a 1000 × 800 parent at the origin, the pointer at (100, 100)
// gives a box at (116, 110) of 96 × 22. At (900, 700) the box starts at (792, 672) and ends 12
// pixels left of the pointer and 6 above it.
juce::Rectangle<int> OrvantheLookAndFeel::getTooltipBounds (
    const juce::String& tipText, juce::Point<int> p, juce::Rectangle<int> parent)
{
    const auto textWidth = (int) tooltipFont().getStringWidthFloat (tipText);
    const auto w = std::min (textWidth + 16, parent.getWidth());
    const auto h = std::min (22, parent.getHeight());

    auto x = p.x <= parent.getCentreX() ? p.x + 16 : p.x - 28 - textWidth;
    auto y = p.y <= parent.getCentreY() ? p.y + 10 : p.y - 28;
    // The inner maximum keeps the upper limit from falling below the lower one, which jlimit
    // requires. A tip as wide as its parent, or wider, starts at the parent's left edge.
    x = juce::jlimit (parent.getX(), parent.getX() + std::max (parent.getWidth() - w, 0), x);
    y = juce::jlimit (parent.getY(), parent.getY() + std::max (parent.getHeight(), 22) - 22, y);
    return { x, y, w, h };
}

void OrvantheLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    drawPopupPanel (g, (float) width, (float) height, 4.0f);
    g.setColour (Theme::ink());
    g.setFont (tooltipFont());
    // Drawn as a single centred line without an ellipsis, so a tip wider than its parent loses
    // text at the ends.
    g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
}

// The empty body leaves the resize corner without grip lines; it only concerns painting, not
// dragging.
void OrvantheLookAndFeel::drawCornerResizer (juce::Graphics&, int, int, bool, bool) { }

void OrvantheLookAndFeel::drawCallOutBoxBackground (
    juce::CallOutBox& box, juce::Graphics& g, const juce::Path& outline, juce::Image&)
{
    // Square, the window is opaque: its margin takes the surface the call-out stands on, and the
    // outline alone draws the arrow.
    g.setColour (Theme::surface());
    // With rounding, only the call-out's own shape is filled and the rest of the window stays
    // see-through.
    if (rounded)
        g.fillPath (outline);
    else
        g.fillRect (box.getLocalBounds());
    g.setColour (Theme::line());
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

int OrvantheLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox&)
{
    // A pixel wider than the arrow (16): the box then reaches a pixel over its target, so the tip
    // lies inside it. A tip on the box's right or bottom edge is outside it, and JUCE leaves that
    // arrow out.
    return 17;
}

float OrvantheLookAndFeel::getCallOutBoxCornerSize (const juce::CallOutBox&)
{
    // JUCE builds the outline passed to drawCallOutBoxBackground() with this radius, so it follows
    // the same flag as the fill there.
    return rounded ? 6.0f : 0.0f;
}

} // namespace orvanthe
