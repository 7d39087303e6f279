#pragma once

#include "../support/EngineDriver.h"
#include "../support/TestFiles.h"
#include "player/PlayerModel.h"

#include <functional>
#include <memory>
#include <vector>

namespace orvanthe
{

/** What tests may do inside a player model: install synthetic peaks. */
struct PlayerModelProbe
{
    static void installPeaks (PlayerModel& model, const WaveformPeaks& peaks) { model.installPeaks (peaks); }
    static void clearPeaks (PlayerModel& model) { model.installPeaks (std::nullopt); }
    /** As if `ms` had passed for the status line's time. */
    static void passStatusTime (PlayerModel& model, double ms) { model.rejectedMessageExpiry -= ms; }
};

} // namespace orvanthe

namespace orvanthe::test
{

/** Writes down everything a player model tells its views: playhead calls, viewport calls and
    delivered change messages. Registers on construction and leaves on destruction. */
class RecordingListener : public PlayerModel::Listener, public juce::ChangeListener
{
public:
    explicit RecordingListener (PlayerModel& model);
    ~RecordingListener() override;

    void playheadMoved (double seconds) override { playheads.push_back (seconds); }
    void viewportChanged() override { ++viewportCalls; }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changeMessages; }

    /** Delivers the change message that may be pending, so counts start from a quiet model. */
    void settle();
    void clear();

    std::vector<double> playheads;
    int viewportCalls = 0;
    int changeMessages = 0;

private:
    PlayerModel& model;
};

/** A recorder source that opens and starts but hands in no sound: enough for a model that is
    recording. */
class SilentRecorderSource : public SystemAudioRecorder::Source
{
public:
    juce::String open (double& sampleRate, int& channels) override;
    juce::String start (BlockHandler) override { return {}; }
    void close() override { }
};

/** Mono sound handed to the recorder by the test, as the sound server's client thread would. */
class FakeSystemSound : public SystemAudioRecorder::Source
{
public:
    explicit FakeSystemSound (double rate) : sampleRate (rate) { }

    juce::String open (double& rate, int& channels) override;
    juce::String start (BlockHandler h) override;
    void close() override { handler = nullptr; }

    /** `frames` frames, `block` after `block` (the last one cut short), pausing after every
        `blocksPerPause` blocks so the disk writer keeps up. */
    void play (const std::vector<float>& block, juce::int64 frames, int blocksPerPause);

    const double sampleRate;
    BlockHandler handler;
};

/** A player model over a library in a temporary folder, headless: WAV fixtures are generated
    into the library's Media folder, the shared output runs on the fake device, and the engine
    is played by calling its device callback from the test thread. The model's timer fires only
    while the test runs the message loop; tests call tick() themselves. */
class PlayerHarness
{
public:
    using Generator = std::function<float (int channel, juce::int64 frame)>;

    static constexpr double sampleRate = 44100.0;
    /** How long a test waits for a worker's result: generous, for a loaded machine. */
    static constexpr int jobWaitMs = 30000;

    /** The library's store is made with `storeOptions`, in the temporary folder unless they
        name a root of their own. */
    explicit PlayerHarness (LibraryStore::Options storeOptions = {});
    ~PlayerHarness();
    PlayerHarness (const PlayerHarness&) = delete;
    PlayerHarness& operator= (const PlayerHarness&) = delete;

    /** The library: the store the model will own, or the model's store once it exists. */
    LibraryStore& library();

    /** Writes a stereo WAV of `seconds` into Media and appends a track for it to the library
        (duration filled in); returns its id. A quiet sine by default. */
    juce::Uuid addTrack (const juce::String& title, double seconds, const Generator& generator = {});
    /** Appends a track whose media file does not exist. */
    juce::Uuid addMissingTrack (const juce::String& title, double seconds);
    /** Edits a track of the library in place (before or after the model exists). */
    void editTrack (const juce::Uuid& id, const std::function<void (Track&)>& edit);
    juce::File mediaFile (const juce::Uuid& id);

    /** Makes the model over the library built so far; its recorder records the given source,
        or a SilentRecorderSource. */
    PlayerModel& makeModel (std::unique_ptr<SystemAudioRecorder::Source> recorderSource = {});
    PlayerModel& model() { return *player; }
    void destroyModel();

    /** Renders about `seconds` of output through the engine's device callback, ticking the
        model after every block, so the position advances as it would while playing. */
    void play (double seconds);
    /** Sets the loop to a..b through the playhead, as the keys do. */
    void setLoop (double a, double b);
    /** Runs the message loop for a while (async completions, change messages); the model's
        timer ticks meanwhile. support/EngineDriver.h's dispatchUntil waits for a condition. */
    static void dispatch (int milliseconds = 30);

    TempFolder temp;

private:
    std::unique_ptr<LibraryStore> pendingStore;
    std::unique_ptr<PlayerModel> player;
    std::unique_ptr<EngineDriver> driver;
};

} // namespace orvanthe::test
