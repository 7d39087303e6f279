#pragma once

#include "look/AppFonts.h"
#include "look/HoverComponent.h"
#include "look/Icons.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

namespace orvanthe
{

/** The program's own controls: flat self-painted buttons, a thin slider, a label, a progress
    rail and a text measure. They read the theme and make their fonts on every paint, so a
    theme change needs only a repaint. Owners set the public members directly and call
    repaint() after changing one. Message thread only. */

/** Base of the self-painted buttons. A click fires on the release of a primary press inside
    the button; a popup-menu click, a release outside, or a press that left the button on the
    way never clicks. Subclasses only paint. */
class FlatButtonBase : public HoverComponent, public juce::SettableTooltipClient
{
public:
    ~FlatButtonBase() override;

    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::function<void()> onClick;
    bool pressed = false; // a primary press is held on it
};

/** A rounded text button. */
class SmallButton : public FlatButtonBase
{
public:
    explicit SmallButton (juce::String text);
    ~SmallButton() override;
    void paint (juce::Graphics&) override;

    /** fixedWidth when above 0, else the text's width in the button font rounded up, plus 16. */
    int preferredWidth() const;

    juce::String text;
    bool toggled = false;
    float rotation = 0.0f; // degrees, about the centre
    int fixedWidth = 0; // 0: sized by the text
    float signHeight = 0.0f; // above 0: the text is a sign drawn this tall (drawSign)
    std::optional<Icon> icon; // set: drawn instead of the text, in a square signHeight wide
};

/** A round transport button with an icon and an optional caption, which sits in the middle of
    the icon (inside the ring of the seek icons). */
class TransportCircle : public FlatButtonBase
{
public:
    /** Also sets the bounds to (0, 0, diameter, diameter). */
    TransportCircle (Icon icon, int diameter, float iconSize);
    ~TransportCircle() override;
    void paint (juce::Graphics&) override;

    Icon icon;
    int diameter;
    float iconSize;
    juce::String caption;
    std::optional<juce::Colour> activeFill; // replaces the surface while set
    std::optional<juce::Colour> iconColour; // replaces the ink while set and not pressed
};

/** A round button showing a short text. */
class TransportLetterCircle : public FlatButtonBase
{
public:
    TransportLetterCircle (juce::String text, int diameter);
    ~TransportLetterCircle() override;
    void paint (juce::Graphics&) override;

    juce::String text;
    int diameter;
    bool toggled = false;
};

/** A pill-shaped toggle with a text; `dimmed` only mutes the text. */
class PillButton : public FlatButtonBase
{
public:
    explicit PillButton (juce::String text);
    ~PillButton() override;
    void paint (juce::Graphics&) override;

    juce::String text;
    bool toggled = false;
    bool dimmed = false;
};

/** A bare icon that fades a little while hovered or pressed. */
class IconButton : public FlatButtonBase
{
public:
    IconButton (Icon icon, float iconSize, float strokeScale = 1.0f);
    ~IconButton() override;
    void paint (juce::Graphics&) override;

    Icon icon;
    float iconSize;
    float strokeScale;
    std::optional<juce::Colour> colour; // unset: the theme's ink
};

/** A thin horizontal slider. A press jumps the thumb under the pointer; the owner hears of
    changes made by the mouse through onChange, and shows model state with setValue. */
class LineSlider : public juce::Component, public juce::SettableTooltipClient
{
public:
    LineSlider (double minimum, double maximum);
    ~LineSlider() override;

    /** Clamps into the range between minimum and maximum (in either order); repaints when the
        value changes; never calls onChange. */
    void setValue (double newValue);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void (double)> onChange; // after a change by the mouse
    std::function<void (bool)> onDragState; // true when a press begins, false when it ends
    std::function<void()> onDoubleClick;
    juce::Colour railColour; // the ink when made; drawn translucent
    std::optional<juce::Colour> fillColour; // unset: the theme's strong fill
    std::optional<juce::Colour> thumbColour; // unset: the theme's surface
    double minimum, maximum, value;

private:
    void setFromPointer (float x);
};

/** A single-line self-painted label, shortened with an ellipsis when the text does not fit.
    It takes no mouse clicks. */
class InkLabel : public juce::Component
{
public:
    InkLabel();
    ~InkLabel() override;

    /** Sets the text and repaints, but only when it differs. */
    void setText (const juce::String& newText);

    void paint (juce::Graphics&) override;

    juce::String text;
    float size = 11.0f;
    AppFonts::Weight weight = AppFonts::Weight::Regular;
    juce::Justification justification = juce::Justification::centredLeft;
    bool muted = false;
    std::optional<juce::Colour> colour; // unset: ink, or the muted ink when muted
    float signHeight = 0.0f; // above 0: the text is a sign drawn this tall (drawSign)
};

/** A rounded rail in the line colour whose filled part is never narrower than the rail is high,
    with a sheen that sweeps the filled part once every 1400 ms. It does not animate itself:
    callers repaint it on a timer. */
void drawProgressRail (juce::Graphics& g, juce::Rectangle<float> area, double progress, float radius);

/** The same at a given time on JUCE's high-resolution millisecond counter. */
void drawProgressRail (juce::Graphics& g, juce::Rectangle<float> area, double progress, float radius, double nowMs);

/** A 13 × 13 check box with its top-left corner at (x, y), outlined in the line colour, with a
    tick in the ink when `ticked`. */
void drawCheckBox (juce::Graphics& g, float x, float y, bool ticked);

/** The flat box every control and panel of the look is drawn as: (0, 0, w, h) with rounded
    corners filled in `fill`, outlined 1 unit thick in the line colour half a unit inside. */
void drawOutlinedPanel (juce::Graphics& g, float w, float h, float corner, juce::Colour fill);

/** Draws a sign (☼ ☽ ♭ ♯ × and the like) from AppFonts::signFont in the current colour, centred
    in `area` by its ink and scaled so that its ink is `inkHeight` tall. A sign fills a varying,
    often small part of its font's height (DejaVu's ☼ about half), so set at the size of the text
    around it, it shrinks to a few pixels. DejaVu carries one weight: Medium and Bold thicken
    the outline. */
void drawSign (
    juce::Graphics& g, const juce::String& sign, juce::Rectangle<float> area, float inkHeight, AppFonts::Weight weight);

/** The height of a text laid out word-wrapped in the body font (11, Regular) at max(width, 1):
    the height of the text without its leading and trailing line breaks (0 when nothing else
    is left), plus the height of one line for each of those breaks. */
float bodyTextHeight (const juce::String& text, float width);

} // namespace orvanthe
