/*
 * Draws and plays a strip of 49 white keys and their black keys through a scrolled view. keys()
 * gives the geometry in unscrolled coordinates, and painting and hit testing both apply the
 * model's keyboardScroll to it, so the key seen is the key hit. A middle-button drag pans, a
 * mainly sideways drag scrolls, and other drags set the held tone's level. Scrolling goes through
 * the model, and viewportChanged repaints the strip.
 */
#include "views/KeyStrip.h"

#include "look/AppFonts.h"
#include "look/Theme.h"

#include <cmath>

namespace orvanthe
{
namespace
{

// Semitones above C. The black table is indexed by the white key to the left; its -1 entries,
// after E and B, have no black key and are skipped in keys().
constexpr int whitePattern[] = { 0, 2, 4, 5, 7, 9, 11 };
constexpr int blackPattern[] = { 1, 3, -1, 6, 8, 10, -1 };

bool isPopupClick (const juce::MouseEvent& e)
{
    return e.mods.isRightButtonDown() || e.mods.isCtrlDown();
}

} // namespace

KeyStrip::KeyStrip (PlayerModel& playerModel)
    : model (playerModel)
{
    model.listeners.add (this);
}

KeyStrip::~KeyStrip()
{
    model.listeners.remove (this);
    if (heldNote.has_value())
        model.tonePlayer.noteOff();
}

// Lists 49 white keys and then 35 black ones, 84 in all. White key 0 is MIDI 24, labelled C1, and
// white key 48 is MIDI 107.
std::vector<KeyStrip::Key> KeyStrip::keys()
{
    std::vector<Key> result;
    result.reserve (84);
    for (int i = 0; i < 49; ++i)
        result.push_back (
            { 24 + 12 * (i / 7) + whitePattern[i % 7], false, { whiteWidth * (float) i, 0.0f, whiteWidth, 74.0f },
                i % 7 == 0 ? "C" + juce::String (i / 7 + 1) : juce::String() });
    // A black key is centred on the right edge of white key i: for i = 0 it spans 17.68 to 34.32,
    // around x = 26.
    for (int i = 0; i < 49; ++i)
        if (i % 7 != 2 && i % 7 != 6)
            result.push_back ({ 24 + 12 * (i / 7) + blackPattern[i % 7], true,
                { whiteWidth * (float) (i + 1) - 8.32f, 0.0f, 16.64f, 46.0f }, {} });
    return result;
}

std::optional<int> KeyStrip::keyAt (juce::Point<float> point) const
{
    const juce::Point<float> p (point.x + (float) model.keyboardScroll, point.y);
    const auto all = keys();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->black && it->bounds.contains (p))
            return it->midi;
    for (const auto& key : all)
        if (! key.black && key.bounds.contains (p))
            return key.midi;
    return std::nullopt;
}

// Spreads 12 semitones evenly over 7 white keys, with half a key added so that each C falls on its
// key's centre: 60 gives 21 * 26 + 13 = 559. Other pitches only come near their key's centre,
// since the keys are not evenly spaced by semitone.
double KeyStrip::pitchToX (double pitch)
{
    return (double) ((float) ((pitch - 24.0) * 7.0 / 12.0) * whiteWidth + 13.0f);
}

void KeyStrip::scrollTo (double scroll)
{
    model.scrollKeyboard (scroll);
}

void KeyStrip::resized()
{
    const auto W = (double) getWidth();
    model.setKeyboardGeometry (pitchToX, W, (double) stripLength - W);

    // Centres middle C once, at the first layout with a real width; later resizes leave the scroll
    // position to the user. At width 600 the target is 559 - 300 = 259.
    if (! centred && getWidth() >= 1)
    {
        centred = true;
        scrollTo (pitchToX (60.0) - W / 2.0);
    }
}

void KeyStrip::viewportChanged()
{
    repaint();
}

void KeyStrip::releaseHeldNote()
{
    // The tone player is shared through the model, so noteOff is sent only if this strip holds a
    // key.
    if (! heldNote.has_value())
        return;
    heldNote.reset();
    model.tonePlayer.noteOff();
    repaint();
}

void KeyStrip::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isMiddleButtonDown())
    {
        panning = true;
        lastPanX = e.position.x;
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        return;
    }
    if (isPopupClick (e))
        return;

    dragScrolling = false;
    if (const auto midi = keyAt (e.position))
    {
        // Recorded even when recording keeps the tone silent, so the key is still highlighted.
        heldNote = *midi;
        startLevel = model.tonePlayer.noteOnLevel();
        if (! model.recorder.isRecording())
            model.tonePlayer.noteOn (*midi);
        repaint();
    }
}

void KeyStrip::mouseDrag (const juce::MouseEvent& e)
{
    if (panning)
    {
        // Subtracting the movement makes the keys follow the pointer: 10 px to the right lowers
        // the scroll by 10.
        scrollTo (model.keyboardScroll - (double) (e.position.x - lastPanX));
        lastPanX = e.position.x;
        return;
    }

    const auto offset = e.getOffsetFromDragStart();
    const int dx = offset.x, dy = offset.y;
    // Tested first, so a drag that has become a scroll stays one even if it later turns vertical.
    if (dragScrolling)
        scrollTo (dragScrollStart - dx);
    else if (std::abs (dx) > 6 && std::abs (dx) > std::abs (dy))
    {
        releaseHeldNote();
        // Adding the distance already dragged avoids a jump: at scroll 200 and dx 8 the start is
        // 208, and 208 - 8 is 200 again.
        dragScrollStart = model.keyboardScroll + dx;
        dragScrolling = true;
    }
    else if (heldNote.has_value())
        model.tonePlayer.setLevel (juce::jlimit (0.08, 1.0, startLevel - dy / 220.0));
}

void KeyStrip::mouseUp (const juce::MouseEvent&)
{
    if (panning)
    {
        panning = false;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        return;
    }
    dragScrolling = false;
    releaseHeldNote();
}

void KeyStrip::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The axis with the larger movement wins, and a tie goes to the vertical one. A stepped wheel
    // with deltaY 0.1 moves 25.6 * 6 = 153.6 px, a smooth one 51.2 px.
    const double m = wheel.isSmooth ? 512.0 : 256.0;
    auto d = m * wheel.deltaY;
    if (std::abs (d) < std::abs (m * wheel.deltaX))
        d = m * wheel.deltaX;
    if (d == 0.0)
        return;
    scrollTo (model.keyboardScroll - (wheel.isSmooth ? d : 6.0 * d));
}

void KeyStrip::drawKey (juce::Graphics& g, const Key& key, float scroll) const
{
    const auto r = key.bounds.translated (-scroll, 0.0f);
    juce::Path shape;
    shape.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), 3.0f, 3.0f, false, false, true, true);
    auto fill = heldNote == key.midi ? Theme::selected() : key.black ? Theme::ink() : Theme::surface();
    g.setColour (fill);
    g.fillPath (shape);

    if (model.heatmapEnabled && model.heatmap.has_value())
    {
        const auto found = model.heatmap->weights.find (key.midi);
        if (found != model.heatmap->weights.end() && found->second > 0.001)
        {
            const auto w = found->second;
            const auto c = (float) juce::jmin (w, 1.0);
            const auto heat = juce::Colour (Theme::darkMode ? 0xfff2705c : 0xffc8402f);
            const auto wash = heat.withAlpha (0.85f * (0.16f + 0.72f * c));
            g.setColour (wash);
            g.fillPath (shape);
            // Keeps the blended colour, because the label's ink is chosen against it below.
            fill = fill.overlaidWith (wash);
            // The dot grows with the uncapped weight, while the opacities use the capped one:
            // weight 0.5 gives 8.5 px, weight 1 gives 13 px.
            const auto diameter = (float) (9.0 * w + 4.0);
            const auto bottom = r.getBottom() - (key.black ? 5.0f : 15.0f);
            g.setColour (heat.withAlpha (0.75f + 0.25f * c));
            g.fillEllipse (r.getCentreX() - diameter / 2.0f, bottom - diameter, diameter, diameter);
        }
    }

    // The half-pixel inset keeps the 1 px stroke inside the key's bounds.
    juce::Path outline;
    outline.addRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f, 3.0f,
        3.0f, false, false, true, true);
    g.setColour (key.black ? Theme::ink() : Theme::line());
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    if (key.label.isNotEmpty())
    {
        // 13 px Medium gives a cap height of 7 px; the ink follows the key's fill, heat included.
        g.setColour (Theme::legibleOn (Theme::inkMutedOn (fill), fill));
        g.setFont (AppFonts::font (13.0f, AppFonts::Weight::Medium));
        g.drawText (key.label,
            juce::Rectangle<float> (r.getX(), r.getY(), r.getWidth(), juce::jmax (r.getHeight() - 3.0f, 0.0f)),
            juce::Justification::centredBottom, false);
    }
}

void KeyStrip::paint (juce::Graphics& g)
{
    const auto scroll = (float) model.keyboardScroll;
    const auto all = keys();
    // White keys go first so that the black keys are painted over them.
    for (const auto& key : all)
        if (! key.black)
            drawKey (g, key, scroll);
    for (const auto& key : all)
        if (key.black)
            drawKey (g, key, scroll);
}

} // namespace orvanthe
