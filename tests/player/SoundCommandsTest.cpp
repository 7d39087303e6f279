/*
 * Checks the speed, pitch, blend and EQ commands from the call through to the stored track. The
 * fixture selects one four-second track, so a limited value should turn up both in the model and
 * in the library's entry for that track. One test runs without a selection, to show that the model
 * can still be changed while nothing is written.
 */
#include "PlayerHarness.h"
#include "StoreSpy.h"

#include <gtest/gtest.h>
#include <limits>

namespace orvanthe::test
{
namespace
{

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct SoundCommands : ::testing::Test
{
    SoundCommands()
    {
        id = harness.addTrack ("Take", 4.0);
        harness.makeModel().select (id, false);
    }

    // Returns a copy, so a test has to call this again after a command to see its effect. The
    // dereference needs a selection, which the constructor makes.
    Track track() { return *harness.model().selectedTrack(); }

    PlayerHarness harness;
    juce::Uuid id;
};

TEST_F (SoundCommands, SpeedIsLimitedSteppedAndStoredWithTheTrack)
{
    auto& model = harness.model();
    // The order of the rows matters, since bumpSpeed starts from the speed the row before it left.
    // From 1.98 it snaps to 2.0, and one more step would give 2.05, which is limited to 2.0.
    const struct
    {
        std::function<void()> command;
        double speed;
    } table[] = {
        { [&] { model.setSpeed (0.1); }, 0.25 },
        { [&] { model.setSpeed (3.0); }, 2.0 },
        { [&] { model.setSpeed (0.87); }, 0.87 },
        { [&] { model.bumpSpeed (1); }, 0.90 }, // 0.87 snaps to 0.85 first
        { [&] { model.setSpeed (1.98); }, 1.98 },
        { [&] { model.bumpSpeed (1); }, 2.0 },
        { [&] { model.resetSpeed(); }, 1.0 },
    };
    for (const auto& row : table)
    {
        row.command();
        // Speeds on the grid come from arithmetic and may differ in the last bits, so these
        // comparisons allow a few units of rounding.
        EXPECT_DOUBLE_EQ (model.speed, row.speed);
        EXPECT_DOUBLE_EQ (track().speed, row.speed);
    }
}

TEST_F (SoundCommands, NonFiniteValuesChangeNothing)
{
    auto& model = harness.model();
    // Away from the defaults, so that a value that was kept can be told from one that was reset.
    // Both are set before the spy and listener exist and are not counted.
    model.setSpeed (0.5);
    model.setChannelBlend (0.5);
    RecordingListener listener (model);
    listener.settle();
    StoreSpy spy (*model.store);

    model.setSpeed (nan);
    model.setChannelBlend (std::numeric_limits<double>::infinity());
    model.setVolume (nan);
    // Only the gain is made invalid. The rest of the band is valid, so the command still goes
    // through and writes.
    EQBand band = EQSettings::neutral().bands[1];
    band.gain = nan;
    model.updateEQBand (band);

    model.dispatchPendingMessages();
    EXPECT_EQ (model.speed, 0.5);
    EXPECT_EQ (model.channelBlend, 0.5);
    // NaN is unequal even to itself, so this would fail if both sides had taken it.
    EXPECT_EQ (model.volume, model.store->document().volume);
    EXPECT_EQ (track().eq.bands[1].gain, 0.0);
    EXPECT_EQ (spy.changes, 1); // the EQ write, with the old gain
    EXPECT_EQ (listener.changeMessages, 1);
}

TEST_F (SoundCommands, PitchAndBlendKeepTheirRanges)
{
    auto& model = harness.model();
    model.setCents (150);
    model.setSemitones (20);
    EXPECT_EQ (model.semitones, 12);
    EXPECT_EQ (model.cents, 100);
    EXPECT_EQ (track().semitones, 12);
    EXPECT_EQ (track().cents, 100);
    model.resetPitch();
    EXPECT_EQ (track().semitones, 0);
    EXPECT_EQ (track().cents, 0);

    const struct
    {
        // 0.05 is close enough to the centre to snap to it, while -0.08 sits on the edge and is
        // kept.
        double in, out;
    } blends[] = { { 0.05, 0.0 }, { -0.08, -0.08 }, { 1.7, 1.0 } };
    for (const auto& row : blends)
    {
        model.setChannelBlend (row.in);
        EXPECT_EQ (model.channelBlend, row.out);
        EXPECT_EQ (track().channelBlend, row.out);
    }

    model.setMonoSum (true);
    EXPECT_TRUE (track().monoSum);
}

TEST_F (SoundCommands, EQBandsAreLimitedAndResetToNeutral)
{
    auto& model = harness.model();
    // A band is given as its number, kind, frequency, gain and q. The rows go past the limits one
    // at a time: gain 30 becomes 18, q 0.1 becomes 0.3 and frequency 5 becomes 20.
    const struct
    {
        EQBand band;
        double frequency, gain, q;
    } table[] = {
        { { 2, EQBand::Peak, 250, 30, 1 }, 250, 18, 1 },
        { { 2, EQBand::Peak, 250, 0, 0.1 }, 250, 0, 0.3 },
        { { 2, EQBand::Peak, 5, 0, 1 }, 20, 0, 1 },
    };
    for (const auto& row : table)
    {
        model.updateEQBand (row.band);
        // Bands are numbered from 1, so band 2 is at index 1.
        const auto stored = track().eq.bands[1];
        EXPECT_EQ (stored.frequency, row.frequency);
        EXPECT_EQ (stored.gain, row.gain);
        EXPECT_EQ (stored.q, row.q);
        EXPECT_EQ (model.eq().bands[1].frequency, row.frequency);
    }

    model.resetEQ();
    // The last row left 20 here, so 250 can only come from the reset.
    EXPECT_EQ (track().eq.bands[1].frequency, 250.0);
    EXPECT_EQ (track().eq.bands[1].q, 1.0);
}

TEST_F (SoundCommands, ASpeedFromTheDocumentOrTheViewerKeepsTheRange)
{
    auto& model = harness.model();
    // Puts 3.0 into the document without going through setSpeed. The limit therefore has to be
    // applied again when select loads the track.
    harness.editTrack (id, [] (Track& t) { t.speed = 3.0; });
    model.select (id, false);
    EXPECT_EQ (model.speed, 2.0);

    // viewerSpeed is a plain field that takes any number; it is limited to 0.25 when opening the
    // viewer makes it the current speed.
    model.viewerSpeed = 0.1;
    model.setNotesViewerOpen (true);
    EXPECT_EQ (model.speed, 0.25);
}

TEST (SoundCommandsWithoutTrack, ChangeTheModelAndStoreNothing)
{
    PlayerHarness harness;
    // The track is in the library but not selected, so a stray write would have somewhere to land.
    harness.addTrack ("Take", 1.0);
    auto& model = harness.makeModel();
    StoreSpy spy (*model.store);

    model.setSpeed (0.5);
    model.setSemitones (-3);
    model.setChannelBlend (-0.5);
    model.updateEQBand ({ 1, EQBand::LowShelf, 100, 6, 1 });
    model.resetEQ();

    EXPECT_EQ (model.speed, 0.5);
    EXPECT_EQ (model.semitones, -3);
    EXPECT_EQ (model.channelBlend, -0.5);
    EXPECT_EQ (spy.changes, 0);
    EXPECT_EQ (harness.library().document().tracks[0].speed, 1.0);
    // Without a track, eq() still gives five neutral bands, so a caller can index them.
    EXPECT_EQ (model.eq().bands.size(), 5u);
    EXPECT_EQ (model.eq().bands[0].gain, 0.0);
}

} // namespace
} // namespace orvanthe::test
