/*
 * Draws an equaliser's response curve on a logarithmic frequency axis and lets the user edit its
 * bands by dragging discs, turning the wheel or using a context menu. The settings live in the
 * PlayerModel: the handlers look up a copy of a band by id, change it and hand it back through
 * updateEQBand(). xOf() and yOf() turn values into pixels for drawing and hit testing, and
 * mouseDrag() contains their inverse, so the three must change together. The hovered band is also
 * kept in the model and decides what the wheel, the menu and the highlight apply to.
 */
#include "views/EQGraph.h"

#include "look/AppFonts.h"
#include "look/Menus.h"
#include "look/Theme.h"

#include <cmath>

namespace orvanthe
{
namespace
{

constexpr double ticks[] = { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 };
constexpr int dbTicks[] = { 15, 10, 5, 0, -5, -10, -15 };
// The curve is computed for this fixed rate, so its shape depends on the EQ settings alone.
constexpr double curveSampleRate = 44100.0;

/** JUCE reports one notch of an X11 wheel as this delta. */
constexpr double x11NotchDelta = 50.0 / 256.0;

// Returns a copy, so editing the result changes nothing until it is passed to updateEQBand(). An
// unknown id gives an empty optional.
std::optional<EQBand> findBand (const EQSettings& settings, int id)
{
    for (const auto& band : settings.bands)
        if (band.id == id)
            return band;
    return std::nullopt;
}

double roundHalfAway (double v)
{
    return std::round (v);
}

} // namespace

EQGraph::EQGraph (PlayerModel& playerModel)
    : model (playerModel)
{
}
EQGraph::~EQGraph() = default;

juce::String EQGraph::frequencyLabel (double hz, bool compact)
{
    if (hz < 1000.0)
        return juce::String ((juce::int64) roundHalfAway (hz)) + (compact ? "" : " Hz");
    const auto k = hz / 1000.0;
    // One decimal is kept only below 10 kHz and only for fractions: 1500 gives "1.5 kHz", 2000
    // gives "2 kHz" and 12500 rounds to "13 kHz". The compact form shortens these to "1.5k", "2k"
    // and "13k".
    const auto number
        = (k >= 10.0 || k == std::floor (k)) ? juce::String ((juce::int64) roundHalfAway (k)) : juce::String (k, 1);
    return number + (compact ? "k" : " kHz");
}

juce::Colour EQGraph::bandColour (int bandId)
{
    // Ids count from 1 and the table from 0. The clamp makes ids outside 1 to 5 use the first or
    // last colour instead of reading past the table.
    const auto index = (size_t) juce::jlimit (0, 4, bandId - 1);
    return juce::Colour (Theme::eqBandHexes[index]).withAlpha (1.0f);
}

float EQGraph::plotWidth() const
{
    // Keeps 26 pixels at the right for the dB labels. The minimum of 1 matters because mouseDrag()
    // and paint() divide by this width, which could otherwise be 0 before the component has a
    // size.
    return (float) juce::jmax (getWidth() - 26, 1);
}

float EQGraph::plotHeight() const
{
    const auto gridHeight = juce::jmax (getHeight() - 15, 1);
    // The top 15 pixels hold the frequency labels, and 12 more are left free at each end of the
    // grid. A component 200 high has a grid of 185 and a plot of 161.
    return (float) juce::jmax (gridHeight - 24, 1);
}

float EQGraph::xOf (double hz) const
{
    // Three decades span the width: 20 Hz lies at 0, 200 Hz at one third, 2000 Hz at two thirds
    // and 20 kHz at the right edge. Raising hz to at least 20 first keeps zero and negative values
    // out of the logarithm.
    return (float) juce::jlimit (0.0, 1.0, std::log10 (juce::jmax (hz, 20.0) / 20.0) / 3.0) * plotWidth();
}

float EQGraph::yOf (double gainDb) const
{
    // +18 dB lies at y = 27, which is the 15 pixel label strip plus the free 12, and -18 dB at the
    // bottom of the plot. Gains beyond that range stick to the edge.
    return 27.0f + (float) juce::jlimit (0.0, 1.0, (18.0 - gainDb) / 36.0) * plotHeight();
}

std::optional<int> EQGraph::bandAt (juce::Point<float> point) const
{
    std::optional<int> best;
    float bestDistance = 0.0f;
    for (const auto& band : model.eq().bands)
    {
        const auto distance = point.getDistanceFrom ({ xOf (band.frequency), yOf (band.gain) });
        // Accepts discs whose centre is within 24 pixels and keeps the nearest. On a tie the later
        // band wins, which is also the one paint() draws on top.
        if (distance <= 24.0f && (! best.has_value() || distance <= bestDistance))
        {
            best = band.id;
            bestDistance = distance;
        }
    }
    return best;
}

// Adds up the gain of the bands in dB at one frequency, as filters in series multiply their
// magnitudes. For each band n and d are the squared magnitudes of the biquad's numerator and
// denominator at angle w, expanded into cosines.
double EQGraph::responseDb (const EQSettings& settings, double hz)
{
    // Stops just short of 22050 Hz, half the sample rate, above which the response would only
    // mirror itself.
    const auto w = juce::jmin (hz, 22049.0) * 2.0 * juce::MathConstants<double>::pi / curveSampleRate;
    const auto c1 = std::cos (w), c2 = std::cos (2.0 * w);
    double level = 0.0;
    for (const auto& band : settings.bands)
    {
        if (std::abs (band.gain) <= 0.0001)
            continue;
        const auto k = EQSettings::coefficients (band, curveSampleRate);
        const auto n
            = k.b0 * k.b0 + k.b1 * k.b1 + k.b2 * k.b2 + 2.0 * (k.b0 * k.b1 + k.b1 * k.b2) * c1 + 2.0 * k.b0 * k.b2 * c2;
        const auto d
            = k.a0 * k.a0 + k.a1 * k.a1 + k.a2 * k.a2 + 2.0 * (k.a0 * k.a1 + k.a1 * k.a2) * c1 + 2.0 * k.a0 * k.a2 * c2;
        if (n > 0.0 && d > 0.0)
            level += 10.0 * std::log10 (n / d);
    }
    return level;
}

void EQGraph::setHovered (std::optional<int> band)
{
    // Mouse moves arrive constantly, so the model is told and the graph repainted only when the
    // hovered band really changes.
    if (band == model.hoveredEQBand)
        return;
    model.setHoveredEQBand (band);
    repaint();
}

void EQGraph::mouseMove (const juce::MouseEvent& e)
{
    if (! dragging)
        setHovered (bandAt (e.position));
}

void EQGraph::mouseExit (const juce::MouseEvent&)
{
    // A drag may leave the component, and the band then stays highlighted until a later move or
    // exit after the button is released.
    if (! dragging && model.hoveredEQBand.has_value())
        setHovered (std::nullopt);
}

void EQGraph::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
    {
        juce::PopupMenu menu;
        const auto settings = model.eq();
        // The menu items capture the model and not the graph, so they work even if the graph is
        // deleted while the menu is open. The model has to outlive the menu.
        auto* owner = &model;
        if (model.hoveredEQBand.has_value())
            if (auto band = findBand (settings, *model.hoveredEQBand))
            {
                menu.addItem ("Flatten Band " + juce::String (band->id),
                    [owner, flat = *band]() mutable
                    {
                        flat.gain = 0.0;
                        owner->updateEQBand (flat);
                    });
                menu.addSeparator();
            }
        menu.addItem ("Reset EQ", settings != EQSettings::neutral(), false, [owner] { owner->resetEQ(); });
        menu.showMenuAsync (Menus::atMouse());
        return;
    }

    const auto hit = bandAt (e.position);
    if (! hit.has_value())
        return;
    const auto band = findBand (model.eq(), *hit);
    // Remembers how far the disc's centre lies from the pointer so it doesn't jump when grabbed.
    // With the centre at 100 and a press at 104 the offset is -4, and dragging to 150 puts the
    // centre at 146.
    grabOffset = juce::Point<float> (xOf (band->frequency), yOf (band->gain)) - e.position;
    dragBand = *hit;
    dragging = true;
    setHovered (*hit);
}

void EQGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || e.mods.isRightButtonDown() || e.mods.isCtrlDown())
        return;
    auto band = findBand (model.eq(), dragBand);
    if (! band.has_value())
        return;

    const auto fx = (e.position.x + grabOffset.x) / plotWidth();
    const auto fy = (e.position.y + grabOffset.y - 27.0f) / plotHeight();
    // Undoes xOf() and yOf(), held to the plot's limits. Halfway across gives 20 * 10^1.5, about
    // 632 Hz, and a quarter of the way down gives 18 - 9 = 9 dB.
    band->frequency = fx < 0.0f ? 20.0 : 20.0 * std::pow (10.0, 3.0 * juce::jmin (fx, 1.0f));
    band->gain = fy < 0.0f ? 18.0 : 18.0 - 36.0 * juce::jmin (fy, 1.0f);
    model.updateEQBand (*band);
    repaint();
}

void EQGraph::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    grabOffset = {};
}

void EQGraph::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! model.hoveredEQBand.has_value())
        return;
    auto band = findBand (model.eq(), *model.hoveredEQBand);
    if (! band.has_value() || band->kind != EQBand::Peak)
        return;

    // A wheel notch widens or narrows by a fifth; trackpads move smoothly.
    const auto exponent = wheel.isSmooth ? 0.01 * 512.0 * wheel.deltaY : std::log (1.2) * wheel.deltaY / x11NotchDelta;
    // Multiplying by an exponential makes equal steps up and down cancel out and keeps a positive
    // q positive. One positive X11 notch multiplies q by 1.2, which narrows the band, and a
    // negative one divides it by 1.2.
    band->q *= std::exp (exponent);
    model.updateEQBand (*band);
    repaint();
}

void EQGraph::paint (juce::Graphics& g)
{
    const auto font = AppFonts::font (9.0f, AppFonts::Weight::Regular);
    g.setFont (font);
    const auto pw = plotWidth();
    const auto gridHeight = (float) juce::jmax (getHeight() - 15, 1);
    const auto gridColour = Theme::Detail::pick (0xff44515f, 0xffd3d7e4);

    const auto tickCount = (int) std::size (ticks);
    for (int i = 0; i < tickCount; ++i)
    {
        const auto x = xOf (ticks[i]);
        g.setColour (gridColour);
        g.drawLine (x, 15.0f, x, 15.0f + gridHeight, 1.0f);
        const auto label = frequencyLabel (ticks[i], true);
        const auto boxWidth = font.getStringWidthFloat (label) + 2.0f;
        // Labels are centred on their grid line, except that the first starts at its line and the
        // last ends at its line, so neither runs beyond the plot.
        const auto left = i == 0 ? x : i == tickCount - 1 ? x - boxWidth : x - boxWidth / 2.0f;
        g.setColour (Theme::inkMuted());
        g.drawText (label, juce::Rectangle<float> (left, 0.0f, boxWidth, 15.0f), juce::Justification::centred, false);
    }

    for (const auto tick : dbTicks)
    {
        const auto y = yOf (tick);
        g.setColour (tick == 0 ? Theme::Detail::pick (0xff6c7b8b, 0xffa8aebe) : gridColour);
        g.drawLine (0.0f, y, pw, y, 1.0f);
        g.setColour (Theme::inkMuted());
        g.drawText (juce::String (tick), juce::Rectangle<float> (pw + 2.0f, y - 6.0f, 26.0f, 12.0f),
            juce::Justification::centred, false);
    }

    const auto settings = model.eq();
    const auto hovered = model.hoveredEQBand.has_value() ? findBand (settings, *model.hoveredEQBand) : std::nullopt;
    if (hovered.has_value() && hovered->kind == EQBand::Peak)
    {
        const auto q = juce::jmax (hovered->q, 0.0001);
        // Turns q into half the bandwidth in octaves and then into a frequency ratio. With q = 1
        // the ratio is about 1.618, so a band at 1000 Hz is shaded from roughly 618 to 1618 Hz.
        // The floor on q avoids dividing by zero.
        const auto u = std::pow (2.0, std::asinh (1.0 / (2.0 * q)) * 2.0 / std::log (2.0) * 0.5);
        const auto lower = xOf (hovered->frequency / u), upper = xOf (hovered->frequency * u);
        if (upper > lower)
        {
            g.setColour (juce::Colour (0x21e9b14c));
            g.fillRect (juce::Rectangle<float> (lower, 15.0f, upper - lower, gridHeight));
            g.setColour (juce::Colour (0xbfe9b14c));
            g.drawLine (lower, 15.0f, lower, 15.0f + gridHeight, 1.0f);
            g.drawLine (upper, 15.0f, upper, 15.0f + gridHeight, 1.0f);
        }
    }

    juce::Path curve;
    int points = 0;
    float firstX = 0.0f, lastX = 0.0f;
    for (int xi = 0; (float) xi <= pw; xi += 2)
    {
        const auto x = (float) xi;
        // The inverse of xOf(), sampled every second pixel. Since yOf() clamps, a summed response
        // above 18 dB runs flat along the plot's edge.
        const auto f = 20.0 * std::pow (10.0, 3.0 * juce::jmin ((double) x / pw, 1.0));
        const auto y = yOf (responseDb (settings, f));
        if (points++ == 0)
        {
            curve.startNewSubPath (x, y);
            firstX = x;
        }
        else
            curve.lineTo (x, y);
        lastX = x;
    }
    if (points >= 2)
    {
        // The fill is a copy closed along the 0 dB line, so boosts and cuts are both shaded
        // towards it. The original path stays open, and stroking it doesn't outline the baseline.
        auto fill = curve;
        fill.lineTo (lastX, yOf (0.0));
        fill.lineTo (firstX, yOf (0.0));
        fill.closeSubPath();
        g.setColour (Theme::Detail::pick (0x6b8e7fc4, 0x6b9b8fcb));
        g.fillPath (fill);
        g.setColour (Theme::Detail::pick (0xffd8dee9, 0xff4a4e57));
        g.strokePath (curve, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    g.setFont (AppFonts::font (10.0f, AppFonts::Weight::Bold));
    // Drawn last so the discs lie over the curve and its fill. The hovered one is a little larger
    // and gets a stronger outline.
    for (const auto& band : settings.bands)
    {
        const bool isHovered = model.hoveredEQBand == band.id;
        const auto radius = isHovered ? 12.5f : 11.0f;
        const auto disc = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f)
                              .withCentre ({ xOf (band.frequency), yOf (band.gain) });
        const auto colour = bandColour (band.id);
        g.setColour (colour);
        g.fillEllipse (disc);
        if (isHovered)
        {
            g.setColour (Theme::ink());
            g.drawEllipse (disc, 1.5f);
        }
        else
        {
            g.setColour (colour.withAlpha ((juce::uint8) 0x8c));
            g.drawEllipse (disc, 1.0f);
        }
        g.setColour (juce::Colours::white);
        g.drawText (juce::String (band.id), disc, juce::Justification::centred, false);
    }
}

} // namespace orvanthe
