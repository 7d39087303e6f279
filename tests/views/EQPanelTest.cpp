/*
 * Drives the EQ graph with synthetic mouse events and checks the bands it leaves in the model,
 * then reads the panel's status lines and reset button. The model's hoveredEQBand ties the two
 * together: a press on a handle sets it, the wheel changes the band it names, and the status
 * column describes that band. Labels and the response curve are checked through static functions,
 * without a graph.
 */
#include "views/EQPanel.h"

#include "TrackFixture.h"
#include "tests/support/GuiTesting.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

// Returns a copy, so a band has to be fetched again after each gesture to see its new values. An
// unknown id records a failure and yields a default band, and the test runs on.
EQBand bandOf (PlayerModel& model, int id)
{
    for (const auto& band : model.eq().bands)
        if (band.id == id)
            return band;
    ADD_FAILURE() << "no band " << id;
    return {};
}

juce::MouseWheelDetails wheel (float deltaY, bool smooth)
{
    // The braces zero the remaining fields, which would otherwise hold indeterminate values.
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    details.isSmooth = smooth;
    return details;
}

TEST (EQGraphTest, FrequencyLabels)
{
    // Below 1000 the value is rounded to whole hertz. Above it one decimal is kept where it says
    // something, so 1000 gives 1 and 2500 gives 2.5, while 12400 is shortened to 12.
    const struct
    {
        double hz;
        bool compact;
        const char* text;
    } cases[] = { { 20, true, "20" }, { 20, false, "20 Hz" }, { 999.4, false, "999 Hz" }, { 1000, true, "1k" },
        { 1000, false, "1 kHz" }, { 2500, false, "2.5 kHz" }, { 1234.5, false, "1.2 kHz" }, { 5000, true, "5k" },
        { 12400, false, "12 kHz" }, { 20000, true, "20k" } };
    for (const auto& c : cases)
        EXPECT_EQ (EQGraph::frequencyLabel (c.hz, c.compact), c.text) << c.hz;
}

TEST (EQGraphTest, DraggingPastThePlotClampsToItsEdges)
{
    test::TrackFixture fixture;
    auto& model = fixture.model();
    EQGraph graph (model);
    graph.setSize (400, 178);

    // The first target is beyond the top left corner and gives the lowest frequency with the
    // highest gain, as y grows downwards; the second is the opposite corner.
    const struct
    {
        juce::Point<float> to;
        double frequency, gain;
    } cases[] = { { { -80.0f, -80.0f }, 20.0, 18.0 }, { { 900.0f, 900.0f }, 20000.0, -18.0 } };
    for (const auto& c : cases)
    {
        // Read anew for each case, because the second drag has to start where the first one left
        // the handle, at 20 Hz and +18 dB.
        const auto band = bandOf (model, 3);
        const juce::Point<float> handle (graph.xOf (band.frequency), graph.yOf (band.gain));
        graph.mouseDown (test::mouseEvent (graph, handle));
        ASSERT_TRUE (graph.dragging);
        EXPECT_EQ (model.hoveredEQBand, 3);
        graph.mouseDrag (test::mouseEvent (graph, c.to));
        graph.mouseUp (test::mouseEvent (graph, c.to));
        EXPECT_DOUBLE_EQ (bandOf (model, 3).frequency, c.frequency);
        EXPECT_DOUBLE_EQ (bandOf (model, 3).gain, c.gain);
        // A drag sets frequency and gain only, so the width must come through unchanged.
        EXPECT_DOUBLE_EQ (bandOf (model, 3).q, 1.0);
    }
}

TEST (EQGraphTest, HoverReachesExactly24Pixels)
{
    test::TrackFixture fixture;
    EQGraph graph (fixture.model());
    graph.setSize (400, 178);
    const auto band = bandOf (fixture.model(), 3);
    const juce::Point<float> handle (graph.xOf (band.frequency), graph.yOf (band.gain));
    // The limit itself still counts as a hit. The offset is purely vertical, so it equals the
    // distance.
    EXPECT_EQ (graph.bandAt (handle + juce::Point<float> (0.0f, 24.0f)), 3);
    EXPECT_EQ (graph.bandAt (handle + juce::Point<float> (0.0f, 24.1f)), std::nullopt);
}

TEST (EQGraphTest, CurveAtAPeaksCentreEqualsItsGain)
{
    for (const double gain : { 6.0, -12.0, 18.0 })
    {
        auto settings = EQSettings::neutral();
        settings.bands[2].gain = gain;
        settings.bands[2].q = 2.0;
        // A peak filter reaches its full gain at its centre whatever its Q, and the neutral bands
        // add nothing there.
        EXPECT_NEAR (EQGraph::responseDb (settings, settings.bands[2].frequency), gain, 0.1) << gain;
    }
    EXPECT_EQ (EQGraph::responseDb (EQSettings::neutral(), 1000.0), 0.0);
}

TEST (EQGraphTest, AWheelNotchChangesQByAFifthAndStopsAtTheLimits)
{
    test::TrackFixture fixture;
    auto& model = fixture.model();
    EQGraph graph (model);
    graph.setSize (400, 178);
    const auto event = test::mouseEvent (graph, { 10.0f, 10.0f });

    // No hover event is sent, so the test names the band for the wheel itself.
    model.hoveredEQBand = 3;
    graph.mouseWheelMove (event, wheel (50.0f / 256.0f, false));
    EXPECT_NEAR (bandOf (model, 3).q, 1.2, 1e-9);
    // A notch down divides by 1.2 and so undoes a notch up exactly; taking off a fifth would end
    // at 0.96.
    graph.mouseWheelMove (event, wheel (-50.0f / 256.0f, false));
    EXPECT_NEAR (bandOf (model, 3).q, 1.0, 1e-9);

    // Twelve notches already pass the upper limit, since 1.2 to the power of 12 is about 8.9; the
    // rest must not push Q any further. From 8 down to 0.3 takes about 18, so 60 are ample.
    for (int i = 0; i < 40; ++i)
        graph.mouseWheelMove (event, wheel (50.0f / 256.0f, false));
    EXPECT_DOUBLE_EQ (bandOf (model, 3).q, 8.0);
    for (int i = 0; i < 60; ++i)
        graph.mouseWheelMove (event, wheel (-50.0f / 256.0f, false));
    EXPECT_DOUBLE_EQ (bandOf (model, 3).q, 0.3);

    // Band 1 is a shelf, and the wheel must leave the whole band as it was, not just its Q.
    model.hoveredEQBand = 1;
    const auto shelf = bandOf (model, 1);
    graph.mouseWheelMove (event, wheel (50.0f / 256.0f, false));
    EXPECT_EQ (bandOf (model, 1), shelf);
}

TEST (EQPanelTest, StatusColumnDescribesTheHoveredBand)
{
    test::TrackFixture fixture;
    auto& model = fixture.model();
    EQPanel panel (model);
    panel.setSize (600, 178);

    EXPECT_EQ (panel.statusLines().first, "Drag a handle");
    panel.refresh();
    EXPECT_FALSE (panel.resetButton.isEnabled());
    EXPECT_EQ (panel.resetButton.getAlpha(), 0.4f);

    // The copy is edited and then handed back with updateEQBand(); changing the copy alone would
    // not reach the model.
    auto band = bandOf (model, 3);
    band.frequency = 1234.5;
    band.gain = -2.26;
    model.updateEQBand (band);
    panel.refresh();
    EXPECT_TRUE (panel.resetButton.isEnabled());
    EXPECT_EQ (
        panel.statusLines().first, juce::String (juce::CharPointer_UTF8 ("Per track \xc2\xb7 kept until reset")));

    // A hovered band takes precedence over the general text. -2.26 is rounded to 2.3 behind a true
    // minus sign, and the literal is split so that the hex escape does not swallow the 2.
    model.hoveredEQBand = 3;
    EXPECT_EQ (panel.statusLines().first,
        juce::String (juce::CharPointer_UTF8 ("1.2 kHz  \xe2\x88\x92"
                                              "2.3 dB")));
    EXPECT_EQ (panel.statusLines().second, juce::String (juce::CharPointer_UTF8 ("Q 1.00 \xc2\xb7 scroll to widen")));
    model.hoveredEQBand = 1;
    EXPECT_EQ (panel.statusLines().second, "Low shelf");
    EXPECT_EQ (panel.statusLines().first, "80 Hz  +0.0 dB");

    model.hoveredEQBand.reset();
    // A harness without a track has a model of its own, apart from the fixture's.
    test::PlayerHarness empty;
    EQPanel noTrack (empty.makeModel());
    EXPECT_EQ (noTrack.statusLines().first, "No track");
}

} // namespace
} // namespace orvanthe

namespace orvanthe
{
namespace
{

TEST (EQGraphTest, HandlesArePaintedInTheirBandColours)
{
    test::TrackFixture fixture;
    EQGraph graph (fixture.model());
    graph.setSize (400, 178);
    const auto image = test::snapshot (graph);
    for (const auto& band : fixture.model().eq().bands)
    {
        // Samples 8 px below the handle's centre, so the disc must reach that far in solid colour:
        // the match is exact and a blended edge would fail it.
        const auto pixel = image.getPixelAt ((int) graph.xOf (band.frequency), (int) graph.yOf (band.gain) + 8);
        EXPECT_EQ (pixel.getARGB(), EQGraph::bandColour (band.id).getARGB()) << band.id << " " << pixel.toString();
    }
}

} // namespace
} // namespace orvanthe
