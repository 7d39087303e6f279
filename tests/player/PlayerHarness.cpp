/*
 * Builds a library in a temporary folder, hands its store to a PlayerModel and drives the engine
 * from the test thread. The store starts in pendingStore and moves into the model in makeModel, so
 * library() looks in whichever holds it; makeModel therefore works once per harness, and library()
 * must not be called after destroyModel. The fake sound sources here feed the recorder in place of
 * real capture.
 */
#include "PlayerHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvanthe::test
{

RecordingListener::RecordingListener (PlayerModel& m)
    : model (m)
{
    model.listeners.add (this);
    model.addChangeListener (this);
}

// Both removals reach into the model, so a listener has to go before it.
RecordingListener::~RecordingListener()
{
    model.removeChangeListener (this);
    model.listeners.remove (this);
}

void RecordingListener::settle()
{
    model.dispatchPendingMessages();
    clear();
}

void RecordingListener::clear()
{
    playheads.clear();
    viewportCalls = 0;
    changeMessages = 0;
}

juce::String SilentRecorderSource::open (double& sampleRate, int& channels)
{
    sampleRate = PlayerHarness::sampleRate;
    channels = 2;
    return {};
}

juce::String FakeSystemSound::open (double& rate, int& channels)
{
    rate = sampleRate;
    channels = 1;
    return {};
}

juce::String FakeSystemSound::start (BlockHandler h)
{
    handler = std::move (h);
    return {};
}

void FakeSystemSound::play (const std::vector<float>& block, juce::int64 frames, int blocksPerPause)
{
    ASSERT_TRUE (handler != nullptr);
    // An empty block would never bring frames down to zero and the loop would not end.
    ASSERT_FALSE (block.empty());
    const auto size = (juce::int64) block.size();
    for (int n = 0; frames > 0; frames -= size, ++n)
    {
        // The last call gets what is left: 1000 frames in blocks of 512 come as 512 and 488.
        handler (block.data(), (int) std::min (size, frames), 1);
        if (n % blocksPerPause == blocksPerPause - 1)
            juce::Thread::sleep (2);
    }
}

//==============================================================================
PlayerHarness::PlayerHarness (LibraryStore::Options storeOptions)
{
    // Static, so the switch to the fake device is made once per process and later harnesses share
    // its result.
    static const bool fakeOutput = useFakeSharedOutput (sampleRate);
    EXPECT_TRUE (fakeOutput) << "the shared output should run on the fake device";

    if (! storeOptions.root)
        storeOptions.root = temp / "Library";
    pendingStore = std::make_unique<LibraryStore> (std::move (storeOptions));
}

PlayerHarness::~PlayerHarness()
{
    destroyModel();
    // A turn of the message loop once the model is gone, while the temporary folder still exists.
    dispatch (0);
}

LibraryStore& PlayerHarness::library()
{
    return player != nullptr ? *player->store : *pendingStore;
}

juce::Uuid PlayerHarness::addTrack (const juce::String& title, double seconds, const Generator& generator)
{
    const auto fileName = juce::File::createLegalFileName (title) + ".wav";
    const auto file = library().root().getChildFile ("Media").getChildFile (fileName);
    file.getParentDirectory().createDirectory();
    const auto frames = (juce::int64) std::llround (seconds * sampleRate);
    const Generator quietSine = [] (int, juce::int64 frame)
    { return 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) frame / sampleRate); };

    EXPECT_TRUE (writeWav (file, sampleRate, 2, frames, generator ? generator : quietSine));

    // The length comes from the rounded frame count, not from seconds, so it agrees with the file
    // written.
    Track track (fileName, title, {}, {}, std::nullopt, (double) frames / sampleRate);
    library().document().tracks.push_back (track);
    return track.id;
}

juce::Uuid PlayerHarness::addMissingTrack (const juce::String& title, double seconds)
{
    Track track (title + ".wav", title, {}, {}, std::nullopt, seconds);
    library().document().tracks.push_back (track);
    return track.id;
}

void PlayerHarness::editTrack (const juce::Uuid& id, const std::function<void (Track&)>& edit)
{
    // An unknown id changes nothing and reports nothing.
    for (auto& track : library().document().tracks)
        if (track.id == id)
            edit (track);
}

juce::File PlayerHarness::mediaFile (const juce::Uuid& id)
{
    for (const auto& track : library().document().tracks)
        if (track.id == id)
            return library().mediaFile (track);

    return {};
}

PlayerModel& PlayerHarness::makeModel (std::unique_ptr<SystemAudioRecorder::Source> recorderSource)
{
    if (recorderSource == nullptr)
        recorderSource = std::make_unique<SilentRecorderSource>();
    player = std::make_unique<PlayerModel> (std::move (pendingStore), std::move (recorderSource));
    driver = std::make_unique<EngineDriver> (player->engine, sampleRate);
    return *player;
}

void PlayerHarness::destroyModel()
{
    // The driver was built on the player's engine, so it goes first.
    driver.reset();
    player.reset();
}

void PlayerHarness::setLoop (double a, double b)
{
    // End before start, so that the playhead is left at a.
    model().seekTo (b);
    model().setLoopEndAtPlayhead();
    model().seekTo (a);
    model().setLoopStartAtPlayhead();
}

void PlayerHarness::play (double seconds)
{
    // Rounded up to whole blocks: 1 s is 44100 / 512 = 86.1, so 87 blocks. Playback that stops by
    // itself ends the loop sooner.
    const auto blocks = (int) std::ceil (seconds * sampleRate / 512.0);
    player->engine.audioDeviceAboutToStart (&driver->device);

    for (int i = 0; i < blocks && player->engine.isPlaying(); ++i)
    {
        driver->render (512);
        player->tick();
    }
}

void PlayerHarness::dispatch (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

} // namespace orvanthe::test
