#include "PlayerHarness.h"
#include "model/SharedFormatManager.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

class PlayerRecording : public ::testing::Test
{
protected:
    struct Isolation
    {
        Isolation() { isolateUserFolders(); }
    } isolation;
    PlayerHarness harness;
    juce::Uuid before = harness.addTrack ("Before", 2.0);
    FakeSystemSound* sound = nullptr; // owned by the model's recorder

    PlayerModel& makeModel (double rate = 48000.0)
    {
        auto source = std::make_unique<FakeSystemSound> (rate);
        sound = source.get();
        auto& model = harness.makeModel (std::move (source));
        model.select (before, true);
        return model;
    }

    /** `seconds` of a constant level, in blocks as a sound server hands them in. A pause after
        every block lets the recorder's disk thread keep its queue from filling even on a loaded
        machine: a full queue drops blocks, as it should for a real server's pace. */
    void play (double seconds, float level)
    {
        sound->play (std::vector<float> (4096, level), (juce::int64) (seconds * sound->sampleRate), 1);
    }

    static float filePeak (const juce::File& file)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (sharedFormatManager().createReaderFor (file));
        if (reader == nullptr)
            return -1.0f;
        juce::Range<float> range;
        reader->readMaxLevels (0, reader->lengthInSamples, &range, 1);
        return std::max (-range.getStart(), range.getEnd());
    }
};

TEST_F (PlayerRecording, StartingEmptiesThePlayerAndUnloadsTheEngine)
{
    auto& model = makeModel();
    harness.play (0.2);
    ASSERT_TRUE (model.playing);

    EXPECT_EQ (model.startSystemRecording(), "");

    EXPECT_FALSE (model.playing);
    EXPECT_FALSE (model.selectedTrackID.has_value());
    EXPECT_FALSE (model.engine.isLoaded());
    EXPECT_EQ (model.trackBeforeRecording, before);
    EXPECT_EQ (model.playhead, 0.0);
    EXPECT_EQ (model.startSystemRecording(), ""); // already running: nothing changes
    EXPECT_EQ (model.trackBeforeRecording, before);
}

TEST_F (PlayerRecording, ASilentRecordingBringsThePreviousTrackBack)
{
    auto& model = makeModel();
    ASSERT_EQ (model.startSystemRecording(), "");
    play (0.5, 0.0f);

    model.stopSystemRecordingAndImport();

    EXPECT_EQ (model.selectedTrackID, before);
    EXPECT_FALSE (model.playing);
    EXPECT_FALSE (model.importing);
    EXPECT_FALSE (model.recorder.isRecording());
}

TEST_F (PlayerRecording, ARecordingWithSoundIsNormalisedAndOffered)
{
    auto& model = makeModel();
    ASSERT_EQ (model.startSystemRecording(), "");
    play (1.0, 0.1f);

    model.stopSystemRecordingAndImport();
    EXPECT_TRUE (model.importing);
    ASSERT_TRUE (dispatchUntil ([&] { return model.stagedImports.has_value(); }, 20000));

    EXPECT_FALSE (model.selectedTrackID.has_value());
    EXPECT_EQ (model.importSheetTitle, "Name Recording");
    EXPECT_FALSE (model.rejectedMessage.has_value()) << "a whole recording comes without news";
    const auto file = model.stagedImports->front().source;
    EXPECT_TRUE (file.getFileName().startsWith ("Recording ")) << file.getFullPathName();
    EXPECT_NEAR (filePeak (file), 0.891f, 1.0e-3f);
}

TEST_F (PlayerRecording, ADamagedRecordingIsOfferedWithItsDamageTold)
{
    auto& model = makeModel();
    ASSERT_EQ (model.startSystemRecording(), "");

    // While the sound arrives, files of this process may not grow past 64 kB: the recording
    // (1 s of mono floats, 192 kB) loses its end.
    test::FileSizeLimit limit (64 * 1024);
    ASSERT_TRUE (limit.isHeld());
    play (1.0, 0.5f);
    const bool damaged = dispatchUntil ([&] { return model.recorder.damageMessage().isNotEmpty(); }, 20000);
    limit.lift();
    ASSERT_TRUE (damaged);
    EXPECT_FALSE (model.rejectedMessage.has_value());

    model.stopSystemRecordingAndImport();
    ASSERT_TRUE (dispatchUntil ([&] { return ! model.importing; }, 20000));
    EXPECT_TRUE (model.stagedImports.has_value());
    EXPECT_EQ (model.rejectedMessage.value_or ("(nothing shown)"),
        "Part of the recording was lost because it could not be written to disk.");
}

TEST_F (PlayerRecording, AnEarlierRecordingOfTheSameMinuteKeepsItsFile)
{
    auto& model = makeModel();
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_EQ (model.startSystemRecording(), "");
        play (0.3, 0.5f);
        model.stopSystemRecordingAndImport();
        ASSERT_TRUE (dispatchUntil ([&] { return ! model.importing; }, 20000));
    }
    ASSERT_TRUE (model.stagedImports.has_value());
    ASSERT_EQ (model.stagedImports->size(), 2u);
    EXPECT_NE ((*model.stagedImports)[0].source, (*model.stagedImports)[1].source);
    EXPECT_TRUE ((*model.stagedImports)[0].source.existsAsFile());
    EXPECT_TRUE ((*model.stagedImports)[1].source.existsAsFile());
}

TEST_F (PlayerRecording, StopsByItselfAtTwentyMinutes)
{
    auto& model = makeModel (1000.0);
    ASSERT_EQ (model.startSystemRecording(), "");
    play (1199.0, 0.3f);
    ASSERT_TRUE (dispatchUntil ([&] { return model.recorder.elapsedSeconds() >= 1198.9; }, 20000));
    model.tick();
    EXPECT_TRUE (model.recorder.isRecording());

    play (2.0, 0.3f);
    // The model's own timer may get there first while the loop runs; either way one tick stops it.
    ASSERT_TRUE (dispatchUntil (
        [&] { return ! model.recorder.isRecording() || model.recorder.elapsedSeconds() >= 1200.0; }, 20000));
    model.tick();

    EXPECT_FALSE (model.recorder.isRecording());
    ASSERT_TRUE (dispatchUntil ([&] { return model.stagedImports.has_value(); }, 20000));
    // The recorder stops taking blocks at 1200 s; the block that crosses the mark is kept whole.
    EXPECT_GE (model.stagedImports->front().duration, 1200.0);
    EXPECT_LE (model.stagedImports->front().duration, 1202.0);
}

} // namespace
} // namespace orvanthe::test
