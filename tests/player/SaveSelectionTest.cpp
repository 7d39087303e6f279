/*
 * Checks that a passage of a track can be cut out into a WAV file of its own and staged as an
 * import. The tests select a prepared three-second track, call saveRangeAsNewTrack and pump
 * messages until the model's importing flag drops. They then look at stagedImports and at the
 * excerpts folder, which the fixture empties before each test so that the expected file names are
 * predictable.
 */
#include "PlayerHarness.h"
#include "model/SharedFormatManager.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

/** A different value on every frame of every channel, on the 16-bit grid. */
float ramp (int channel, juce::int64 frame)
{
    // The remainder lies in 0 to 19999, so the numerator runs from -10000 to 9999 and the quotient
    // is exact in a float. Channel 1 at frame 44110 gives 308773 % 20000 - 10000 = -1227.
    return (float) ((frame * 7 + channel * 3) % 20000 - 10000) / 32768.0f;
}

class PlayerSaveSelection : public ::testing::Test
{
protected:
    // Members are built in declaration order, so this has to stay above harness: the folders must
    // be isolated and emptied before the harness exists.
    struct Isolation
    {
        Isolation()
        {
            isolateUserFolders();
            excerptsFolder().deleteRecursively();
        }
    } isolation;
    PlayerHarness harness;
    juce::Uuid etude = harness.addTrack ("Etude", 3.0, ramp);

    // Speed and pitch are moved off their defaults so that a save which applied them would be
    // noticed in the excerpt's length or samples.
    PlayerModel& modelWithEtude()
    {
        harness.editTrack (etude,
            [] (Track& t)
            {
                t.soloist = "Bird";
                t.instrument = "Alto";
                t.speed = 0.5;
                t.semitones = 3;
            });
        auto& model = harness.makeModel();
        model.select (etude, false);
        return model;
    }

    // ASSERT_TRUE returns from the enclosing function, which must therefore be void. A timeout
    // leaves only this helper; the calling test carries on.
    static void waitForSave (PlayerModel& model)
    {
        ASSERT_TRUE (dispatchUntil ([&] { return ! model.importing; }, 20000));
    }
};

TEST_F (PlayerSaveSelection, StagesTheExactPassageUnderTheTracksName)
{
    auto& model = modelWithEtude();
    model.saveRangeAsNewTrack (1.0, 2.5);
    EXPECT_TRUE (model.importing);
    waitForSave (model);

    ASSERT_TRUE (model.stagedImports.has_value());
    ASSERT_EQ (model.stagedImports->size(), 1u);
    const auto staged = model.stagedImports->front();
    // The end at 2.5 s is shown as 0:02, not 0:03. The literal is split because a hex escape takes
    // in every hex digit after it and would swallow the 0.
    EXPECT_EQ (staged.title,
        juce::String::fromUTF8 ("Etude (0:01\xe2\x80\x93"
                                "0:02)"));
    EXPECT_EQ (staged.soloist, "Bird");
    EXPECT_EQ (staged.instrument, "Alto");
    EXPECT_EQ (staged.source.getFileName(),
        juce::String::fromUTF8 ("Etude 0.01\xe2\x80\x93"
                                "0.02.wav"));
    EXPECT_EQ (staged.source.getParentDirectory(), excerptsFolder());

    // As decoded: the source's rate, channels and frames, untouched by speed and pitch.
    std::unique_ptr<juce::AudioFormatReader> reader (sharedFormatManager().createReaderFor (staged.source));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    // From 1.0 s to 2.5 s at 44100 Hz is 66150 frames, with no rounding at either end.
    ASSERT_EQ (reader->lengthInSamples, 110250 - 44100);
    juce::AudioBuffer<float> audio (2, 64);
    reader->read (&audio, 0, 64, 0, true, true);
    // Frame 10 of the excerpt is frame 44100 + 10 of the source, so a start that is off by one
    // frame fails here.
    EXPECT_EQ (audio.getSample (1, 10), ramp (1, 44110));
}

TEST_F (PlayerSaveSelection, TooShortDoesNothingOrSaysSo)
{
    auto& model = modelWithEtude();
    model.saveRangeAsNewTrack (1.0, 1.04);
    EXPECT_FALSE (model.importing);

    // Long enough as asked, but wholly past the track's end at 3 s, so no audio is left to save.
    model.saveRangeAsNewTrack (5.0, 6.0);
    waitForSave (model);
    EXPECT_EQ (model.rejectedMessage, std::optional<juce::String> ("The selection is too short to make a track from."));
    EXPECT_FALSE (model.stagedImports.has_value());
    EXPECT_EQ (excerptsFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (PlayerSaveSelection, ASecondSaveOfThePassageTakesTheNextName)
{
    auto& model = modelWithEtude();
    model.saveRangeAsNewTrack (1.0, 2.5);
    waitForSave (model);
    model.saveRangeAsNewTrack (1.0, 2.5);
    waitForSave (model);

    ASSERT_EQ (model.stagedImports->size(), 2u);
    EXPECT_EQ ((*model.stagedImports)[1].source.getFileName(),
        juce::String::fromUTF8 ("Etude 0.01\xe2\x80\x93"
                                "0.02_2.wav"));
    EXPECT_TRUE ((*model.stagedImports)[0].source.existsAsFile());
}

TEST_F (PlayerSaveSelection, AStaleSaveDeletesOnlyItsOwnFile)
{
    auto& model = modelWithEtude();
    excerptsFolder().createDirectory();
    const auto planted = excerptsFolder().getChildFile (juce::String::fromUTF8 ("Etude 0.01\xe2\x80\x93"
                                                                                "0.02.wav"));
    // Occupies the name the save would take first, which pushes it on to the _2 name.
    ASSERT_TRUE (planted.replaceWithText ("someone else's"));
    const auto mine = harness.temp.path().getChildFile ("mine.wav");
    ASSERT_TRUE (writeSineWav (mine, 44100.0, 1, 0.2, 440.0));

    model.saveRangeAsNewTrack (1.0, 2.5);
    const auto claimed = excerptsFolder().getChildFile (juce::String::fromUTF8 ("Etude 0.01\xe2\x80\x93"
                                                                                "0.02_2.wav"));
    // Nothing has been dispatched yet, so the file must already be claimed when
    // saveRangeAsNewTrack returns.
    EXPECT_TRUE (claimed.existsAsFile());
    // A newer import overtakes the running save and makes its result stale.
    model.importFiles ({ mine });
    waitForSave (model);
    // waitForSave shows only that importing has dropped, so the deletion gets a wait of its own.
    EXPECT_TRUE (dispatchUntil ([&] { return ! claimed.exists(); }, 20000));

    EXPECT_EQ (planted.loadFileAsString(), "someone else's");
    EXPECT_TRUE (mine.existsAsFile());
    ASSERT_TRUE (model.stagedImports.has_value());
    EXPECT_EQ (model.stagedImports->back().source, mine);
}

} // namespace
} // namespace orvanthe::test
