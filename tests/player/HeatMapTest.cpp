/*
 * Checks when the player model analyses the looped passage for its heat map, and what it then does
 * with the result. The fixture plays a 440 Hz tone through a file type that counts how often a
 * reader is opened, so the change in that count tells whether an analysis ran. Tests either set a
 * loop and pump the message loop until the raw map appears, or place a raw map by hand and check
 * what the model derives from it. The raw map belongs to the untransposed audio, and the displayed
 * one is that map shifted by the transposition.
 */
#include "CountingFormat.h"
#include "PlayerHarness.h"

#include <cmath>
#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

/** A model showing the keyboard with the heat map on, over a 440 Hz track whose
 * readers are counted. */
struct HeatMap : ::testing::Test
{
    HeatMap()
    {
        opens = &countedReaderOpens();
        id = harness.addTrack ("Tone", 6.0,
            [] (int, juce::int64 frame)
            {
                return 0.5f
                    * (float) std::sin (
                        2.0 * juce::MathConstants<double>::pi * 440.0 * (double) frame / PlayerHarness::sampleRate);
            });
        const auto wav = harness.mediaFile (id);
        // The track must name the renamed file before it is selected, otherwise its readers would
        // not be opened under the counted extension.
        const auto counted = wav.withFileExtension (countedExtension);
        EXPECT_TRUE (wav.moveFileTo (counted));
        harness.editTrack (id, [&] (Track& t) { t.fileName = counted.getFileName(); });
        harness.library().document().keyboardVisible = true;
        harness.library().document().heatmapEnabled = true;

        harness.makeModel().select (id, false);
        // The waveform jobs open readers and notify the viewport too: let them
        // finish first.
        EXPECT_TRUE (dispatchUntil ([&] { return model().peaks && model().pyramid; }, 10000));
    }

    PlayerModel& model() { return harness.model(); }

    void setLoop (double a, double b) { harness.setLoop (a, b); }

    PlayerHarness harness;
    juce::Uuid id;
    // A running total that is not reset here, so tests take a value first and compare the
    // difference.
    std::atomic<int>* opens = nullptr;
};

TEST_F (HeatMap, ABurstOfEditsRunsOneAnalysisOfTheLastLoop)
{
    const int before = opens->load();
    const double starts[] = { 0.5, 0.7, 0.9, 1.1, 1.3 };
    // No messages are dispatched between these edits, so only the last loop, 1.3 to 3.0, should be
    // analysed.
    for (const auto a : starts)
        setLoop (a, 3.0);

    ASSERT_TRUE (dispatchUntil ([&] { return model().rawHeatmap.has_value(); }, 10000));
    // Pumps on after the result has arrived, so that a second analysis still waiting would show up
    // in the count.
    PlayerHarness::dispatch (400);
    EXPECT_EQ (opens->load() - before, 1);
    EXPECT_EQ (model().rawHeatmap->start, 1.3);
    EXPECT_EQ (model().rawHeatmap->end, 3.0);
    // 440 Hz is MIDI note 69.
    EXPECT_EQ (model().heatmap->topNotes (1).front().first, 69);
}

TEST_F (HeatMap, TransposingShiftsWithoutAnalysingAgain)
{
    model().rawHeatmap = PitchHeatmap { { { 60, 1.0 }, { 64, 0.5 } }, 1.0, 2.0 };
    const struct
    {
        int semitones, cents, shift;
    } table[] = {
        { 0, 50, 1 },
        { 0, -50, -1 },
        { 2, -49, 2 },
        { -1, 49, -1 },
        { 0, 0, 0 },
    };
    const int before = opens->load();
    // With 2 semitones and -49 cents the shift is 1.51, rounded to 2, so note 60 lands on 62 and
    // note 64 on 66 with its weight unchanged.
    for (const auto& row : table)
    {
        model().setSemitones (row.semitones);
        model().setCents (row.cents);
        ASSERT_TRUE (model().heatmap);
        EXPECT_EQ (model().heatmap->weights.begin()->first, 60 + row.shift) << row.semitones << " " << row.cents;
        EXPECT_EQ (model().heatmap->weights.at (64 + row.shift), 0.5);
    }
    PlayerHarness::dispatch (300);
    EXPECT_EQ (opens->load(), before);
}

TEST_F (HeatMap, ANewMapCentresTheKeyboardWithinItsScrollRange)
{
    model().keyboardPitchToX = [] (double pitch) { return pitch * 10.0; };
    model().keyboardViewWidth = 400.0;
    const struct
    {
        double scrollMax, scroll;
    } table[] = { { 100.0, 100.0 }, { 5000.0, 490.0 } };
    // Note 69 lies at x = 690, and half the 400 wide view is 200, so the centred scroll is 490. A
    // maximum of 100 caps it. The tolerance of 10 is one semitone on this scale.
    for (const auto& row : table)
    {
        model().keyboardScrollMax = row.scrollMax;
        model().rawHeatmap.reset();
        setLoop (1.0, 3.0);
        ASSERT_TRUE (dispatchUntil ([&] { return model().rawHeatmap.has_value(); }, 10000));
        EXPECT_NEAR (model().keyboardScroll, row.scroll, 10.0);
    }

    // The same scroll again: no viewport notification.
    RecordingListener listener (model());
    model().rawHeatmap.reset();
    setLoop (1.0, 3.0);
    // Drops whatever setting the loop itself sent, so only calls made when the map arrives are
    // counted.
    listener.clear();
    ASSERT_TRUE (dispatchUntil ([&] { return model().rawHeatmap.has_value(); }, 10000));
    EXPECT_EQ (listener.viewportCalls, 0);
}

TEST_F (HeatMap, NoAnalysisAppliesClearsBothMapsAtOnce)
{
    // The second case is a loop of 0.03 s, shorter than the 0.05 s a loop needs.
    const std::function<void()> cases[] = {
        [&] { model().clearLoop(); },
        [&] { setLoop (1.0, 1.03); },
        [&] { model().setHeatmapEnabled (false); },
        [&] { model().setKeyboardVisible (false); },
    };
    const int before = opens->load();
    for (const auto& makeItInapplicable : cases)
    {
        // Earlier cases switch these off, so both go back on before the maps are placed by hand.
        model().setHeatmapEnabled (true);
        model().setKeyboardVisible (true);
        model().rawHeatmap = PitchHeatmap { { { 60, 1.0 } }, 1.0, 2.0 };
        model().heatmap = model().rawHeatmap;
        makeItInapplicable();
        // Checked before any dispatch: the maps must go within the call itself, not on a later
        // timer.
        EXPECT_FALSE (model().rawHeatmap);
        EXPECT_FALSE (model().heatmap);
    }
    PlayerHarness::dispatch (400);
    EXPECT_EQ (opens->load(), before);
    EXPECT_FALSE (model().rawHeatmap);
}

} // namespace
} // namespace orvanthe::test
