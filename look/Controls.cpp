/*
 * Paints the flat controls and the shapes they share, and turns mouse events into callbacks. The
 * buttons inherit their press handling from FlatButtonBase, which sets pressed and repaints; their
 * paint methods read pressed, hover and, where there is one, toggled to pick their colours.
 * LineSlider uses the same geometry in setFromPointer and paint, so the two have to change
 * together. The free drawing functions keep no state between calls.
 */
#include "look/Controls.h"

#include "look/Menus.h"
#include "look/Theme.h"

#include <cmath>

namespace orvanthe
{
namespace
{

/** Fill of a button that can be toggled: pressed, then toggled, then hovered, else surface. */
juce::Colour buttonFill (const FlatButtonBase& b, bool toggled)
{
    // The order decides which state shows: a toggled button gives no sign of hover but still shows
    // a press.
    if (b.pressed)
        return Theme::pressed();
    if (toggled)
        return Theme::selected();
    if (b.hover)
        return Theme::hover();
    return Theme::surface();
}

/** The circle of `diameter` centred in the component, filled and outlined; returns its box. */
juce::Rectangle<float> drawCircle (juce::Graphics& g, const juce::Component& c, int diameter, juce::Colour fill)
{
    const auto d = (float) diameter;
    const juce::Rectangle<float> box (
        (float) (c.getWidth() - diameter) / 2.0f, (float) (c.getHeight() - diameter) / 2.0f, d, d);
    g.setColour (fill);
    g.fillEllipse (box);
    g.setColour (Theme::line());
    g.drawEllipse (box.getX() + 0.5f, box.getY() + 0.5f, std::max (d - 1.0f, 0.0f), std::max (d - 1.0f, 0.0f), 1.0f);
    return box;
}

} // namespace

FlatButtonBase::~FlatButtonBase() = default;

void FlatButtonBase::mouseExit (const juce::MouseEvent& e)
{
    // Cleared before the base call, which does the repaint for both flags.
    pressed = false;
    HoverComponent::mouseExit (e);
}

void FlatButtonBase::mouseDown (const juce::MouseEvent& e)
{
    if (Menus::isPopupClick (e))
        return;
    pressed = true;
    repaint();
}

void FlatButtonBase::mouseUp (const juce::MouseEvent& e)
{
    // A popup click does not set pressed in mouseDown, so wasPressed keeps its release from
    // clicking. The callback runs last, when the button already counts as released.
    const auto wasPressed = pressed;
    pressed = false;
    repaint();
    if (wasPressed && getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}

SmallButton::SmallButton (juce::String t)
    : text (std::move (t))
{
}

SmallButton::~SmallButton() = default;

int SmallButton::preferredWidth() const
{
    if (fixedWidth > 0)
        return fixedWidth;
    // Measured in the font that paint uses, with 8 units to spare on either side. An icon or sign
    // button is measured by its text too, unless fixedWidth is set.
    return AppFonts::textWidth (text, 10.0f, AppFonts::Weight::Medium) + 16;
}

void SmallButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    drawOutlinedPanel (g, w, h, 6.0f, buttonFill (*this, toggled));

    g.setColour (Theme::ink());
    // The panel is already drawn, so the rotation turns only what lies on it, and the saved state
    // takes the transform off again on return.
    juce::Graphics::ScopedSaveState state (g);
    if (rotation != 0.0f)
        g.addTransform (juce::AffineTransform::rotation (juce::degreesToRadians (rotation), w / 2.0f, h / 2.0f));
    // An icon wins over a sign, and a sign over plain text. The icon's square has the side
    // signHeight, so an icon needs that above 0 too.
    if (icon)
    {
        drawIcon (g, *icon, getLocalBounds().toFloat().withSizeKeepingCentre (signHeight, signHeight), Theme::ink());
        return;
    }
    if (signHeight > 0.0f)
    {
        drawSign (g, text, getLocalBounds().toFloat(), signHeight, AppFonts::Weight::Medium);
        return;
    }
    g.setFont (AppFonts::font (10.0f, AppFonts::Weight::Medium));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}

TransportCircle::TransportCircle (Icon i, int d, float size)
    : icon (i)
    , diameter (d)
    , iconSize (size)
{
    setBounds (0, 0, d, d);
}

TransportCircle::~TransportCircle() = default;

void TransportCircle::paint (juce::Graphics& g)
{
    // A press overrides activeFill, and activeFill hides the hover wash.
    auto fill = Theme::surface();
    if (pressed)
        fill = Theme::pressed();
    else if (activeFill)
        fill = *activeFill;
    else if (hover)
        fill = Theme::hover();
    const auto box = drawCircle (g, *this, diameter, fill);

    const auto colour = iconColour && ! pressed ? *iconColour : Theme::ink();
    const auto iconArea = box.withSizeKeepingCentre (iconSize, iconSize);
    drawIcon (g, icon, iconArea, colour, 1.25f);
    if (caption.isEmpty())
        return;
    // A caption under a small icon came out a few pixels tall; inside the ring it can be read.
    g.setColour (colour);
    // The caption grows with the icon: an icon size of 20 gives text 11 high.
    g.setFont (AppFonts::font (0.55f * iconSize, AppFonts::Weight::Bold));
    g.drawText (caption, iconArea, juce::Justification::centred, false);
}

// Unlike TransportCircle this sets no bounds; the owner sizes it, and drawCircle centres the
// circle in whatever it gets.
TransportLetterCircle::TransportLetterCircle (juce::String t, int d)
    : text (std::move (t))
    , diameter (d)
{
}

TransportLetterCircle::~TransportLetterCircle() = default;

void TransportLetterCircle::paint (juce::Graphics& g)
{
    const auto box = drawCircle (g, *this, diameter, buttonFill (*this, toggled));
    g.setColour (Theme::ink());
    g.setFont (AppFonts::font (11.0f, AppFonts::Weight::Bold));
    g.drawText (text, box, juce::Justification::centred, false);
}

PillButton::PillButton (juce::String t)
    : text (std::move (t))
{
}

PillButton::~PillButton() = default;

void PillButton::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    drawOutlinedPanel (g, (float) getWidth(), h, h / 2.0f, buttonFill (*this, toggled));
    g.setColour (dimmed ? Theme::inkMuted() : Theme::ink());
    g.setFont (AppFonts::font (10.0f, AppFonts::Weight::Bold));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}

IconButton::IconButton (Icon i, float size, float scale)
    : icon (i)
    , iconSize (size)
    , strokeScale (scale)
{
}

IconButton::~IconButton() = default;

void IconButton::paint (juce::Graphics& g)
{
    // withAlpha replaces the alpha instead of multiplying it, so a translucent colour loses its
    // own: 0x99 is 60 % and 0xd9 about 85 %.
    auto c = colour.value_or (Theme::ink());
    if (pressed)
        c = c.withAlpha ((juce::uint8) 0x99);
    else if (hover)
        c = c.withAlpha ((juce::uint8) 0xd9);
    drawIcon (g, icon,
        { ((float) getWidth() - iconSize) / 2.0f, ((float) getHeight() - iconSize) / 2.0f, iconSize, iconSize }, c,
        strokeScale);
}

LineSlider::LineSlider (double min, double max)
    : railColour (Theme::ink())
    , minimum (min)
    , maximum (max)
    , value (min)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

LineSlider::~LineSlider() = default;

void LineSlider::setValue (double newValue)
{
    const auto clamped = juce::jlimit (std::min (minimum, maximum), std::max (minimum, maximum), newValue);
    if (clamped == value)
        return;
    value = clamped;
    repaint();
}

void LineSlider::setFromPointer (float x)
{
    // The thumb is 11 wide, so its centre travels from 5.5 to width - 5.5. At width 111, x = 30.5
    // gives f = 0.25, which is -6 on a range of -12 to 12 and 0.75 on a range of 1 to 0. A slider
    // no wider than the thumb has no travel and ignores the pointer.
    const auto length = (float) getWidth() - 11.0f;
    if (length <= 0.0f)
        return;
    const auto f = juce::jlimit (0.0, 1.0, (double) ((x - 5.5f) / length));
    const auto v
        = juce::jlimit (std::min (minimum, maximum), std::max (minimum, maximum), minimum + (maximum - minimum) * f);
    if (v == value)
        return;
    value = v;
    repaint();
    if (onChange)
        onChange (value);
}

void LineSlider::mouseDown (const juce::MouseEvent& e)
{
    if (Menus::isPopupClick (e))
        return;
    // Sent before the value moves, so the owner hears the drag begin before the first onChange.
    if (onDragState)
        onDragState (true);
    setFromPointer (e.position.x);
}

void LineSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! Menus::isPopupClick (e))
        setFromPointer (e.position.x);
}

void LineSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! Menus::isPopupClick (e) && onDragState)
        onDragState (false);
}

void LineSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}

void LineSlider::paint (juce::Graphics& g)
{
    const auto length = (float) getWidth() - 11.0f;
    const auto mid = (float) getHeight() / 2.0f;
    // Equal limits would divide by zero, so the thumb then rests at the left end.
    const auto p = maximum == minimum ? 0.0 : (value - minimum) / (maximum - minimum);
    const auto filled = length * (float) p;

    g.setColour (railColour.withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (5.5f, mid - 1.0f, length, 2.0f, 1.0f);
    if (filled > 0.0f)
    {
        g.setColour (fillColour.value_or (Theme::strongFill()));
        g.fillRoundedRectangle (5.5f, mid - 1.0f, filled, 2.0f, 1.0f);
    }

    g.setColour (thumbColour.value_or (Theme::surface()));
    // The thumb's box starts at filled because its centre is 5.5 further right: at width 111 and p
    // = 0.25 it spans 25 to 36 around 30.5, the x that setFromPointer reads as 0.25.
    g.fillEllipse (filled, mid - 5.5f, 11.0f, 11.0f);
    g.setColour (Theme::ink());
    g.drawEllipse (filled + 0.5f, mid - 5.0f, 10.0f, 10.0f, 1.0f);
    g.fillEllipse (filled + 4.0f, mid - 1.5f, 3.0f, 3.0f);
}

InkLabel::InkLabel()
{
    setInterceptsMouseClicks (false, false);
}

InkLabel::~InkLabel() = default;

void InkLabel::setText (const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    repaint();
}

void InkLabel::paint (juce::Graphics& g)
{
    g.setColour (colour ? *colour : muted ? Theme::inkMuted() : Theme::ink());
    if (signHeight > 0.0f)
    {
        drawSign (g, text, getLocalBounds().toFloat(), signHeight, weight);
        return;
    }
    g.setFont (AppFonts::font (size, weight));
    g.drawText (text, getLocalBounds(), justification, true);
}

void drawProgressRail (juce::Graphics& g, juce::Rectangle<float> r, double progress, float radius)
{
    drawProgressRail (g, r, progress, radius, juce::Time::getMillisecondCounterHiRes());
}

void drawProgressRail (juce::Graphics& g, juce::Rectangle<float> r, double progress, float radius, double nowMs)
{
    g.setColour (Theme::line().withAlpha ((juce::uint8) 0x99));
    g.fillRoundedRectangle (r, radius);

    // The clip rounds the ends of the plain rectangles filled below, and trims the filled part
    // where its minimum width exceeds the rail.
    juce::Graphics::ScopedSaveState state (g);
    juce::Path rail;
    rail.addRoundedRectangle (r, radius);
    g.reduceClipRegion (rail);

    // On a rail of 200 × 6, progress 0.01 would give a width of 2 and is raised to 6.
    const auto filled = std::max ({ (float) juce::jlimit (0.0, 1.0, progress) * r.getWidth(), r.getHeight(), 0.0f });
    g.setColour (Theme::strongFill());
    g.fillRect (r.withWidth (filled));

    // The band starts just left of the rail and leaves just right of the filled part. With 100
    // filled from x = 0 it is 30 wide; at 2100 ms the phase is 0.5 and left is -30 + 130 × 0.5 =
    // 35, so it covers 35 to 65.
    const auto band = std::max (0.3f * filled, 24.0f);
    const auto cycles = nowMs / 1400.0;
    const auto phase = (float) (cycles - std::floor (cycles));
    const auto left = (r.getX() - band) + (filled + band) * phase;
    const auto from = std::max (r.getX(), left), to = std::min (r.getX() + filled, left + band);
    if (to <= from)
        return;
    // The gradient spans the whole band, not its visible part, so the sheen keeps its shape while
    // sliding in and out.
    juce::ColourGradient sheen (juce::Colours::white.withAlpha ((juce::uint8) 0), left, 0.0f,
        juce::Colours::white.withAlpha ((juce::uint8) 0), left + band, 0.0f, false);
    sheen.addColour (0.5, juce::Colours::white.withAlpha ((juce::uint8) 0x47));
    g.setGradientFill (sheen);
    g.fillRect (juce::Rectangle<float> (from, r.getY(), to - from, r.getHeight()));
}

void drawCheckBox (juce::Graphics& g, float x, float y, bool ticked)
{
    g.setColour (Theme::line());
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, 12.0f, 12.0f, 2.0f, 1.0f);
    if (! ticked)
        return;
    juce::Path tick;
    tick.startNewSubPath (x + 3.0f, y + 6.5f);
    tick.lineTo (x + 6.0f, y + 10.0f);
    tick.lineTo (x + 10.0f, y + 3.0f);
    g.setColour (Theme::ink());
    g.strokePath (tick, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawOutlinedPanel (juce::Graphics& g, float w, float h, float corner, juce::Colour fill)
{
    g.setColour (fill);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);
    g.setColour (Theme::line());
    // The limits keep a panel under 1 unit wide or high from getting a negative size.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), corner, 1.0f);
}

void drawSign (
    juce::Graphics& g, const juce::String& sign, juce::Rectangle<float> area, float inkHeight, AppFonts::Weight weight)
{
    juce::GlyphArrangement glyphs;
    // 100 is only a measuring size; scaling by the ink height cancels it.
    glyphs.addLineOfText (AppFonts::signFont (100.0f), sign, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    const auto ink = outline.getBounds();
    if (ink.getHeight() <= 0.0f || inkHeight <= 0.0f)
        return;

    // Ink 50 tall at size 100 and an inkHeight of 12 give k = 0.24. The ink's centre goes to the
    // origin before scaling, so that the scaling does not shift it.
    const auto k = inkHeight / ink.getHeight();
    const auto placed = juce::AffineTransform::translation (-ink.getCentreX(), -ink.getCentreY())
                            .scaled (k)
                            .translated (area.getCentreX(), area.getCentreY());
    g.fillPath (outline, placed);
    if (weight != AppFonts::Weight::Medium && weight != AppFonts::Weight::Bold)
        return;
    // strokePath transforms the points before stroking, so the thickness is in the units of the
    // area: 0.96 for a bold sign 12 tall. Half of it lies outside the outline at each edge, so the
    // ink grows by about 0.96 in height.
    const auto share = weight == AppFonts::Weight::Bold ? 0.08f : 0.04f;
    g.strokePath (outline, juce::PathStrokeType (share * inkHeight), placed);
}

float bodyTextHeight (const juce::String& text, float width)
{
    const auto layoutHeight = [width] (const juce::String& t)
    {
        juce::AttributedString s;
        s.append (t, AppFonts::font (11.0f, AppFonts::Weight::Regular));
        s.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout layout;
        layout.createLayout (s, std::max (width, 1.0f));
        return layout.getHeight();
    };

    // Pairs go first, or one \r\n would count as two breaks. "\nab\n\n" has 5 characters and its
    // body 2, so 3 breaks add three lines to the height of "ab"; breaks inside the body are left
    // to the layout.
    const auto lines = text.replace ("\r\n", "\n").replace ("\r", "\n");
    const auto body = lines.trimCharactersAtStart ("\n").trimCharactersAtEnd ("\n");
    const auto breaks = lines.length() - body.length();

    const auto bodyHeight = body.trim().isEmpty() ? 0.0f : layoutHeight (body);
    return bodyHeight + (float) breaks * layoutHeight ("X");
}

} // namespace orvanthe
