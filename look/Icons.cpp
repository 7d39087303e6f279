/*
 * Draws each icon from vector shapes laid out on a grid of 24 × 24 units with y downwards. The
 * first time an icon is asked for, build assembles one path to fill and one to stroke, and glyph
 * keeps the pair in a cache for later calls. drawIcon fits the grid into the target area, then
 * fills and strokes in one colour. The small helpers above build only append to the path they are
 * given, so several can share one.
 */
#include "look/Icons.h"

#include <cmath>
#include <initializer_list>
#include <map>
#include <utility>

namespace orvanthe
{
namespace
{

// Either path may stay empty, and drawIcon then skips it. strokeWidth is in grid units, before
// scaling.
struct IconPaths
{
    juce::Path fill;
    juce::Path stroke;
    float strokeWidth = 2.0f;
    bool roundedCaps = true;
};

constexpr float pi = juce::MathConstants<float>::pi;

/** A centred arc about (12, cy) and, at its end, an arrow head pointing along the travel. */
void arcWithArrow (
    juce::Path& stroke, juce::Path& fill, float cy, float r, float from, float to, float length, float halfWidth)
{
    stroke.addCentredArc (12.0f, cy, r, r, 0.0f, from, to, true);

    // JUCE measures arc angles clockwise from the top, hence sin for x and minus cos for y: an
    // angle of pi / 2 ends at (12 + r, cy). A falling angle runs anticlockwise, so d turns the
    // tangent round.
    const juce::Point<float> end { 12.0f + r * std::sin (to), cy - r * std::cos (to) };
    const auto d = to > from ? 1.0f : -1.0f;
    const juce::Point<float> t { d * std::cos (to), d * std::sin (to) };
    const juce::Point<float> normal { -t.y, t.x };
    // The head is centred on the arc's end: with length 6 and halfWidth 4 the tip lies 3 ahead of
    // it and the base, 8 wide, 3 behind.
    const auto base = end - t * (length / 2.0f);
    fill.addTriangle (end + t * (length / 2.0f), base + normal * halfWidth, base - normal * halfWidth);
}

void addPolyline (juce::Path& path, std::initializer_list<juce::Point<float>> points, bool closed)
{
    // The first point is read at once, so the list must not be empty.
    auto p = points.begin();
    path.startNewSubPath (*p);
    for (++p; p != points.end(); ++p)
        path.lineTo (*p);
    if (closed)
        path.closeSubPath();
}

void addLine (juce::Path& path, float x1, float y1, float x2, float y2)
{
    addPolyline (path, { { x1, y1 }, { x2, y2 } }, false);
}

void addEyeOutline (juce::Path& path)
{
    path.startNewSubPath (2.5f, 12.0f);
    path.cubicTo (6.0f, 5.5f, 18.0f, 5.5f, 21.5f, 12.0f);
    path.cubicTo (18.0f, 18.5f, 6.0f, 18.5f, 2.5f, 12.0f);
    path.closeSubPath();
    // A separate closed shape: stroked it is a ring, and under the even-odd rule that EyeFilled
    // sets it becomes a hole.
    path.addEllipse (8.8f, 8.8f, 6.4f, 6.4f);
}

void addMagnifier (juce::Path& path)
{
    path.addEllipse (3.5f, 3.5f, 13.0f, 13.0f);
    // The circle has centre (10, 10) and radius 6.5, so its edge on the diagonal is at about 14.6
    // and the handle starts just outside it.
    addLine (path, 14.8f, 14.8f, 21.0f, 21.0f);
}

void addLoudspeaker (juce::Path& path)
{
    addPolyline (path, { { 3, 9 }, { 7, 9 }, { 12.5f, 4.5f }, { 12.5f, 19.5f }, { 7, 15 }, { 3, 15 } }, true);
}

/** The outline of the diagonal cross (8.8, 8.8)-(15.2, 15.2), (15.2, 8.8)-(8.8, 15.2) drawn 2
    units thick with rounded ends, as one closed shape. Two stroked bars would overlap in the
    middle, and with even-odd filling the overlap would fill the centre of the cut-out cross. */
void addCrossOutline (juce::Path& path)
{
    const juce::Point<float> centre { 12.0f, 12.0f };
    const auto armLength = 3.2f * juce::MathConstants<float>::sqrt2;
    for (int arm = 0; arm < 4; ++arm)
    {
        // Arms at 45°, 135°, 225° and 315° (y downwards), each with its left and right edge.
        const auto phi = pi / 4.0f + (float) arm * pi / 2.0f;
        const juce::Point<float> u { std::cos (phi), std::sin (phi) };
        const juce::Point<float> n { -u.y, u.x };
        const auto end = centre + u * armLength;
        // Both edges lie 1 unit off their arm's axis and meet 1 unit along it: for arm 0 at (12 +
        // sqrt2, 12), about (13.41, 12).
        const auto corner = centre + u - n; // where this arm's edge meets the previous arm's
        if (arm == 0)
            path.startNewSubPath (corner);
        else
            path.lineTo (corner);
        path.lineTo (end - n);
        // At JUCE's angle phi the unit circle is at -n, so the arc begins where the line stopped,
        // rounds the tip at end + u and finishes at end + n. It continues the current sub-path,
        // which keeps the cross a single shape.
        path.addCentredArc (end.x, end.y, 1.0f, 1.0f, 0.0f, phi, phi + pi);
    }
    path.closeSubPath();
}

IconPaths build (Icon icon)
{
    IconPaths p;
    auto& fill = p.fill;
    auto& stroke = p.stroke;
    switch (icon)
    {
        case Icon::Play:
            fill.addTriangle (6.5f, 4.0f, 20.0f, 12.0f, 6.5f, 20.0f);
            break;
        case Icon::Pause:
            fill.addRoundedRectangle (5.5f, 4.0f, 4.5f, 16.0f, 1.0f);
            fill.addRoundedRectangle (14.0f, 4.0f, 4.5f, 16.0f, 1.0f);
            break;
        case Icon::Stop:
            fill.addRoundedRectangle (5.0f, 5.0f, 14.0f, 14.0f, 1.5f);
            break;
        // Heads wide enough to tell back from forward at the seek buttons' size.
        case Icon::SkipBack:
            // Runs anticlockwise from 0.55 left of the top to 0.75 right of it, about 285°,
            // leaving a gap of 1.3 rad. Ending at 0.75 - 2 * pi rather than 0.75 sends the arc the
            // long way round. SkipForward negates both angles and is the mirror image.
            arcWithArrow (stroke, fill, 12.5f, 8.0f, -0.55f, -(2 * pi - 0.75f), 6.0f, 4.0f);
            break;
        case Icon::SkipForward:
            arcWithArrow (stroke, fill, 12.5f, 8.0f, 0.55f, 2 * pi - 0.75f, 6.0f, 4.0f);
            break;
        case Icon::Reset:
            arcWithArrow (stroke, fill, 12.5f, 7.5f, -1.1f, -(2 * pi - 0.35f), 6.5f, 4.2f);
            p.strokeWidth = 2.4f;
            break;
        case Icon::Notes:
            addPolyline (stroke, { { 5, 3 }, { 15, 3 }, { 19, 7 }, { 19, 21 }, { 5, 21 } }, true);
            addLine (stroke, 8, 10, 16, 10);
            addLine (stroke, 8, 13.5f, 16, 13.5f);
            addLine (stroke, 8, 17, 13, 17);
            p.strokeWidth = 1.8f;
            break;
        case Icon::Keyboard:
            fill.addRectangle (6.5f, 4.5f, 3.0f, 8.5f);
            fill.addRectangle (14.5f, 4.5f, 3.0f, 8.5f);
            stroke.addRoundedRectangle (3.0f, 4.0f, 18.0f, 16.0f, 1.5f);
            addLine (stroke, 9, 13, 9, 20);
            addLine (stroke, 15, 13, 15, 20);
            p.strokeWidth = 1.6f;
            break;
        case Icon::Eye:
            addEyeOutline (stroke);
            p.strokeWidth = 1.7f;
            break;
        case Icon::EyeFilled:
            addEyeOutline (fill);
            // With the even-odd rule the area inside both the eye and the inner circle is left
            // out, whichever way the two sub-paths run.
            fill.setUsingNonZeroWinding (false);
            break;
        case Icon::Warning:
            fill.addEllipse (10.8f, 16.3f, 2.4f, 2.4f);
            addPolyline (stroke, { { 12, 3.5f }, { 22, 20.5f }, { 2, 20.5f } }, true);
            addLine (stroke, 12, 9, 12, 14.5f);
            p.strokeWidth = 1.8f;
            break;
        case Icon::Search:
            addMagnifier (stroke);
            break;
        case Icon::ZoomIn:
            addMagnifier (stroke);
            addLine (stroke, 6.8f, 10, 13.2f, 10);
            addLine (stroke, 10, 6.8f, 10, 13.2f);
            break;
        case Icon::ZoomOut:
            addMagnifier (stroke);
            addLine (stroke, 6.8f, 10, 13.2f, 10);
            break;
        case Icon::Clear:
            stroke.addEllipse (3.5f, 3.5f, 17.0f, 17.0f);
            addLine (stroke, 8.8f, 8.8f, 15.2f, 15.2f);
            addLine (stroke, 15.2f, 8.8f, 8.8f, 15.2f);
            p.strokeWidth = 1.8f;
            break;
        case Icon::Delete:
            fill.addEllipse (3.0f, 3.0f, 18.0f, 18.0f);
            addCrossOutline (fill);
            fill.setUsingNonZeroWinding (false);
            break;
        case Icon::Import:
            addPolyline (stroke, { { 5, 11 }, { 5, 20 }, { 19, 20 }, { 19, 11 } }, false);
            addLine (stroke, 12, 3, 12, 14.5f);
            addPolyline (stroke, { { 8.5f, 11 }, { 12, 14.5f }, { 15.5f, 11 } }, false);
            p.strokeWidth = 1.8f;
            break;
        case Icon::Sort:
            addLine (stroke, 8, 20, 8, 4.5f);
            addPolyline (stroke, { { 4.5f, 8 }, { 8, 4.5f }, { 11.5f, 8 } }, false);
            addLine (stroke, 16, 4, 16, 19.5f);
            addPolyline (stroke, { { 12.5f, 16 }, { 16, 19.5f }, { 19.5f, 16 } }, false);
            p.strokeWidth = 1.8f;
            break;
        case Icon::ChevronRight:
            addPolyline (stroke, { { 9, 5.5f }, { 15.5f, 12 }, { 9, 18.5f } }, false);
            p.strokeWidth = 2.2f;
            break;
        case Icon::ChevronDown:
            addPolyline (stroke, { { 5.5f, 9 }, { 12, 15.5f }, { 18.5f, 9 } }, false);
            p.strokeWidth = 2.2f;
            break;
        case Icon::AddNote:
            addLine (stroke, 3, 6, 14, 6);
            addLine (stroke, 3, 12, 12, 12);
            addLine (stroke, 3, 18, 10, 18);
            addLine (stroke, 18, 12, 18, 20);
            addLine (stroke, 14, 16, 22, 16);
            p.strokeWidth = 1.8f;
            break;
        case Icon::Loop:
            // Both arcs run anticlockwise, the first down the left side and the second up the
            // right. Stopping 0.4 short of the vertical at either end leaves gaps of 0.8 rad at
            // top and bottom.
            arcWithArrow (stroke, fill, 12.0f, 8.0f, -0.4f, -(pi - 0.4f), 3.6f, 2.6f);
            arcWithArrow (stroke, fill, 12.0f, 8.0f, pi - 0.4f, 0.4f, 3.6f, 2.6f);
            p.strokeWidth = 1.9f;
            break;
        case Icon::Speaker:
            addLoudspeaker (fill);
            break;
        case Icon::SpeakerWaves:
            addLoudspeaker (fill);
            // The angles 0.6 to pi - 0.6 are centred on pi / 2, which points right, away from the
            // loudspeaker; the widest wave reaches x = 13 + 9.5 = 22.5.
            for (const auto r : { 3.5f, 6.5f, 9.5f })
                stroke.addCentredArc (13.0f, 12.0f, r, r, 0.0f, 0.6f, pi - 0.6f, true);
            p.strokeWidth = 1.6f;
            break;
        case Icon::Tortoise:
            fill.startNewSubPath (5.0f, 15.0f);
            fill.cubicTo (5.0f, 9.0f, 10.0f, 6.0f, 13.5f, 6.0f);
            fill.cubicTo (17.5f, 6.0f, 20.0f, 9.5f, 20.0f, 15.0f);
            fill.closeSubPath();
            fill.addRoundedRectangle (3.5f, 14.5f, 18.5f, 2.2f, 1.0f);
            fill.addEllipse (19.3f, 11.8f, 4.4f, 4.4f);
            fill.addRectangle (7.0f, 16.5f, 2.6f, 2.8f);
            fill.addRectangle (15.5f, 16.5f, 2.6f, 2.8f);
            break;
        case Icon::Hare:
        {
            fill.addEllipse (4.0f, 11.0f, 13.0f, 8.0f);
            fill.addEllipse (14.3f, 9.3f, 6.4f, 6.4f);
            juce::Path ear;
            ear.addEllipse (15.5f, 3.0f, 2.6f, 8.0f);
            // Each ear turns about the middle of its lower end, so the foot stays on the head
            // while the tip leans left, by about 20° here and 3° for the second.
            fill.addPath (ear, juce::AffineTransform::rotation (-0.35f, 16.8f, 11.0f));
            ear.clear();
            ear.addEllipse (18.2f, 3.6f, 2.6f, 8.0f);
            fill.addPath (ear, juce::AffineTransform::rotation (-0.05f, 19.5f, 11.6f));
            fill.addEllipse (2.5f, 14.5f, 3.5f, 3.0f);
            fill.addRectangle (7.0f, 17.5f, 2.4f, 2.2f);
            fill.addRectangle (13.0f, 17.5f, 2.4f, 2.2f);
            break;
        }
        case Icon::Video:
            stroke.addRoundedRectangle (2.5f, 6.5f, 13.0f, 11.0f, 2.0f);
            addPolyline (stroke, { { 15.5f, 10.5f }, { 21.5f, 7 }, { 21.5f, 17 }, { 15.5f, 13.5f } }, false);
            p.strokeWidth = 1.8f;
            break;
        case Icon::Link:
        {
            juce::Path link;
            link.addRoundedRectangle (-6.0f, -2.5f, 12.0f, 5.0f, 2.5f);
            // The matrix turns the capsule 45° so that it rises to the right. The centres are 5
            // apart in x and y, about 7.07 along the axis, and each link is 12 long, so they
            // overlap by about 4.9.
            for (const auto& [tx, ty] : { std::pair { 9.5f, 14.5f }, std::pair { 14.5f, 9.5f } })
                stroke.addPath (link, juce::AffineTransform (0.7071f, 0.7071f, tx, -0.7071f, 0.7071f, ty));
            p.strokeWidth = 1.8f;
            break;
        }
        // A solid disc with short rays clear of it: at 12 px thin rays around a small or hollow
        // centre read as an asterisk.
        case Icon::Sun:
            fill.addEllipse (7.0f, 7.0f, 10.0f, 10.0f);
            for (int ray = 0; ray < 8; ++ray)
            {
                const auto angle = (float) ray * pi / 4.0f;
                const juce::Point<float> u { std::sin (angle), -std::cos (angle) };
                // The round caps add half the stroke width, 1.1, at both ends: the rays reach from
                // 6.7 to 11.9, outside the disc's radius of 5 and inside the grid's 12.
                const auto from = juce::Point<float> { 12.0f, 12.0f } + u * 7.8f;
                const auto to = juce::Point<float> { 12.0f, 12.0f } + u * 10.8f;
                addLine (stroke, from.x, from.y, to.x, to.y);
            }
            p.strokeWidth = 2.2f;
            break;
    }
    return p;
}

const IconPaths& glyph (Icon icon)
{
    // Elements of a std::map stay put when others are added, so a returned reference outlives
    // later calls. The map has no lock, so icons have to be drawn from one thread.
    static std::map<Icon, IconPaths> cache;
    auto found = cache.find (icon);
    if (found == cache.end())
        found = cache.emplace (icon, build (icon)).first;
    return found->second;
}

} // namespace

void drawIcon (juce::Graphics& g, Icon icon, juce::Rectangle<float> area, juce::Colour colour, float strokeScale)
{
    const auto& paths = glyph (icon);
    // The shorter side sets the scale and the rest is split evenly: an area of 48 × 24 gives k = 1
    // and a shift of 12 in x.
    const auto k = std::min (area.getWidth(), area.getHeight()) / 24.0f;
    const auto transform = juce::AffineTransform::scale (k).translated (
        area.getX() + (area.getWidth() - 24.0f * k) / 2.0f, area.getY() + (area.getHeight() - 24.0f * k) / 2.0f);

    g.setColour (colour);
    if (! paths.fill.isEmpty())
        g.fillPath (paths.fill, transform);
    // strokePath transforms the points before it strokes them, so the width has to be scaled here:
    // in a 12-unit area k is 0.5 and a width of 2 becomes 1.
    if (! paths.stroke.isEmpty())
        g.strokePath (paths.stroke,
            juce::PathStrokeType (strokeScale * k * paths.strokeWidth, juce::PathStrokeType::curved,
                paths.roundedCaps ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt),
            transform);
}

} // namespace orvanthe
