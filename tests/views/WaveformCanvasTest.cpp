/*
 * Checks the waveform canvas at three depths: the geometry built by static functions, the pixels
 * of a painted canvas, and the placement of note labels. The geometry tests fill a `DrawingSource`
 * and need no canvas; the paint tests change the fixture's model and take snapshots, in which 10
 * px stand for one second. The label test runs a table of notes and loops in both themes. Since
 * `Theme::darkMode` is shared by all tests, those that depend on colours set it themselves.
 */
#include "CanvasFixture.h"
#include "TextInk.h"
#include "tests/support/UserFolders.h"

#include "look/AppFonts.h"
#include "look/Theme.h"

#include <cmath>

namespace orvanthe::test
{
namespace
{

/** A pyramid of `count` samples of one value, with one level of 32 samples per bin. */
std::shared_ptr<WaveformPyramid> flatPyramid (double sampleRate, int count, std::int16_t value)
{
    auto pyramid = std::make_shared<WaveformPyramid>();
    pyramid->sampleRate = sampleRate;
    pyramid->samples.assign ((size_t) count, value);
    WaveformPyramid::Level level;
    // Rounded up so a partly filled last bin is kept: 10000 samples give 313 bins. With one value
    // throughout, minima and maxima are the same.
    level.minima.assign ((size_t) (count + 31) / 32, value);
    level.maxima = level.minima;
    pyramid->levels.push_back (level);
    return pyramid;
}

// One zoom level and the kind of drawing it must give; an empty `dotRadius` means no dots at all.
struct GeometryCase
{
    const char* name;
    double pixelsPerSample;
    bool smooth;
    std::optional<float> dotRadius;
};

class GeometryTable : public ::testing::TestWithParam<GeometryCase>
{
};

TEST_P (GeometryTable, SamplesBecomeACurveWithDotsOnceTheyLieThreePixelsApart)
{
    const auto param = GetParam();
    const auto pyramid = flatPyramid (1000.0, 10000, 0);
    WaveformCanvas::DrawingSource source;
    source.pyramid = pyramid.get();
    source.width = 400;
    source.height = 100;
    source.viewStart = 1.0;
    // The width in samples divided by the 1000 Hz rate: at 4 px per sample, 400 px show 100
    // samples, or 0.1 s.
    source.viewSpan = 400.0 / param.pixelsPerSample / 1000.0;

    const auto drawing = WaveformCanvas::buildDrawing (source);
    ASSERT_TRUE (drawing.has_value());
    EXPECT_EQ (drawing->smooth, param.smooth);
    ASSERT_EQ (drawing->dots.has_value(), param.dotRadius.has_value());
    if (param.dotRadius)
    {
        // All samples are 0, so the dots lie on one line and the height of their bounds is the
        // diameter of a single dot.
        EXPECT_NEAR (drawing->dots->getBounds().getHeight() / 2.0f, *param.dotRadius, 1e-4f);
    }
    if (param.smooth)
        EXPECT_FALSE (drawing->curve.isEmpty());
    else
        EXPECT_FALSE (drawing->envelope.isEmpty());
}

// The values sit on both sides of each change: dots are missing at 2.5 px per sample and present
// at 4, and their radius stops growing at 3.5. At 1 px per sample a column holds fewer samples
// than a bin of 32, at 0.01 it holds 100, so the two envelope cases differ in whether the level
// can serve.
INSTANTIATE_TEST_SUITE_P (WaveformCanvas, GeometryTable,
    ::testing::Values (GeometryCase { "CurveWithoutDots", 2.5, true, std::nullopt },
        GeometryCase { "SmallDots", 4.0, true, 1.98f }, GeometryCase { "CappedDots", 20.0, true, 3.5f },
        GeometryCase { "EnvelopeFromSamples", 1.0, false, std::nullopt },
        GeometryCase { "EnvelopeFromALevel", 0.01, false, std::nullopt }),
    [] (const ::testing::TestParamInfo<GeometryCase>& info) { return std::string (info.param.name); });

// Minimum and maximum coincide in every column, so without a minimum height the envelope would
// have no area and nothing would be painted.
TEST (WaveformCanvasGeometry, AFlatColumnGetsAOnePixelEnvelope)
{
    const auto pyramid = flatPyramid (1000.0, 100000, 16383);
    WaveformCanvas::DrawingSource source;
    source.pyramid = pyramid.get();
    source.width = 200;
    source.height = 100;
    source.viewSpan = 100.0;
    const auto drawing = WaveformCanvas::buildDrawing (source);
    ASSERT_TRUE (drawing.has_value());
    const auto bounds = drawing->envelope.getBounds();
    EXPECT_NEAR (bounds.getHeight(), 1.0f, 1e-3f);
    // Full scale reaches 48 px from the centre at 50, so about half of it puts the top at y 26.
    EXPECT_NEAR (bounds.getY(), 50.0f - 16383.0f / 32767.0f * 48.0f, 1e-3f);
    // From the first column at 0 to the last at 199.
    EXPECT_NEAR (bounds.getWidth(), 199.0f, 1e-3f);
}

TEST (WaveformCanvasGeometry, PeaksNeedAPositiveDurationAndNothingGivesNoDrawing)
{
    WaveformPeaks peaks;
    peaks.minima.assign (4096, -0.5f);
    peaks.maxima.assign (4096, 0.5f);
    WaveformCanvas::DrawingSource source;
    source.peaks = &peaks;
    source.width = 100;
    source.height = 100;
    source.viewSpan = 10.0;
    // The peaks alone are not enough: without a duration their bins cannot be placed in time.
    EXPECT_FALSE (WaveformCanvas::buildDrawing (source).has_value());
    source.duration = 10.0;
    const auto drawing = WaveformCanvas::buildDrawing (source);
    ASSERT_TRUE (drawing.has_value());
    EXPECT_NEAR (drawing->envelope.getBounds().getY(), 50.0f - 0.5f * 48.0f, 1e-3f);
    EXPECT_NEAR (drawing->envelope.getBounds().getBottom(), 50.0f + 0.5f * 48.0f, 1e-3f);
    // With neither peaks nor a pyramid there is nothing to draw, even though the duration is now
    // set.
    source.peaks = nullptr;
    EXPECT_FALSE (WaveformCanvas::buildDrawing (source).has_value());
}

TEST (WaveformCanvasLive, ThousandColumnsOnThreeHundredPixelsGiveOneHundredFiftyBars)
{
    std::vector<float> minima (1000, -0.5f), maxima (1000, 0.5f);
    // Only the newest column is silent. If a bar merged its neighbours, the last one would be 48
    // px high like the first; a height of 1 px shows that it stands for that column alone.
    maxima.back() = 0.0f;
    minima.back() = 0.0f;
    const auto bars = WaveformCanvas::liveBars (minima, maxima, 300, 100);
    ASSERT_EQ (bars.size(), 150u);
    EXPECT_FLOAT_EQ (bars.front().getX(), 0.0f);
    // Bars start 2 px apart, so the last of 150 starts at 149 * 2 = 298.
    EXPECT_FLOAT_EQ (bars.back().getX(), 298.0f);
    EXPECT_FLOAT_EQ (bars.back().getWidth(), 1.6f);
    EXPECT_FLOAT_EQ (bars.back().getHeight(), 1.0f); // a silent column is still 1 px
    EXPECT_FLOAT_EQ (bars.front().getHeight(), 48.0f);
    EXPECT_TRUE (WaveformCanvas::liveBars ({}, {}, 300, 100).empty());
}

using WaveformCanvasPaint = CanvasFixture;

TEST_F (WaveformCanvasPaint, ThePlayheadIsDrawnAtItsSnappedPixel)
{
    Theme::darkMode = false;
    // 25.04 s lies at x 250.4 and must land on the whole pixel 250.
    model.setPlayhead (25.04);
    const auto image = snapshot (canvas);
    EXPECT_EQ (image.getPixelAt (250, 10).getARGB(), 0xff64a8deu);
    EXPECT_EQ (image.getPixelAt (260, 10).getAlpha(), 0);
}

TEST_F (WaveformCanvasPaint, TheLoopBandIsFaintUntilTheLoopIsEnabled)
{
    Theme::darkMode = false;
    model.loopA = 10.0;
    model.loopB = 20.0;
    // Moves the playhead to x 900, away from the pixels read below.
    model.setPlayhead (90.0);
    auto image = snapshot (canvas);
    // The middle of the band, which runs from x 100 to 200. Its alpha may be off by 1 through
    // blending.
    EXPECT_NEAR (image.getPixelAt (150, 30).getAlpha(), 0x59, 1);
    EXPECT_EQ (image.getPixelAt (100, 30).getARGB(), Theme::accentLine().getARGB());
    // Just left of the loop nothing is painted.
    EXPECT_EQ (image.getPixelAt (90, 30).getAlpha(), 0);

    model.loopEnabled = true;
    image = snapshot (canvas);
    EXPECT_EQ (image.getPixelAt (150, 30).getARGB(), Theme::accent().getARGB());
}

TEST_F (WaveformCanvasPaint, TheWaveformInsideAnEnabledLoopTakesTheLoopColour)
{
    Theme::darkMode = false;
    WaveformPeaks peaks;
    peaks.minima.assign (4096, -0.25f);
    peaks.maxima.assign (4096, 0.25f);
    PlayerModelProbe::installPeaks (model, peaks);
    model.loopA = 10.0;
    model.loopB = 20.0;
    model.loopEnabled = true;
    model.setPlayhead (90.0);
    const auto image = snapshot (canvas);
    // The same height is read inside the loop and far outside it, so only the loop can explain the
    // different colour.
    EXPECT_EQ (image.getPixelAt (150, 45).getARGB(), 0xffa9bdf2u);
    EXPECT_EQ (image.getPixelAt (500, 45).getARGB(), 0xff4a4e57u);
}

TEST_F (WaveformCanvasPaint, TheCentreLineNeedsFivePixelsOfHeight)
{
    // Looks down one column in the middle of the canvas. No peaks are installed, so the centre
    // line is what it can find.
    const auto columnHasInk = [] (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (500, y).getAlpha() > 0)
                return true;
        return false;
    };
    canvas.setSize (1000, 40);
    EXPECT_TRUE (columnHasInk (snapshot (canvas)));
    canvas.setSize (1000, 4);
    EXPECT_FALSE (columnHasInk (snapshot (canvas)));
}

TEST_F (WaveformCanvasPaint, ThePyramidArrivingAfterThePeaksRebuildsTheDrawing)
{
    WaveformPeaks peaks;
    peaks.minima.assign (4096, -0.25f);
    peaks.maxima.assign (4096, 0.25f);
    PlayerModelProbe::installPeaks (model, peaks);
    // Painting is what builds the drawing and stores its key, so a snapshot is needed before the
    // key can be read.
    snapshot (canvas);
    ASSERT_TRUE (WaveformCanvasProbe::drawingKey (canvas).has_value());
    EXPECT_EQ (WaveformCanvasProbe::drawingKey (canvas)->peakBins, 4096);
    EXPECT_EQ (WaveformCanvasProbe::drawingKey (canvas)->pyramidSamples, 0);

    // Set directly on the model, with no notice to the canvas. The next paint must see the changed
    // sample count in the key; otherwise the drawing made from the peaks would stay.
    model.pyramid = flatPyramid (1000.0, 100000, 0);
    snapshot (canvas);
    EXPECT_EQ (WaveformCanvasProbe::drawingKey (canvas)->pyramidSamples, 100000);
}

TEST (WaveformCanvasLabel, LongNamesAreCutOnceAndTooLittleRoomGivesNone)
{
    const auto font = AppFonts::font (10, AppFonts::Weight::Bold);
    const juce::String name ("A rather long note name");
    const auto w = font.getStringWidthFloat (name);
    // Room of exactly the name's width counts as enough.
    EXPECT_EQ (WaveformCanvas::fittedLabel (name, font, w), name);
    const auto cut = WaveformCanvas::fittedLabel (name, font, w / 2);
    EXPECT_TRUE (cut.endsWith (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"))));
    // The ellipsis is part of the width that has to fit.
    EXPECT_LE (font.getStringWidthFloat (cut), w / 2);
    const auto per = w / (float) name.length();
    // Room for two and a half average letters cannot hold two letters and the ellipsis, so the
    // result is empty instead of a bare fragment.
    EXPECT_TRUE (WaveformCanvas::fittedLabel (name, font, per * 2.5f).isEmpty());
}

// A note to add to the track, spanning `a` to `b` in seconds; `colorLabel` selects its colour.
struct LabelNote
{
    double a, b;
    const char* name;
    int colorLabel = 0;
};

struct LabelLoop
{
    double a = 0.0, b = 0.0; // none when equal
    bool enabled = false;
};

// Where a label is expected. Row 0 is the topmost and each further row lies 14 px lower.
struct LabelPlace
{
    int row; // -1: no label
    bool whole; // the whole name, else cut with "…"
    float textX = -1.0f; // where the text starts; below 0: not checked
};

// One row of the table. `places` must have an entry for each note, since the test indexes it by
// the note's position.
struct LabelCase
{
    const char* name;
    std::vector<LabelNote> notes;
    LabelLoop loop;
    std::vector<LabelPlace> places; // one per note, in stored order
};

struct NoteLabels : CanvasFixture, ::testing::WithParamInterface<LabelCase>
{
    // The test leaves dark mode on after its second round, which would change the colours seen by
    // later tests.
    void TearDown() override { Theme::darkMode = false; }
};

/** x = 10 t; labels sit in rows 14 px apart, each on a plate reaching 3 px beyond its text. */
TEST_P (NoteLabels, ClearTheLoopButtonAndEachOtherAndStandOutFromWhatIsUnderThem)
{
    const auto& c = GetParam();
    for (const auto& n : c.notes)
        harness.editTrack (trackId,
            [&] (Track& t) {
                // Each note gets its own id, the only way to tell apart labels of notes with the
                // same span.
                t.licks.push_back ({ juce::Uuid(), n.name, n.a, n.b, n.colorLabel, {} });
            });
    std::optional<juce::Rectangle<float>> button;
    if (c.loop.a < c.loop.b)
    {
        model.loopA = c.loop.a;
        model.loopB = c.loop.b;
        model.loopEnabled = c.loop.enabled;
        // Only an enabled loop has a button. It covers y 3 to 18 and so touches both row 0 and row
        // 1; row 2 is the first that passes below it.
        if (c.loop.enabled)
            button = juce::Rectangle<float> (10.0f * (float) c.loop.a + 10.0f, 3.0f, 15.0f, 15.0f);
    }
    // A full-height waveform runs under every label.
    WaveformPeaks peaks;
    peaks.minima.assign (4096, -1.0f);
    peaks.maxima.assign (4096, 1.0f);
    PlayerModelProbe::installPeaks (model, peaks);
    const auto notes = model.selectedTrack()->licks;

    for (const bool dark : { false, true })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        Theme::darkMode = dark;
        // Fetched anew for each theme, because the ink and background colours depend on it.
        const auto labels = canvas.noteLabels();

        // An opaque image filled first with the surface colour, so that translucent bands and
        // washes blend as they do on screen and contrast can be measured on the result.
        juce::Image image (juce::Image::RGB, canvas.getWidth(), canvas.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (Theme::surface()); // the player area under the canvas
            canvas.paintEntireComponent (g, false);
        }

        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& note = notes[i];
            const auto& place = c.places[i];
            SCOPED_TRACE (note.name.toStdString());
            const auto found = std::find_if (labels.begin(), labels.end(),
                [&note] (const WaveformCanvas::NoteLabel& l) { return l.noteId == note.id; });
            if (place.row < 0)
            {
                EXPECT_EQ (found, labels.end());
                continue;
            }
            // Must stop the test here, as the iterator is dereferenced next.
            ASSERT_NE (found, labels.end());
            const auto& label = *found;
            EXPECT_EQ (label.textArea.getY(), 14.0f * (float) place.row);
            if (place.whole)
                EXPECT_EQ (label.text, note.name);
            else
                EXPECT_TRUE (label.text.endsWith (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")))
                    && note.name.startsWith (label.text.dropLastCharacters (1)))
                    << label.text;
            if (place.textX >= 0.0f)
            {
                EXPECT_FLOAT_EQ (label.textArea.getX(), place.textX);
            }

            // Inside its own span, clear of the button and of every other label.
            EXPECT_GE (label.plate.getX(), 10.0f * (float) note.a + 3.0f - 0.01f);
            // Plates keep 3 px inside the span and text 3 px inside the plate: a note from 20 to
            // 40 s has its plate between x 203 and 397 and its text from 206 on.
            EXPECT_LE (label.plate.getRight(), 10.0f * (float) note.b - 3.0f + 0.01f);
            if (button)
            {
                EXPECT_FALSE (label.plate.intersects (*button));
            }
            // A label overlaps itself, so its own id is let through.
            for (const auto& other : labels)
                EXPECT_TRUE (other.noteId == label.noteId || ! label.plate.intersects (other.plate)) << other.text;

            // The plate hides the waveform in the colour the band and washes give that place; the
            // text's colour keeps the WCAG minimum on it, and the glyphs are painted in that colour.
            const auto background = image.getPixelAt (
                (int) std::ceil (label.plate.getX()) + 1, juce::roundToInt (label.plate.getCentreY()));
            // The pixel was read in the plate's left margin, before the text begins, so no glyph
            // disturbs it. A total difference of 3 over the channels allows for rounding in the
            // blending.
            EXPECT_LE (std::abs (background.getRed() - label.background.getRed())
                    + std::abs (background.getGreen() - label.background.getGreen())
                    + std::abs (background.getBlue() - label.background.getBlue()),
                3);
            // Measured against the painted pixel, not the colour the label claims to have behind
            // it.
            EXPECT_GE (Theme::contrastRatio (label.ink, background), Theme::minimumTextContrast)
                << label.ink.toDisplayString (false) << " on " << background.toDisplayString (false);
            // The label's own ink is the reference, so glyphs painted in another colour would not
            // count fully.
            const auto ink = measureTextInk (image, label.textArea.toNearestInt(), background, label.ink);
            EXPECT_GE (ink.rows, 5);
            EXPECT_GE (ink.strongestShare, 0.8f); // anti-aliased 10 px glyphs fall a little short
        }
    }
}

/** A note of each colour label, 0 to 8, one after the other, 3 s each from `from`. */
std::vector<LabelNote> everyColourLabel (double from)
{
    std::vector<LabelNote> notes;
    // Nine notes of 30 px each: starting at 50 they fill 50 to 77 s, clear of the loop from 20 to
    // 40.
    for (int label = 0; label <= 8; ++label)
        notes.push_back ({ from + 3.0 * label, from + 3.0 * label + 3.0, "Ab", label });
    return notes;
}

const LabelLoop noLoop {};
const LabelLoop loopWithButton { 20.0, 40.0, true }; // its play button at x 210 to 225
// One entry for each of the nine colour labels; where the text starts is left unchecked.
const std::vector<LabelPlace> nineInRowZero (9, { 0, true });

// The loop cases follow from the button at x 210 to 225. Beside it, text starts at 230. A note
// from 20 to 27 s has plate room from 227 to 267 there, 40 px, but 64 px from 203 in row 2, so its
// label moves down. A note from 12 s has enough room before the button. "Phrase" has its plate
// from x 153: "Ab" ends before that and shares the row, "Turnaround lick" does not. Three rows are
// the limit, so a fourth note gets no label.
INSTANTIATE_TEST_SUITE_P (WaveformCanvas, NoteLabels,
    ::testing::Values (
        LabelCase { "BesideTheLoopButton", { { 20, 40, "Chord shape" } }, loopWithButton, { { 0, true, 230.0f } } },
        LabelCase { "AtItsStartWithoutTheButton", { { 20, 40, "Chord shape" } }, { 20.0, 40.0, false },
            { { 0, true, 206.0f } } },
        LabelCase { "BeforeTheButtonWhenItFitsThere", { { 12, 40, "Riff" } }, loopWithButton, { { 0, true, 126.0f } } },
        LabelCase { "CutInTheRowBelowTheButtonWhereItHasMoreRoom", { { 20, 27, "Overlapping phrase" } }, loopWithButton,
            { { 2, false, 206.0f } } },
        LabelCase { "WholeInTheRowBelowTheButtonWhenOnlyThereItFits", { { 20, 29, "Turnaround lick" } }, loopWithButton,
            { { 2, true, 206.0f } } },
        LabelCase { "TwoNotesOverTheSameSpan", { { 20, 40, "Riff" }, { 20, 40, "Lick", 6 } }, noLoop,
            { { 0, true, 206.0f }, { 1, true, 206.0f } } },
        LabelCase { "TwoNotesOverTheLoopsSpan", { { 20, 40, "Riff" }, { 20, 40, "Lick", 6 } }, loopWithButton,
            { { 0, true, 230.0f }, { 1, true, 230.0f } } },
        LabelCase { "OverlappingSpansStack", { { 10, 40, "Turnaround lick", 1 }, { 15, 50, "Phrase", 4 } }, noLoop,
            { { 0, true, 106.0f }, { 1, true, 156.0f } } },
        LabelCase { "OverlappingSpansWhoseLabelsClearShareARow", { { 10, 40, "Ab" }, { 15, 50, "Phrase", 4 } }, noLoop,
            { { 0, true, 106.0f }, { 0, true, 156.0f } } },
        LabelCase { "AShortSpanShortens", { { 60, 65, "Overlapping phrase" } }, noLoop, { { 0, false, 606.0f } } },
        LabelCase { "TwoNamesOnOneShortSpanShortenInTwoRows",
            { { 60, 65, "Overlapping phrase" }, { 60, 65, "Turnaround lick", 2 } }, noLoop,
            { { 0, false, 606.0f }, { 1, false, 606.0f } } },
        LabelCase {
            "TooShortForTwoLettersAndTheEllipsis", { { 60, 62, "Overlapping phrase" } }, noLoop, { { -1, false } } },
        LabelCase { "AFourthNoteOnOneSpanFindsNoRow",
            { { 70, 90, "One" }, { 70, 90, "Two" }, { 70, 90, "Three" }, { 70, 90, "Four" } }, noLoop,
            { { 0, true }, { 1, true }, { 2, true }, { -1, false } } },
        LabelCase { "EveryColourLabelOutsideTheLoop", everyColourLabel (50.0), loopWithButton, nineInRowZero },
        LabelCase {
            "EveryColourLabelInsideAnEnabledLoop", everyColourLabel (10.0), { 0.0, 100.0, true }, nineInRowZero },
        LabelCase {
            "EveryColourLabelInsideADisabledLoop", everyColourLabel (10.0), { 0.0, 100.0, false }, nineInRowZero }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace
} // namespace orvanthe::test

namespace orvanthe::test
{
namespace
{

TEST (WaveformCanvasRecording, TheLiveViewScrollsTheNewestColumnsInFromTheRight)
{
    ensureDisplay();
    // Done before the harness is built, so nothing it opens belongs to the real user.
    isolateUserFolders();
    PlayerHarness harness;
    // A square wave of ±0.5 at 1000 Hz sampling, so a level column is 256 frames.
    auto source = std::make_unique<FakeSystemSound> (1000.0);
    // Kept to feed the sound later, as the model takes ownership of the source.
    auto* sound = source.get();
    auto& model = harness.makeModel (std::move (source));
    WaveformCanvas canvas (model);
    canvas.setSize (300, 100);
    // An empty string means that the recording started; anything else is the error text.
    ASSERT_EQ (model.startSystemRecording(), "");

    // Before the first sound the row at half height must be clear, so the paint found later comes
    // from the audio.
    const auto blank = snapshot (canvas);
    for (int x = 0; x < 300; ++x)
        ASSERT_EQ (blank.getPixelAt (x, 50).getAlpha(), 0);

    std::vector<float> square (256);
    // The sign changes with every frame, so each column of 256 holds both extremes and reaches
    // equally far up and down.
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = i % 2 == 0 ? 0.5f : -0.5f;
    // 256000 frames make 1000 columns, far more than the 150 bars that 300 px can hold, so the
    // view is filled from edge to edge.
    sound->play (square, 1000 * 256, 32);
    const auto image = snapshot (canvas);
    EXPECT_GT (image.getPixelAt (298, 30).getAlpha(), 0);
    // The oldest bar still shown touches the left edge.
    EXPECT_GT (image.getPixelAt (0, 30).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (298, 20).getAlpha(), 0); // 0.5 of 48 px reaches y = 26
    model.cancelSystemRecording();
}

} // namespace
} // namespace orvanthe::test
