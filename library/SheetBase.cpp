/*
 * Gives modal sheets their frame, their two buttons and their Return and Escape handling. Clicks
 * and keys meet in one helper, which runs the chosen callback and then reports that the sheet was
 * answered. Layout works inwards from the margin, and the subclass receives the space left over
 * for its body.
 */
#include "library/SheetBase.h"

#include "look/AppFonts.h"
#include "look/Theme.h"

#include <algorithm>

namespace orvanthe
{

namespace
{
constexpr int margin = 18;
} // namespace

SheetBase::SheetBase (const juce::String& titleText, int sheetWidth)
    : title (titleText)
    , width (sheetWidth)
{
    primaryButton.toggled = true;
    // Both lambdas read the callback at the click, so one assigned after construction still
    // counts.
    cancelButton.onClick = [this] { answer (onCancel); };
    primaryButton.onClick = [this] { answer (onPrimary); };
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (primaryButton);
    setWantsKeyboardFocus (true);
}

SheetBase::~SheetBase() = default;

void SheetBase::focusFirst() { }

bool SheetBase::hasTitleRule() const
{
    return false;
}

juce::Rectangle<int> SheetBase::titleArea() const
{
    return { margin, margin, std::max (getWidth() - 2 * margin, 0),
        std::min (std::max (getHeight() - 2 * margin, 0), 14) };
}

void SheetBase::paint (juce::Graphics& g)
{
    g.fillAll (Theme::surface());
    g.setColour (Theme::line());
    g.drawRect (getLocalBounds(), 1);
    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (10, AppFonts::Weight::Bold));
    g.drawText (title, titleArea(), juce::Justification::centredLeft, false);
}

bool SheetBase::keyPressed (const juce::KeyPress& key)
{
    const auto mods = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
        | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;
    // testFlags is true when any one of these is down, so Shift+Return stays unhandled and passes
    // on to the parent.
    if (key.getModifiers().testFlags (mods))
        return false;
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        answer (onPrimary);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        answer (onCancel);
        return true;
    }
    return false;
}

void SheetBase::answer (const std::function<void()>& action)
{
    if (action)
        action();
    if (onAnswered)
        onAnswered();
}

// The fixed parts here must add up to frameHeight. At a height of 96 + 100, rest is 134, the
// buttons start at y 156 and the body gets 112 - 12 = 100 px.
void SheetBase::resized()
{
    const int iw = std::max (getWidth() - 2 * margin, 0);
    const int ih = std::max (getHeight() - 2 * margin, 0);
    const int th = std::min (ih, 26);
    const int rest = ih - th;
    const int bh = std::min (rest, 22);
    const int y = margin + th + rest - bh;

    const int pw = std::min (primaryButton.preferredWidth(), iw);
    primaryButton.setBounds (margin + iw - pw, y, pw, bh);

    // When width runs short the primary button is served first, and Cancel shrinks into what
    // remains after the gap.
    int avail = iw - pw;
    avail -= std::min (avail, 8);
    const int cw = std::min (cancelButton.preferredWidth(), avail);
    cancelButton.setBounds (margin + avail - cw, y, cw, bh);

    const int above = rest - bh;
    layoutBody ({ margin, margin + th, iw, above - std::min (above, 12) });
}

} // namespace orvanthe
