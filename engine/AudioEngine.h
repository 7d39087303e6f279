#pragma once

#include "engine/AudioOutput.h"
#include "engine/Stretcher.h"
#include "model/EQSettings.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace orvanthe
{

/** Plays one track at a time: a producer thread reads the track, time-stretches and transposes it
    (or copies it unchanged at speed 1 and pitch 0) into a four-second ring at the track's rate;
    the device callback takes from the ring, applies the channel matrix, the five-stage EQ, the
    resampling to the device rate and the volume, and adds the result to the shared output.
    Every queued block carries a stamp that maps ring positions back to track positions, so the
    position follows what the device has really taken, less what its buffer holds unheard.

    Paused, the producer queues the first blocks from the play position (the pre-roll), priming
    the stretcher for them, as soon as the position, speed, pitch or loop is set; Play only lets
    the device take them. So neither Play nor any other operation of the message thread computes
    sound or waits for the producer: they publish what is to be played and wake the producer.

    No join is heard as a click or a hole. Play fades in and Pause fades out over `edgeSeconds`.
    Where one sound replaces another, the two are crossfaded over `joinSeconds`: at a loop's end
    the source before the end is blended into the source before the loop's start, ahead of the
    stretcher, so that the wrap continues the sound; a seek or a change of speed, pitch or loop
    while playing leaves the queued sound playing until the producer has the new sound's first
    block, which then replaces the queue from where the device stands and fades in over it.

    Threads:
    - message thread: every public operation, construction, destruction, the end-of-track call;
    - producer thread ("orvanthe.audio.producer"): production steps (`produceStep` and what it
      calls) and the end check; it sleeps once the queue is full enough (the pre-roll while paused)
      until the message thread wakes it;
    - device thread: the `juce::AudioIODeviceCallback` operations. It never waits beyond a
      moment: it tries `lock` for at most `lockPatienceSeconds` and plays silence for a block
      when the lock stays busy. The producer holds `lock` only to take the request and to publish
      a block, never while reading or stretching.

    Locks, in this order (the spin lock is never held while waiting for the mutex):
    - `producerMutex` serialises production steps: the stretcher, the reader and the producer's
      own state (`current`, `readCursor`, `inputCarry`, `primed`, `bypassing`, the flush state, the
      blocks). Only the producer takes it, and load and unload once they have stopped the
      producer (tests also take it to produce on their own thread or to hold the producer off);
    - `lock` guards everything shared: the ring, its positions, the stamps, `generation` and the
      `request` that goes with it, where the request's sound joins the queue, `devicePlaying`, the
      fade-out after a pause and the fades' envelope, the end and its report, `pausedPosition` and
      what the position is held at, the device's latency, the matrix, the EQ stages and `resetDsp`.
    A seek, a change of speed, pitch or loop bumps `generation` and publishes the new `request`,
    with where its sound joins the queue or the queue dropped, in one hold of `lock`: a block the
    producer made for an older generation never joins the queue as the new sound (at most it
    continues what the device plays until that sound joins), and its next step starts from the
    request. The block that joins the queue is written into the ring under `lock`, so that the
    device never hears the queue cut without the new sound. */
class AudioEngine : public juce::AudioIODeviceCallback, public juce::ChangeListener, public AudioOutput::User
{
public:
    AudioEngine();
    ~AudioEngine() override;

    /** Called on the message thread when playback reached the end of the track, unless a seek or
        a load came after it. Set once. */
    std::function<void()> onEnded;
    /** Called on the message thread after a device change was handled. Set once. */
    std::function<void()> onConfigurationChanged;

    /** Opens the file and prepares playback from `startSeconds`; false when it cannot be read,
        which leaves the engine empty. [[ message_thread ]] */
    bool load (const juce::File& file, double startSeconds);

    /** Stops production and drops the track, so nothing of it can play. [[ message_thread ]] */
    void unload();

    bool isLoaded() const; // [[ message_thread ]]
    double duration() const; // [[ message_thread ]]
    /** Channels of the loaded file, 0 when nothing is loaded. [[ message_thread ]] */
    int channelCount() const;

    /** Starts or resumes output from what the producer queued, opening the device when it
        rests; `isPlaying` tells whether it started. [[ message_thread ]] */
    void play();
    void pause(); // [[ message_thread ]]
    bool isPlaying() const; // [[ message_thread ]]
    /** While playing; paused, the shared output may rest. [[ message_thread ]] */
    bool needsDevice() const override { return playing; }

    /** Seconds of the track being heard now: the device's output latency behind what it has
        taken, never before where playback started or last stood. [[ message_thread ]] */
    double position() const;

    /** Moves the play position. Playing, what is queued plays on until the sound from the new
        position joins it; paused, it is dropped. The setters and seekTo ignore values that are
        not finite. [[ message_thread ]] */
    void seekTo (double seconds);

    /** Sets the loop ends and re-seeks to the current position; the same loop again changes
        nothing. [[ message_thread ]] */
    void setLoop (std::optional<double> a, std::optional<double> b, bool enabled);

    void setSpeed (double newSpeed); // [[ message_thread ]]
    void setPitchCents (double cents); // [[ message_thread ]]
    void setMonoSum (bool shouldSum); // [[ message_thread ]]
    void setChannelBlend (double blend); // [[ message_thread ]]
    void setVolume (double volume); // [[ message_thread ]]
    void setEQ (const EQSettings& settings); // [[ message_thread ]]

    /** Makes a new speed or pitch audible: paused, the pre-roll is made again; playing, the sound
        at the new setting joins the queue a short stretch ahead, from the source heard there.
        [[ message_thread ]] */
    void parametersChanged();

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputChannels, float* const* outputs,
        int numOutputChannels, int numSamples,
        const juce::AudioIODeviceCallbackContext&) override; // [[ audio_thread ]]
    /** Learns the device's rate and output latency; may wait for the lock, so never called from
        inside a callback. [[ any_thread ]] */
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override { } // [[ audio_thread ]]

    /** The shared device manager changed: unless the device open now is the one the engine was
        last set up for, as after a rest, the engine sets itself up again. [[ message_thread ]] */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Maps ring positions from `writePos` on back to source frames. */
    struct Stamp
    {
        juce::int64 writePos = 0; // ring position of the block's first frame
        double sourcePos = 0.0; // source frame at which the block's reading started
        double sourcePerOutput = 1.0; // source frames advanced per output frame
    };

    /** One EQ biquad, coefficients already divided by a0. */
    struct Stage
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        bool bypass = true;
    };

    /** Transposed direct form II state of one stage for one channel. */
    struct BiquadState
    {
        float z1 = 0.0f, z2 = 0.0f;
    };

    class ProducerThread;

private:
    /** What the producer is asked to play from a generation on. */
    struct Transport
    {
        juce::int64 readFrom = 0; // source frame where reading restarts
        double speed = 1.0;
        double pitchCents = 0.0;
        std::optional<double> loopA, loopB;
        bool loopEnabled = false;
        bool loopActive = false; // the reading started inside the loop, so the loop governs it
    };

    /** What of an open device the engine is set up for. */
    struct DeviceSetup
    {
        juce::String type, name;
        double sampleRate = 0.0;
        int outputChannels = 0;
        int bufferSize = 0;

        bool operator== (const DeviceSetup& other) const;
    };

    // Queued while paused: two blocks at the usual rates, so that a device opened by Play, which
    // takes several periods at once, still leaves the producer a block's time for the next one.
    static constexpr double prerollSeconds = 0.15;
    // Queued while playing.
    static constexpr double queueAheadSeconds = 0.5;
    static constexpr int maxBlockFrames = 4096;
    static constexpr int maxInputBlockFrames = 8256;
    static constexpr int deviceBufferFrames = 32832;
    // How long the device callback tries `lock` before it plays the block as silence.
    static constexpr double lockPatienceSeconds = 20.0e-6;
    static constexpr int maxStamps = 512;
    static constexpr int keptStamps = 384;

    /** A crossfade in progress: the first frames of a new generation's sound fade in over the
        queued sound they replace, whose frames wait in `joinBlock`. */
    struct Join
    {
        int oldFrames = 0; // frames of the replaced sound that fade out
        int done = 0; // frames of the new sound queued since the join
    };

    /** What a production step leaves to do. */
    enum class Step
    {
        more, // queued a block or primed: the next step may follow at once
        later, // playing and queued far enough ahead: wait a little, then check the end
        idle // paused with the pre-roll queued, or nothing to read: sleep until woken
    };

    // Producer side.
    Step produceStep(); // takes producerMutex
    // producerMutex held by the caller:
    /** Queues blocks until `queuedTarget` frames wait or the end is queued. */
    void produceUntil (juce::int64 queuedTarget);
    /** Restarts from the request when its generation is new; returns the generation. */
    juce::uint64 takeRequest();
    /** One device period in track frames, or maxBlockFrames before a device has started. */
    int firstBlockFrames() const;
    bool isBypass() const;
    bool needsPriming() const;
    void prime();
    bool produceBlock();
    /** Queues `frames` of `block` from `offset` on, joining the queue where a restart asked for it,
        and the end after them when `finished`. False when the generation moved on. */
    bool queueBlock (juce::AudioBuffer<float>& block, int offset, int frames, bool finished,
        juce::uint64 blockGeneration, juce::int64 readStart);
    bool readLinear (juce::int64 start, int count, juce::AudioBuffer<float>& buffer);
    /** readLinear, with the end of a governing loop blended into what precedes its start. */
    bool readSource (juce::int64 start, int count, juce::AudioBuffer<float>& buffer);
    /** Fades `frames` frames of `block` from `offset` on in over the sound the join replaces. */
    void fadeInOverJoin (juce::AudioBuffer<float>& block, int offset, int frames);
    /** Fades out, in `joinBlock`, what is left of the replaced sound after the new sound ended. */
    int fadeOutJoinRest();
    /** Copies `frames` frames of `block` from `offset` on into the ring at `at`, where the device
        does not read: beyond `writePos`, or anywhere under `lock`. */
    void copyToRing (juce::int64 at, const juce::AudioBuffer<float>& block, int offset, int frames);
    void checkEnded();

    // Message thread.
    /** Asks for reading from `seconds` on and withdraws an end not yet reported: playing, the new
        sound joins the queue from where the device stands; otherwise the queue is dropped. */
    void restartAt (double seconds);
    /** The transport asked for now, reading from `frame`. */
    Transport transportFrom (juce::int64 frame) const;
    void wakeProducer();
    void handleConfigurationChange();
    void updateMatrix();
    void reportEnded();
    void clearTrack();
    /** The transport of a freshly loaded track: not playing, no loop. */
    void resetTransport();

    /** Start and end frame of the loop while it governs reading. [[ producerMutex held ]] */
    std::optional<std::pair<juce::int64, juce::int64>> loopFrames() const;
    double positionLocked() const; // `lock` held
    void addStretchStamps (juce::int64 at, int frames); // both locks held
    void addStamp (const Stamp& stamp); // `lock` held
    // `lock` held:
    /** The ring position heard now: what the device took, less what its buffer still holds. */
    double heardRingPos() const;
    /** Keeps the position heard now as the floor of the position while playing. */
    void holdPosition();
    /** The device stops taking the queue; what it was playing fades out. */
    void stopConsuming();
    /** Forgets what is queued: new sound is queued after it, so a fade-out still reading it
        keeps its frames. */
    void dropQueue();
    /** Cuts the queue where the request's sound joins it and keeps the frames after the cut
        that fade out. producerMutex held too. */
    void beginJoin();
    /** Moves the envelope towards `target` over `fadeFrames`, shaping the device's `n` frames.
        Device thread. */
    void applyEnvelope (float* const* outputs, int numOutputs, int n, float target, double ratio);
    /** The gain of a fade at `phase`, from 0 (silent) to 1 (full). */
    static float fadeGain (float phase);

    // Lengths of the crossfades and of the fades at Play and Pause. Tests that follow the frames
    // one by one set both to 0 before load.
    double joinSeconds = 0.01;
    double edgeSeconds = 0.005;

    // Set by load only; read by the other threads after load has published them.
    std::unique_ptr<juce::AudioFormatReader> reader; // producerMutex
    int joinFrames = 0; // producerMutex
    std::vector<float> joinWeights; // producerMutex: the fade-in's gain by frame
    double sourceRate = 44100.0;
    juce::int64 totalFrames = 0;
    double durationSeconds = 0.0;
    int numChannels = 0;
    sstretch_handle stretcher = nullptr; // producerMutex

    // Message thread: what is asked for, published to the producer through `request`.
    double speed = 1.0;
    double pitchCents = 0.0;
    std::optional<double> loopA, loopB;
    bool loopEnabled = false;
    bool loopActive = false;
    bool monoSum = false;
    double channelBlend = 0.0;
    bool playing = false;
    std::atomic<float> gain { 1.0f };

    mutable std::recursive_mutex producerMutex;
    std::unique_ptr<ProducerThread> producer; // message thread

    // producerMutex
    Transport current; // the request of the generation being produced
    juce::uint64 currentGeneration = 0;
    double appliedPitchCents = 0.0; // the stretcher's transposition
    juce::int64 readCursor = 0;
    double inputCarry = 0.0;
    // Output frames of the next block. After a restart the device waits for the first block: it
    // is one device period, made in a fraction of one, and each block after it is twice as long,
    // up to maxBlockFrames, so that every block is ready before the device has played the last.
    int blockFrames = maxBlockFrames;
    bool bypassing = true;
    bool primed = false;
    bool flushing = false;
    int flushRemaining = 0;
    juce::AudioBuffer<float> inBlock;
    int maxInputFrames = maxInputBlockFrames;
    juce::AudioBuffer<float> outBlock;
    juce::AudioBuffer<float> primeBlock;
    juce::AudioBuffer<float> loopFadeBlock; // the source before a loop's start, blended into its end
    juce::AudioBuffer<float> joinBlock; // the replaced sound's frames that fade out at a join
    std::optional<Join> join;
    // The stretcher's output trails its input by a lead: priming feeds it input up to a lead
    // beyond the read position, so that its output starts there. Output that carries history
    // before it (where the reading ended within the lead) is dropped, and stretched blocks are
    // stamped with what they carry rather than where their reading started.
    double stretchOut = 0.0; // source frame that the stretcher's next output frame carries
    int discardFrames = 0; // output frames still to drop since the last priming

    // lock
    mutable juce::SpinLock lock;
    std::vector<std::vector<float>> ring;
    int ringSize = 0;
    juce::int64 writePos = 0, readPos = 0;
    std::vector<Stamp> stamps;
    juce::uint64 generation = 0;
    juce::uint64 queuedGeneration = 0; // the generation whose sound the queue ends with
    Transport request;
    // The ring position from which the request's first block replaces the queue, fading in over
    // it; the device plays the queue on meanwhile. Set by a restart while playing.
    std::optional<juce::int64> joinAt;
    bool devicePlaying = false;
    // Paused, the device plays what it was playing on from `tailPos` (never beyond `tailEnd`,
    // where new sound may follow) while the envelope falls; `readPos` stays where Play resumes.
    bool fadingOut = false;
    juce::int64 tailPos = 0, tailEnd = 0;
    // The fades' phase, 0 (silent) to 1 (full); written by the device thread as it plays.
    float envelope = 0.0f;
    int fadeFrames = 0; // the fades' length in track frames
    bool ended = false;
    juce::int64 endWritePos = 0;
    // The producer found the end and its report has not run yet; a seek or a load withdraws it.
    bool endPending = false;
    double pausedPosition = 0.0;
    // The ring position heard at `pausedPosition`: while playing, the position maps no ring
    // position before it, so it never goes back but round a loop. Infinite while a seek's sound
    // has not joined the queue.
    double heardFloor = 0.0;
    // What the device's buffer holds ahead of what is heard, as reported by the device.
    double outputLatencySeconds = 0.0;
    std::array<double, 2> matrixLeft { 1.0, 0.0 }, matrixRight { 0.0, 1.0 };
    std::array<Stage, 5> stages;
    bool eqFlat = true;
    bool resetDsp = true;

    // Device thread only (made by load under `lock`).
    std::vector<std::array<BiquadState, 5>> biquadStates;
    std::vector<std::unique_ptr<juce::LagrangeInterpolator>> interpolators;
    juce::AudioBuffer<float> readBuffer, mixBuffer;
    // The resampler leaves the last few frames of a call unused; the next call reads them again.
    // They are already through the matrix and the EQ and wait at the head of mixBuffer, so that
    // every frame is filtered exactly once.
    int filteredAhead = 0;

    // Tests: runs where a production step has written a block into the ring but not yet
    // published it, as a producer preempted there would. producerMutex
    std::function<void()> afterRingWrite;
    // Tests: runs on the producer thread each time it is about to sleep until woken. Set before
    // load, which starts the thread.
    std::function<void()> beforeProducerSleeps;
    // Tests: runs on the device thread when its first try of `lock` fails.
    std::function<void()> whileLockBusy;

    std::atomic<double> deviceRate { 0.0 };
    std::atomic<int> devicePeriod { 0 }; // the running device's frames per callback, 0 until known
    bool callbackRegistered = false; // message thread
    // The device the last change message found open, kept while none is (a rest): the same
    // device opened again needs nothing set up. Message thread.
    std::optional<DeviceSetup> setUpFor;

    // Lets the end-of-track call find out on the message thread whether the engine still exists.
    std::shared_ptr<AudioEngine*> self;

    // Tests hold the lock and read the ring positions through it, and produce on their own thread.
    friend struct AudioEngineProbe;

    JUCE_DECLARE_NON_COPYABLE (AudioEngine)
};

} // namespace orvanthe
