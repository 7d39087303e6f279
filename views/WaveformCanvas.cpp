/*
 * Draws the player's waveform area and converts between time and pixels for it. A paint reads the
 * model afresh, turns samples or coarser peaks into paths for the current view, and lays the loop,
 * notes, markers and playhead around them in a fixed order. The paths are kept with the key they
 * were built for and rebuilt when that key changes, while the colours are applied at paint time.
 * Paint also records which columns the two moving marks took, and playheadMoved compares against
 * that record to repaint narrow strips. The colour and circle helpers are shared by painting and
 * label layout, so the two must stay in step.
 */
#include "views/WaveformCanvas.h"

#include "look/AppFonts.h"
#include "look/AppSprites.h"
#include "look/Controls.h"
#include "look/Theme.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvanthe
{
namespace
{
juce::Colour pick (juce::uint32 dark, juce::uint32 light)
{
    return juce::Colour (Theme::darkMode ? dark : light);
}

/** A hairline lands on whole pixels when it runs through a pixel's centre. */
float snapped (float x)
{
    return std::floor (x) + 0.5f;
}

// Scales a stored sample so that 32767 becomes 1.0. An index outside the samples gives silence, so
// callers may ask beyond either end.
float sampleValue (const WaveformPyramid& pyramid, long long index)
{
    if (index < 0 || index >= (long long) pyramid.samples.size())
        return 0.0f;
    return (float) pyramid.samples[(size_t) index] / 32767.0f;
}

/** Closes the top edge and the bottom edge, walked back, into one polygon. */
juce::Path envelopePath (const std::vector<float>& tops, const std::vector<float>& bottoms)
{
    juce::Path path;
    // tops[0] is read next, so an empty outline has to leave here.
    if (tops.empty())
        return path;
    path.startNewSubPath (0.0f, tops[0]);
    for (size_t c = 1; c < tops.size(); ++c)
        path.lineTo ((float) c, tops[c]);
    // The test runs before the decrement, so the unsigned index ends cleanly after column 0.
    for (size_t c = bottoms.size(); c-- > 0;)
        path.lineTo ((float) c, bottoms[c]);
    path.closeSubPath();
    return path;
}

// Draws single samples as a curve, for views where a sample is more than two pixels wide. spp is
// samples per pixel and first is the fractional sample index at the left edge.
WaveformCanvas::Drawing smoothDrawing (
    const WaveformPyramid& pyramid, double spp, double first, int width, float mid, float h)
{
    WaveformCanvas::Drawing result;
    result.smooth = true;
    const auto count = (long long) pyramid.samples.size();
    // One sample more is taken on each side so the curve runs off the edges instead of stopping
    // inside them. With first 10.4, spp 0.1 and width 100 the range is 9 to 22.
    const auto from = std::max (0LL, (long long) std::floor (first) - 1);
    const auto to = std::min ((long long) std::ceil (width * spp + first) + 1, count - 1);
    // Leaves an empty curve when the view starts past the last sample or there are fewer than two
    // samples. Beyond this check at least two points exist, so points[0] is valid.
    if (to < std::max (1LL, (long long) std::floor (first)))
        return result;

    std::vector<juce::Point<float>> points;
    for (auto i = from; i <= to; ++i)
        points.push_back ({ (float) (((double) i - first) / spp), mid - sampleValue (pyramid, i) * h });

    result.curve.startNewSubPath (points[0]);
    if (points.size() == 1)
        result.curve.lineTo (points[0]);
    // Each sample is a control point and the pieces join halfway between neighbours, where their
    // directions agree, so no corner shows. The first piece and the closing one after the loop are
    // straight, which ties the curve to the outer samples.
    for (size_t j = 1; j < points.size(); ++j)
        result.curve.quadraticTo (points[j - 1], (points[j - 1] + points[j]) * 0.5f);
    if (points.size() > 1)
        result.curve.quadraticTo (points.back(), points.back());

    if (1.0 / spp >= 3.0)
    {
        // The radius grows with the spacing: samples 3 px apart give 0.36 + 1.5 = 1.86 px, and the
        // limit of 3.5 is reached at about 16.7 px.
        const auto r = (float) std::min (3.5, 0.12 / spp + 1.5);
        juce::Path dots;
        // A dot whose centre lies just outside still shows its inner part, hence the margin of one
        // radius.
        for (const auto& p : points)
            if (p.x >= -r && p.x <= (float) width + r)
                dots.addEllipse (p.x - r, p.y - r, 2 * r, 2 * r);
        result.dots = dots;
    }
    return result;
}

// Gives each pixel column the lowest and highest sample it covers, from a pyramid level's bins
// where one is fine enough, else from the samples themselves.
WaveformCanvas::Drawing pyramidEnvelope (
    const WaveformPyramid& pyramid, double spp, double first, int width, float mid, float h)
{
    const auto count = (long long) pyramid.samples.size();
    const WaveformPyramid::Level* level = nullptr;
    // The last level whose bins are no wider than a pixel wins, so the levels must run from fine
    // to coarse for this to be the cheapest fit. None fits when even the finest bin is wider than
    // a pixel.
    for (const auto& candidate : pyramid.levels)
        if (candidate.samplesPerBin <= spp)
            level = &candidate;

    std::vector<float> tops ((size_t) width), bottoms ((size_t) width);
    for (int c = 0; c < width; ++c)
    {
        const auto s0 = std::min ((long long) std::floor (c * spp + first), count);
        const auto a = std::max (s0, 0LL);
        // The column covers samples a up to, not including, s1, and at least one even when a pixel
        // is narrower than a sample. With first 0 and spp 2.5, column 1 covers samples 2 to 4.
        const auto s1 = std::max (std::min ((long long) std::ceil ((c + 1) * spp + first), count), a + 1);
        float lo = 0.0f, hi = 0.0f;
        if (a < count)
        {
            if (level != nullptr)
            {
                const long long k = level->samplesPerBin;
                // The range is widened to whole bins, so a column may take in a few samples of its
                // neighbours but never misses a peak of its own. With 64 samples per bin, samples
                // 100 to 399 use bins 1 to 6.
                const auto b0 = a / k;
                const auto b1 = std::min ((s1 + k - 1) / k, (long long) level->minima.size());
                if (b0 < b1)
                {
                    // Starting from the first bin rather than from zero keeps a stretch that lies
                    // wholly above or below the centre line off it.
                    auto least = level->minima[(size_t) b0], greatest = level->maxima[(size_t) b0];
                    for (auto b = b0 + 1; b < b1; ++b)
                    {
                        least = std::min (least, level->minima[(size_t) b]);
                        greatest = std::max (greatest, level->maxima[(size_t) b]);
                    }
                    lo = least / 32767.0f;
                    hi = greatest / 32767.0f;
                }
            }
            else
            {
                lo = hi = sampleValue (pyramid, a);
                for (auto s = a + 1; s < s1; ++s)
                {
                    lo = std::min (lo, sampleValue (pyramid, s));
                    hi = std::max (hi, sampleValue (pyramid, s));
                }
            }
        }
        tops[(size_t) c] = mid - hi * h;
        // y grows downwards, so the highest value gives the top. The bottom is kept at least 1 px
        // lower, so silence still fills a visible line.
        bottoms[(size_t) c] = std::max (tops[(size_t) c] + 1.0f, mid - lo * h);
    }
    WaveformCanvas::Drawing result;
    result.envelope = envelopePath (tops, bottoms);
    return result;
}

// Builds the envelope from bins spread evenly over the whole duration. It needs at least one bin
// and a positive duration, which buildDrawing checks first.
WaveformCanvas::Drawing peaksEnvelope (
    const WaveformPeaks& peaks, const WaveformCanvas::DrawingSource& source, double span, float mid, float h)
{
    const auto bins = (long long) peaks.minima.size();
    const auto width = source.width;
    std::vector<float> tops ((size_t) width), bottoms ((size_t) width);
    for (int c = 0; c < width; ++c)
    {
        // Maps a column to time and then to a bin. With 1000 bins over 200 s, a view from 50 s
        // spanning 20 s and 400 px, column 100 is at 55 s, which is bin 275.
        const auto binAt = [&] (int column)
        { return (long long) ((source.viewStart + span * column / width) / source.duration * (double) bins); };
        const auto b0 = std::clamp (binAt (c), 0LL, bins - 1);
        auto b1 = binAt (c + 1);
        // Zoomed in, neighbouring columns fall into the same bin; each then reads that one bin
        // instead of an empty range.
        b1 = b0 < b1 ? std::min (b1, bins) : b0 + 1;
        // The range starts at zero, so unlike the pyramid envelope this one always touches the
        // centre line.
        float lo = 0.0f, hi = 0.0f;
        for (auto b = b0; b < b1; ++b)
        {
            lo = std::min (lo, peaks.minima[(size_t) b]);
            hi = std::max (hi, peaks.maxima[(size_t) b]);
        }
        tops[(size_t) c] = mid - hi * h;
        bottoms[(size_t) c] = std::max (tops[(size_t) c] + 1.0f, mid - lo * h);
    }
    WaveformCanvas::Drawing result;
    result.envelope = envelopePath (tops, bottoms);
    return result;
}

constexpr int labelRowHeight = 14;
// The upper limit, which also sizes the table of taken places; a low canvas uses fewer rows.
constexpr int labelRows = 3;
constexpr float labelPlatePadding = 3.0f; // from the plate's edge to the text
constexpr float labelClearance = 2.0f; // between a plate and its neighbours

// Shared by paint and washAt, so a label's plate matches the band behind it. A disabled loop keeps
// about 35 % opacity.
juce::Colour loopBandColour (bool enabled)
{
    return Theme::accent().withAlpha ((juce::uint8) (enabled ? 0xff : 0x59));
}

juce::Colour noteSpanColour (int colorLabel, bool hovered)
{
    return Theme::noteWash (colorLabel).withAlpha ((juce::uint8) (hovered ? 0xa6 : 0x61));
}

/** The label's own tint, which legibleOn darkens or lightens where its background needs it. */
juce::Colour noteLabelColour (int colorLabel)
{
    // Labels 1 to 8 index the track colours; any other value gets a fixed tint, which also keeps
    // the index in range.
    if (colorLabel < 1 || colorLabel > 8)
        return pick (0xfff5dfae, 0xffb8890e);
    const juce::Colour base (0xff000000 | Theme::trackColorHexes[(size_t) (colorLabel - 1)]);
    // Dark mode softens and brightens the colour, light mode strengthens and darkens it. The
    // factors can pass 1, as 0.9 × 1.3 = 1.17 does, so the results are clamped below.
    const auto saturation = base.getSaturation() * (Theme::darkMode ? 0.55f : 1.15f);
    const auto brightness = base.getBrightness() * (Theme::darkMode ? 1.3f : 0.62f);
    return juce::Colour (base.getHue(), std::clamp (saturation, 0.0f, 1.0f), std::clamp (brightness, 0.0f, 1.0f), 1.0f);
}
} // namespace

// The times are compared exactly, so the smallest scroll or zoom rebuilds the geometry. The sample
// and bin counts make it rebuild when waveform data arrives for an unchanged view.
bool WaveformCanvas::DrawingKey::operator== (const DrawingKey& other) const
{
    return trackId == other.trackId && viewStart == other.viewStart && viewSpan == other.viewSpan
        && width == other.width && height == other.height && pyramidSamples == other.pyramidSamples
        && peakBins == other.peakBins;
}

WaveformCanvas::WaveformCanvas (PlayerModel& m)
    : model (m)
{
    setComponentID ("waveform-canvas");
    // The parent's surface shows through, and washAt starts from that colour.
    setOpaque (false);
    model.listeners.add (this);
}

WaveformCanvas::~WaveformCanvas()
{
    // The model holds a pointer to this listener, which must not outlive the canvas.
    model.listeners.remove (this);
}

// The result is not limited to the canvas, so callers clip or skip what falls outside. With width
// 800 and a view from 10 s spanning 20 s, 15 s lies at x = 200. The lower limit on the span
// prevents a division by zero.
float WaveformCanvas::xForTime (double seconds) const
{
    return (float) (getWidth() * (seconds - model.effectiveViewStart()) / std::max (0.001, model.effectiveViewSpan()));
}

// The inverse of xForTime, except that the result is held between zero and the duration, so a
// position beyond the canvas still gives a usable time.
double WaveformCanvas::timeAtX (float x) const
{
    const auto t = model.effectiveViewStart()
        + std::max (0.001, model.effectiveViewSpan()) * ((double) x / std::max (1, getWidth()));
    return t < 0.0 ? 0.0 : std::min (t, model.duration());
}

void WaveformCanvas::paintDrawing (juce::Graphics& g, const Drawing& drawing, juce::Colour colour)
{
    g.setColour (colour);
    if (drawing.smooth)
    {
        g.strokePath (
            drawing.curve, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        if (drawing.dots)
            g.fillPath (*drawing.dots);
    }
    else
    {
        g.fillPath (drawing.envelope);
    }
}

std::optional<WaveformCanvas::Drawing> WaveformCanvas::buildDrawing (const DrawingSource& source)
{
    const auto span = std::max (0.001, source.viewSpan);
    const auto mid = source.height / 2.0f;
    // Half the height less a 2 px margin, at most 100 px, is what a full-scale sample reaches from
    // the centre line.
    const auto h = std::min (100.0f, mid - 2.0f);

    if (source.pyramid != nullptr && ! source.pyramid->samples.empty())
    {
        const auto& pyramid = *source.pyramid;
        // Samples per pixel; the width must be positive. A 20 s view at 44100 Hz across 800 px
        // gives 1102.5.
        const auto spp = span * pyramid.sampleRate / source.width;
        const auto first = source.viewStart * pyramid.sampleRate;
        if (spp < 0.5)
            return smoothDrawing (pyramid, spp, first, source.width, mid, h);
        return pyramidEnvelope (pyramid, spp, first, source.width, mid, h);
    }
    if (source.peaks != nullptr && ! source.peaks->minima.empty() && source.duration > 0.0)
        return peaksEnvelope (*source.peaks, source, span, mid, h);
    return std::nullopt;
}

std::vector<juce::Rectangle<float>> WaveformCanvas::liveBars (
    const std::vector<float>& minima, const std::vector<float>& maxima, int width, int height)
{
    std::vector<juce::Rectangle<float>> bars;
    if (width < 1 || height < 1)
        return bars;
    const auto available = std::min (minima.size(), maxima.size());
    const auto n = std::min ((size_t) std::max (1, width / 2), available);
    // The oldest columns are dropped, so the newest one stays at the right edge.
    const auto skip = available - n;
    const auto mid = height / 2.0f;
    const auto h = std::min (100.0f, mid - 2.0f);
    for (size_t i = 0; i < n; ++i)
    {
        // The bars are packed against the right edge: three bars in a width of 200 start at 194,
        // 196 and 198.
        const auto x = (float) width - 2.0f * (float) n + 2.0f * (float) i;
        auto top = mid - maxima[skip + i] * h;
        auto bottom = mid - minima[skip + i] * h;
        // Near silence becomes a 1 px bar on the centre line. This also catches heights under 4
        // px, where h is negative and the bar would be upside down.
        if (bottom - top < 1.0f)
        {
            top = mid - 0.5f;
            bottom = mid + 0.5f;
        }
        bars.emplace_back (x, top, 1.6f, bottom - top);
    }
    return bars;
}

juce::String WaveformCanvas::fittedLabel (const juce::String& name, const juce::Font& font, float room)
{
    const auto w = font.getStringWidthFloat (name);
    if (w <= room)
        return name;
    // Keeps the division below valid for an empty name, which gets here when the room is negative.
    const auto n = name.length() < 2 ? 1 : name.length();
    const auto per = w / (float) n;
    // Estimates the cut from the average character width, keeping one character's room for the
    // ellipsis. A 10-character name 60 px wide in 40 px gives (40 - 6) / 6, so 5 characters
    // remain.
    const auto k = (int) ((room - per) / std::max (0.001f, per));
    if (k < 2)
        return {};
    const auto cut = name.substring (0, k) + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    // Wide letters at the start can exceed the average, so the cut text is measured and dropped if
    // it does not fit.
    return font.getStringWidthFloat (cut) > room ? juce::String() : cut;
}

// Each end is chosen on its own, so dragging one end leaves the committed other end in place.
std::pair<std::optional<double>, std::optional<double>> WaveformCanvas::shownLoop() const
{
    return { model.previewLoopA ? model.previewLoopA : model.loopA,
        model.previewLoopB ? model.previewLoopB : model.loopB };
}

double WaveformCanvas::shownMarkerTime (const Marker& marker) const
{
    if (model.markerPreview && model.markerPreview->first == marker.id)
        return model.markerPreview->second;
    return marker.time;
}

std::vector<Note> WaveformCanvas::selectedNotes() const
{
    if (const auto track = model.selectedTrack())
        return track->licks;
    return {};
}

// Paints from back to front: loop band, note washes, waveform, labels, loop edges, markers, note
// tags, then the playhead. washAt repeats the first two steps, so a change of their order or
// colours belongs there too. A running recording replaces the whole picture.
void WaveformCanvas::paint (juce::Graphics& g)
{
    if (model.recorder.isRecording())
    {
        paintLive (g);
        return;
    }
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto [a, b] = shownLoop();
    // Also guards the dereferences below: a loop with a missing end, or ends that are equal or
    // reversed, is not drawn.
    const auto loopShown = a && b && *a < *b;

    if (loopShown)
    {
        const auto x1 = xForTime (*a), x2 = xForTime (*b);
        if (x2 > 0.0f && x1 < w)
        {
            g.setColour (loopBandColour (model.loopEnabled));
            const auto left = std::max (x1, 0.0f);
            g.fillRect (juce::Rectangle<float> (left, 0.0f, std::min (x2, w) - left, h));
        }
    }
    const auto notes = selectedNotes();
    paintNotes (g, notes);
    // At 5 px the waveform has half a pixel of amplitude; at 4 px none would be left.
    if (getWidth() > 0 && getHeight() >= 5)
        paintWaveform (g, a, b);
    paintNoteLabels (g);
    if (loopShown)
        paintLoopEdges (g, *a, *b);
    paintMarkers (g);
    for (const auto& note : notes)
    {
        const auto tx = xForTime (note.a) - 2.0f;
        if (tx + 12.0f >= 0.0f && tx <= w)
            AppSprites::drawNoteTag (g, tx, h - 14.0f, note.colorLabel);
    }
    paintPlayheadAndReturn (g);
}

void WaveformCanvas::paintLive (juce::Graphics& g)
{
    // One column for every 2 px, the spacing liveBars uses.
    model.recorder.recentColumns (std::max (1, getWidth() / 2), liveMinima, liveMaxima);
    g.setColour (pick (0xd99fb0c0, 0xd94a4e57));
    for (const auto& bar : liveBars (liveMinima, liveMaxima, getWidth(), getHeight()))
        g.fillRect (bar);
}

void WaveformCanvas::paintNotes (juce::Graphics& g, const std::vector<Note>& notes)
{
    const auto w = (float) getWidth();
    for (const auto& note : notes)
    {
        const auto xb = xForTime (note.b);
        const auto xa = xForTime (note.a);
        if (xb <= 0.0f || xa >= w)
            continue;
        const auto left = std::max (xa, 0.0f), right = std::min (xb, w);
        g.setColour (noteSpanColour (note.colorLabel, hoveredNote == note.id));
        g.fillRect (juce::Rectangle<float> (left, 0.0f, right - left, (float) getHeight()));
    }
}

// Rebuilds the colour paint leaves at x by laying the same translucent layers in the same order.
// Overlapping notes therefore add up here as they do on screen.
juce::Colour WaveformCanvas::washAt (float x, const std::vector<Note>& notes) const
{
    auto colour = Theme::surface(); // the player area's, which shows through the canvas
    const auto [a, b] = shownLoop();
    if (a && b && *a < *b && x >= xForTime (*a) && x <= xForTime (*b))
        colour = colour.overlaidWith (loopBandColour (model.loopEnabled));
    for (const auto& note : notes)
        if (x >= xForTime (note.a) && x <= xForTime (note.b))
            colour = colour.overlaidWith (noteSpanColour (note.colorLabel, hoveredNote == note.id));
    return colour;
}

std::vector<WaveformCanvas::NoteLabel> WaveformCanvas::noteLabels() const
{
    const auto notes = selectedNotes();
    const auto w = (float) getWidth();
    const auto font = AppFonts::font (10, AppFonts::Weight::Bold);
    const auto circle = loopPlayCircle();
    // One row's height is kept free below the labels where possible: a height of 60 gives 3 rows,
    // 40 gives 1, and there is never less than 1.
    const auto rows = juce::jlimit (1, labelRows, (getHeight() - labelRowHeight) / labelRowHeight);

    std::vector<size_t> order;
    for (size_t i = 0; i < notes.size(); ++i)
        if (xForTime (notes[i].b) > 0.0f && xForTime (notes[i].a) < w)
            order.push_back (i);
    // The order decides who gets the upper rows. Notes with equal starts keep their order in the
    // list, so labels do not swap between paints.
    std::stable_sort (order.begin(), order.end(), [&notes] (size_t i, size_t j) { return notes[i].a < notes[j].a; });

    std::array<std::vector<juce::Range<float>>, labelRows> taken; // per row, plates and their clearance
    std::vector<NoteLabel> labels;
    for (const auto i : order)
    {
        const auto& note = notes[i];
        // The plate may run from 3 px inside the visible start to 3 px before the real end.
        const auto first = std::max (xForTime (note.a), 0.0f) + labelPlatePadding;
        const auto last = xForTime (note.b) - labelPlatePadding;
        // A label needs more than 14 px for its text. A note from x = 100 to 126 leaves exactly 14
        // and gets none.
        if (last - first - 2.0f * labelPlatePadding <= 14.0f)
            continue;
        const auto wholeWidth = font.getStringWidthFloat (note.name) + 2.0f * labelPlatePadding;

        // The stretch a row leaves the plate: from its start, moved past the play button when
        // the whole name would run into it, to the next thing in the way.
        const auto slot = [&] (int row)
        {
            juce::Range<float> free (first, last);
            // The plate's vertical extent in this row. The button spans y 3 to 18, so it meets row
            // 0 (1 to 13) and row 1 (15 to 27) but not row 2.
            const juce::Range<float> band ((float) (row * labelRowHeight + 1), (float) (row * labelRowHeight + 13));
            if (circle && circle->getVerticalRange().intersects (band))
            {
                const auto button = circle->getHorizontalRange().expanded (labelClearance);
                // Moving the start beyond the end makes the range empty, so a note that ends under
                // the button has no room in this row.
                if (button.intersects (free.withLength (wholeWidth)))
                    free.setStart (std::max (free.getStart(), button.getEnd()));
                else if (button.getStart() >= free.getStart())
                    free.setEnd (std::min (free.getEnd(), button.getStart()));
            }
            for (const auto& other : taken[(size_t) row])
            {
                // An earlier plate over the start blocks the row, because a label may move aside
                // for the button but not for another label.
                if (other.contains (free.getStart()))
                    return free.withLength (0.0f);
                // An earlier note's plate can still lie further right when the button pushed it
                // there, so it limits the end.
                if (other.getStart() > free.getStart())
                    free.setEnd (std::min (free.getEnd(), other.getStart()));
            }
            return free;
        };

        int row = 0;
        // Stops at the first row that holds the whole name. The last row is not tested here, so
        // the check below covers it as well.
        while (row + 1 < rows && slot (row).getLength() < wholeWidth)
            ++row;
        auto text = note.name;
        if (slot (row).getLength() < wholeWidth)
        {
            row = 0;
            // No row holds the whole name, so the roomiest one takes a cut version; on a tie the
            // upper row stays.
            for (int r = 1; r < rows; ++r)
                if (slot (r).getLength() > slot (row).getLength())
                    row = r;
            text = fittedLabel (note.name, font, slot (row).getLength() - 2.0f * labelPlatePadding);
        }
        // Skipped before anything is marked as taken, so the place stays free for later notes.
        if (text.isEmpty())
            continue;

        const auto space = slot (row);
        const auto shownWidth = font.getStringWidthFloat (text);
        const auto top = (float) (row * labelRowHeight);
        NoteLabel label;
        label.noteId = note.id;
        label.text = text;
        label.plate = { space.getStart(), top + 1.0f, shownWidth + 2.0f * labelPlatePadding, 12.0f };
        label.textArea = { space.getStart() + labelPlatePadding, top, shownWidth + 2.0f, (float) labelRowHeight };
        // The plate has one colour, sampled at its centre, even where it crosses the border of a
        // wash.
        label.background = washAt (label.plate.getCentreX(), notes);
        label.ink = Theme::legibleOn (noteLabelColour (note.colorLabel), label.background);
        // Later labels see the plate with its 2 px clearance already added.
        taken[(size_t) row].push_back (label.plate.getHorizontalRange().expanded (labelClearance));
        labels.push_back (label);
    }
    return labels;
}

void WaveformCanvas::paintNoteLabels (juce::Graphics& g)
{
    g.setFont (AppFonts::font (10, AppFonts::Weight::Bold));
    for (const auto& label : noteLabels())
    {
        g.setColour (label.background);
        g.fillRoundedRectangle (label.plate, 2.0f);
        g.setColour (label.ink);
        g.drawText (label.text, label.textArea, juce::Justification::centredLeft, false);
    }
}

void WaveformCanvas::paintWaveform (juce::Graphics& g, std::optional<double> a, std::optional<double> b)
{
    DrawingKey key;
    key.trackId = model.selectedTrackID;
    key.viewStart = model.effectiveViewStart();
    key.viewSpan = std::max (0.001, model.effectiveViewSpan());
    key.width = getWidth();
    key.height = getHeight();
    key.pyramidSamples = model.pyramid != nullptr ? (int) model.pyramid->samples.size() : 0;
    key.peakBins = model.peaks ? (int) model.peaks->minima.size() : 0;
    // An empty key differs from every key, so the first paint builds. A result without a drawing
    // is remembered too, until data arrives and changes the counts.
    if (drawingKey != key)
    {
        DrawingSource source;
        source.pyramid = model.pyramid.get();
        source.peaks = model.peaks ? &*model.peaks : nullptr;
        source.duration = model.duration();
        source.viewStart = key.viewStart;
        source.viewSpan = key.viewSpan;
        source.width = key.width;
        source.height = key.height;
        drawing = buildDrawing (source);
        drawingKey = key;
    }

    if (! drawing)
    {
        g.setColour (pick (0x808a98a8, 0x806e6c64));
        g.drawLine (0.0f, getHeight() / 2.0f, (float) getWidth(), getHeight() / 2.0f, 1.0f);
        return;
    }
    paintDrawing (g, *drawing, pick (0xff9fb0c0, 0xff4a4e57));
    if (model.loopEnabled && a && b && *a < *b)
    {
        const auto x1 = xForTime (*a), x2 = xForTime (*b);
        if (x2 > 0.0f && x1 < (float) getWidth())
        {
            // The same geometry is painted again in a brighter colour, clipped to the loop. The
            // saved state lifts the clip when the scope ends, before the other layers are drawn.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (juce::roundToInt (x1), 0, juce::roundToInt (x2 - x1), getHeight());
            paintDrawing (g, *drawing, pick (0xffd6e6ff, 0xffa9bdf2));
        }
    }
}

void WaveformCanvas::paintLoopEdges (juce::Graphics& g, double a, double b)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto x1 = xForTime (a), x2 = xForTime (b);
    g.setColour (Theme::accentLine());
    for (const auto x : { x1, x2 })
        if (x >= 0.0f && x <= w)
            g.drawLine (snapped (x), 0.0f, snapped (x), h, 1.5f);
    // A disabled loop shows its edge lines alone, without handles or button.
    if (! model.loopEnabled)
        return;

    juce::Path triangles;
    // The handles are 8 px wide and point into the loop, so the margin keeps one visible while its
    // edge is just outside.
    if (x1 >= -8.0f && x1 <= w + 8.0f)
        triangles.addTriangle (x1, 0.0f, x1 + 8.0f, 0.0f, x1, 8.0f);
    if (x2 >= -8.0f && x2 <= w + 8.0f)
        triangles.addTriangle (x2, 0.0f, x2 - 8.0f, 0.0f, x2, 8.0f);
    g.fillPath (triangles);

    const auto shown = loopPlayCircle();
    if (! shown)
        return;
    const auto circle = *shown;
    const auto bx = circle.getX();
    g.setColour (Theme::surface());
    g.fillEllipse (circle);
    g.setColour (Theme::accentLine());
    g.drawEllipse (circle, 1.0f);
    if (model.playing)
    {
        // Both symbols are placed by hand for the 15 px circle, whose centre is at y = 10.5: the
        // square spans 7 to 14 and the triangle 6.5 to 14.5. Moving the circle means moving them
        // as well.
        g.fillRect (juce::Rectangle<float> (bx + 4.0f, 7.0f, 7.0f, 7.0f));
    }
    else
    {
        juce::Path play;
        play.addTriangle (bx + 5.0f, 6.5f, bx + 11.0f, 10.5f, bx + 5.0f, 14.5f);
        g.fillPath (play);
    }
}

void WaveformCanvas::paintMarkers (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    for (const auto& marker : model.markers())
    {
        const auto x = xForTime (shownMarkerTime (marker));
        // The chip reaches 8 px to each side of its line, so a marker just outside may still show
        // part of it.
        if (x < -8.0f || x > w + 8.0f)
            continue;
        g.setColour (Theme::ink().withAlpha ((juce::uint8) 0x59));
        g.drawLine (snapped (x), 0.0f, snapped (x), h, 1.0f);

        const juce::Rectangle<float> chip (x - 8.0f, 0.0f, 16.0f, 13.0f);
        g.setColour (Theme::selected());
        g.fillRect (chip);
        g.setColour (Theme::ink());
        g.drawRect (chip, 1.0f);
        g.setFont (AppFonts::font (8, AppFonts::Weight::Bold));
        g.drawText (juce::String (marker.number), chip, juce::Justification::centred, false);

        if (hoveredMarker != marker.id)
            continue;
        const juce::Rectangle<float> circle (x + 9.0f, 1.0f, 12.0f, 12.0f);
        g.setColour (Theme::surface());
        g.fillEllipse (circle);
        g.setColour (Theme::ink());
        g.drawEllipse (circle, 1.0f);
        drawSign (g, juce::String (juce::CharPointer_UTF8 ("\xc3\x97")), circle, 6.0f, AppFonts::Weight::Bold);
    }
}

std::optional<juce::Rectangle<float>> WaveformCanvas::loopPlayCircle() const
{
    const auto [a, b] = shownLoop();
    if (! model.loopEnabled || ! a || ! b || *a >= *b)
        return std::nullopt;
    const auto bx = xForTime (*a) + 10.0f;
    // The circle starts 10 px inside the loop and is 15 px wide, so a loop under 25 px has no
    // button.
    if (bx + 15.0f > xForTime (*b))
        return std::nullopt;
    return juce::Rectangle<float> (bx, 3.0f, 15.0f, 15.0f);
}

// Reduces both marks to whole pixel columns, so positions within the same column compare equal and
// cost no repaint.
WaveformCanvas::PlayheadMarks WaveformCanvas::currentMarks() const
{
    PlayheadMarks marks;
    const auto w = (float) getWidth();
    if (model.duration() <= 0.0)
        return marks;
    const auto xp = xForTime (model.playhead);
    if (model.playStart && ! model.stopPausesInPlace)
    {
        const auto xs = xForTime (*model.playStart);
        // A return point less than 1 px from the playhead is left out, as the two lines would
        // cover each other.
        if (xs >= 0.0f && xs <= w && std::abs (xs - xp) >= 1.0f)
            marks.returnPoint = (int) std::floor (xs);
    }
    if (xp >= 0.0f && xp <= w)
        marks.playhead = (int) std::floor (xp);
    return marks;
}

void WaveformCanvas::repaintMarks (const PlayheadMarks& marks)
{
    // The playhead's 1.5 px line covers its column and a quarter of each neighbour; the return
    // point's flag reaches 7 px to the right of its line. One spare column on each side.
    if (marks.playhead)
        repaint (*marks.playhead - 2, 0, 5, getHeight());
    if (marks.returnPoint)
        repaint (*marks.returnPoint - 1, 0, 10, getHeight());
}

void WaveformCanvas::playheadMoved (double)
{
    // While the view stands still, playing moves only these two marks: the rest of the canvas
    // (waveform, loop, notes, markers) is left on the screen as it is.
    const auto marks = currentMarks();
    // With 20 s across 800 px a column lasts 25 ms, so more frequent calls mostly end here.
    if (marks == paintedMarks)
        return;
    // The old strip is repainted to erase the mark and the new one to draw it. paintedMarks is
    // left alone, because several moves may come before the next paint and the strip to erase is
    // the one last drawn.
    repaintMarks (paintedMarks);
    repaintMarks (marks);
}

void WaveformCanvas::paintPlayheadAndReturn (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    // Taken again from the model, as it may have moved on since the repaint was requested. The
    // lines below use these stored columns, so the record matches what is drawn.
    paintedMarks = currentMarks();
    if (const auto column = paintedMarks.returnPoint)
    {
        const auto s = (float) *column + 0.5f;
        g.setColour (pick (0xffff6b6b, 0xffd93a3a));
        g.drawLine (s, 0.0f, s, h, 1.0f);
        juce::Path flag;
        flag.addTriangle (s, 0.0f, s + 7.0f, 3.5f, s, 7.0f);
        g.fillPath (flag);
    }
    // Drawn last, so the playhead stays on top of everything else.
    if (const auto column = paintedMarks.playhead)
    {
        const auto x = (float) *column + 0.5f;
        g.setColour (pick (0xfff9ae58, 0xff64a8de));
        g.drawLine (x, 0.0f, x, h, 1.5f);
    }
}

} // namespace orvanthe
