/*
 * Exercises PitchAnalyzer::analyze on generated tones and the PitchHeatmap queries on hand-made
 * weights. Tones are written to temporary WAV files, analysed over a time span with an EQ setting,
 * and judged by the weights of MIDI notes in the resulting map. Files that must fail while being
 * read come from the synthetic format instead. The heatmap tests need no audio and pin down the
 * centre and ranking rules by exact numbers.
 */
#include "engine/PitchAnalyzer.h"
#include "../support/TestFiles.h"
#include "SyntheticFormat.h"

#include <cmath>
#include <gtest/gtest.h>

namespace orvanthe
{
namespace pitch_analyzer_test
{

constexpr double rate = 44100.0;

/** Equal-amplitude sines of the given frequencies, mono. */
juce::File writeTones (const test::TempFolder& folder, const juce::String& name, juce::int64 frames,
    std::vector<double> frequencies)
{
    // The callback gets its own copy of the frequencies. Each sine has amplitude 0.4 divided by
    // their number, so the sum never exceeds 0.4 and cannot clip, however many tones are given.
    const auto file = folder / (name + ".wav");
    EXPECT_TRUE (test::writeWav (file, rate, 1, frames,
        [frequencies] (int, juce::int64 n)
        {
            double v = 0.0;
            for (auto f : frequencies)
                v += 0.4 / (double) frequencies.size() * std::sin (2.0 * M_PI * f * (double) n / rate);
            return (float) v;
        }));
    return file;
}

int strongest (const PitchHeatmap& map)
{
    const auto top = map.topNotes (1);
    // An empty map gives -1, which no MIDI note equals, so a comparison with an expected note
    // fails cleanly.
    return top.empty() ? -1 : top[0].first;
}

double weightOf (const PitchHeatmap& map, int note)
{
    const auto found = map.weights.find (note);
    // A note missing from the map counts as 0, so "absent" and "too weak to be kept" pass the same
    // upper-bound checks.
    return found == map.weights.end() ? 0.0 : found->second;
}

TEST (PitchAnalyzer, ASineIsItsOwnNoteAndTheOctavesBelowAreDamped)
{
    test::TempFolder folder;
    const auto file = writeTones (folder, "a440", (juce::int64) (2 * rate), { 440.0 });

    const auto map = PitchAnalyzer::analyze (file, 0.25, 1.75, EQSettings::neutral());
    EXPECT_EQ (map.start, 0.25);
    EXPECT_EQ (map.end, 1.75);
    // 440 Hz is MIDI note 69. Notes 57 and 45 are 220 and 110 Hz, whose second and fourth
    // harmonics fall on 440 Hz, so crediting harmonics to a lower note could raise them falsely.
    ASSERT_EQ (strongest (map), 69);
    EXPECT_NEAR (weightOf (map, 69), 1.0, 1e-9);
    EXPECT_LT (weightOf (map, 57), 0.15);
    EXPECT_LT (weightOf (map, 45), 0.15);
    // The map is sparse: only notes 33 to 96 with a weight above 0.1 are kept.
    for (const auto& [note, weight] : map.weights)
    {
        EXPECT_GE (note, 33);
        EXPECT_LE (note, 96);
        EXPECT_GT (weight, 0.1);
    }
}

TEST (PitchAnalyzer, SilenceShortPassagesAndUnreadableFilesGiveNothing)
{
    test::TempFolder folder;
    const auto silence = folder / "silence.wav";
    ASSERT_TRUE (test::writeWav (silence, rate, 2, 44100, [] (int, juce::int64) { return 0.0f; }));
    EXPECT_TRUE (PitchAnalyzer::analyze (silence, 0.0, 1.0, EQSettings::neutral()).weights.empty());

    // Cut by the end of the file, so the passage length is exact.
    struct Case
    {
        juce::int64 frames;
        bool analysed;
    };
    // The limit lies between 1024 and 1025 frames. The request runs to 10 s, so the file's end
    // alone sets the length and no rounding of seconds to frames can shift it.
    for (const auto& c : { Case { 1024, false }, Case { 1025, true }, Case { 2047, true } })
    {
        SCOPED_TRACE (c.frames);
        const auto file = writeTones (folder, "short" + juce::String (c.frames), c.frames, { 440.0 });
        const auto map = PitchAnalyzer::analyze (file, 0.0, 10.0, EQSettings::neutral());
        EXPECT_EQ (map.weights.empty(), ! c.analysed);
        // 1024 points barely tell 68 from 69: both come out at the top.
        if (c.analysed)
        {
            EXPECT_GT (weightOf (map, 69), 0.99);
        }
    }

    const auto tone = writeTones (folder, "tone", 44100, { 440.0 });
    // Three passages without content: zero length, end before start, and wholly after the
    // one-second file. Each gives an empty map rather than an error.
    EXPECT_TRUE (PitchAnalyzer::analyze (tone, 0.5, 0.5, EQSettings::neutral()).weights.empty());
    EXPECT_TRUE (PitchAnalyzer::analyze (tone, 0.8, 0.3, EQSettings::neutral()).weights.empty());
    EXPECT_TRUE (PitchAnalyzer::analyze (tone, 2.0, 3.0, EQSettings::neutral()).weights.empty());
    EXPECT_TRUE (
        PitchAnalyzer::analyze (folder / "missing.wav", 0.0, 1.0, EQSettings::neutral()).weights.empty());

    test::SyntheticSource failing;
    failing.frames = 44100;
    // Reads fail from the very first frame, so nothing has been heard and the map stays empty.
    failing.failFrom = 0;
    test::makeSyntheticFile (folder / "failing.synth", failing);
    EXPECT_TRUE (
        PitchAnalyzer::analyze (folder / "failing.synth", 0.0, 1.0, EQSettings::neutral()).weights.empty());
}

TEST (PitchAnalyzer, PassagesAreCutToTheFileAndReadsFailingLaterKeepWhatWasHeard)
{
    test::TempFolder folder;
    const auto file = writeTones (folder, "chord", 44100, { 261.63, 392.0 });
    const auto reference = PitchAnalyzer::analyze (file, 0.0, 1.0, EQSettings::neutral());
    ASSERT_FALSE (reference.weights.empty());
    // Both requests overlap the one-second file in the same 0 to 1 s, so the maps must be
    // identical, not merely close.
    EXPECT_EQ (PitchAnalyzer::analyze (file, -0.5, 1.0, EQSettings::neutral()).weights,
        PitchAnalyzer::analyze (file, 0.0, 1.5, EQSettings::neutral()).weights);
    EXPECT_EQ (PitchAnalyzer::analyze (file, 0.0, 5.0, EQSettings::neutral()).weights, reference.weights);

    test::SyntheticSource source;
    source.frames = (juce::int64) (4 * rate);
    // The source claims 176400 frames but fails from frame 44100, a quarter of the way in. The
    // first second is enough to find note 69, so a late failure must not discard it.
    source.failFrom = (juce::int64) rate;
    source.sample = [] (int, juce::int64 n)
    { return 0.3f * (float) std::sin (2.0 * M_PI * 440.0 * (double) n / rate); };
    test::makeSyntheticFile (folder / "late.synth", source);
    EXPECT_EQ (
        strongest (PitchAnalyzer::analyze (folder / "late.synth", 0.0, 4.0, EQSettings::neutral())), 69);
}

TEST (PitchAnalyzer, AFlatEqIsNeutralAndABoostLiftsItsNotes)
{
    test::TempFolder folder;
    // A3 and E6: the upper note is no harmonic the analysis credits to the lower.
    const auto file = writeTones (folder, "pair", 44100, { 220.0, 1318.51 });
    const auto neutral = PitchAnalyzer::analyze (file, 0.0, 1.0, EQSettings::neutral());
    ASSERT_GT (weightOf (neutral, 57), 0.1);
    ASSERT_GT (weightOf (neutral, 88), 0.1);
    // Weights are scaled so that the strongest note of a neutral analysis is 1.
    double top = 0.0;
    for (const auto& [note, weight] : neutral.weights)
        top = std::max (top, weight);
    EXPECT_NEAR (top, 1.0, 1e-9);

    // Gains of ±0.009 are small enough to count as flat, so the map must equal the neutral one
    // exactly.
    auto almostFlat = EQSettings::neutral();
    for (size_t i = 0; i < almostFlat.bands.size(); ++i)
        almostFlat.bands[i].gain = i % 2 == 0 ? 0.009 : -0.009;
    EXPECT_EQ (PitchAnalyzer::analyze (file, 0.0, 1.0, almostFlat).weights, neutral.weights);

    auto boosted = EQSettings::neutral();
    boosted.bands[3].frequency = 1318.51;
    boosted.bands[3].gain = 12.0;
    const auto lifted = PitchAnalyzer::analyze (file, 0.0, 1.0, boosted);
    // Comparing the ratio of the two notes cancels any common scaling of the map, leaving only the
    // effect of the boost on note 88.
    EXPECT_GT (
        weightOf (lifted, 88) / weightOf (lifted, 57), 2.0 * weightOf (neutral, 88) / weightOf (neutral, 57));
    // A weight above 1 is possible only if the boosted map is not rescaled to its own maximum, so
    // code reading weights cannot take 1 as a ceiling once an EQ is applied.
    EXPECT_GT (weightOf (lifted, 88), 1.0);
}

TEST (PitchHeatmap, HotCentreIsTheCubeWeightedMeanOfTheStrongNotes)
{
    struct Case
    {
        std::map<int, double> weights;
        std::optional<double> centre;
    };
    // Notes are weighted by the cube of their weight: 0.5 counts as 0.125, giving 68 / 1.125,
    // about 60.44. Beside a strongest note of 1.0, a weight of 0.4 still counts but 0.3 is left
    // out, while a lone 0.2 gives its own note. Empty and all-zero maps have no centre, as there
    // is nothing to divide by.
    const Case cases[] = {
        { { { 60, 1.0 }, { 64, 0.5 }, { 72, 0.3 } }, (60.0 + 0.125 * 64.0) / 1.125 },
        { { { 60, 1.0 }, { 64, 0.4 } }, (60.0 + 0.064 * 64.0) / 1.064 },
        { { { 50, 0.2 } }, 50.0 },
        { {}, std::nullopt },
        { { { 60, 0.0 } }, std::nullopt },
    };
    for (const auto& c : cases)
    {
        PitchHeatmap map;
        map.weights = c.weights;
        const auto centre = map.hotCentreMidi();
        // Must stop the test on a mismatch, because the expected centre is dereferenced below
        // whenever the actual one exists.
        ASSERT_EQ (centre.has_value(), c.centre.has_value());
        if (centre)
        {
            EXPECT_NEAR (*centre, *c.centre, 1e-12);
        }
    }
}

TEST (PitchHeatmap, TopNotesAreStrongestFirstWithTiesInNoteOrder)
{
    PitchHeatmap map;
    map.weights = { { 50, 0.5 }, { 55, 0.9 }, { 62, 0.5 }, { 70, 0.2 } };
    using Notes = std::vector<std::pair<int, double>>;
    // Notes 50 and 62 tie at 0.5 and come out lower note first. A count beyond the map's size
    // returns every note, and zero or a negative count returns none.
    const std::pair<int, Notes> cases[] = {
        { 3, { { 55, 0.9 }, { 50, 0.5 }, { 62, 0.5 } } },
        { 10, { { 55, 0.9 }, { 50, 0.5 }, { 62, 0.5 }, { 70, 0.2 } } },
        { 0, {} },
        { -1, {} },
    };
    for (const auto& [count, expected] : cases)
        EXPECT_EQ (map.topNotes (count), expected) << count;
    EXPECT_TRUE (PitchHeatmap {}.topNotes (3).empty());
}

} // namespace pitch_analyzer_test
} // namespace orvanthe
