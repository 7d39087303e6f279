#include "engine/AudioEngine.h"

#include "engine/SpeedRange.h"
#include "model/SharedFormatManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace orvanthe
{

namespace
{
// Kept of the queue when the speed or pitch changes while playing: enough for the producer to
// prime the stretcher and queue the first block at the new setting.
constexpr double keptOnChangeSeconds = 0.1;
constexpr double minLoopSeconds = 0.05;
constexpr float tonalityLimitHz = 8000.0f;
constexpr int producerWakeMs = 25;

/** Copies `count` frames of the ring `ring` from ring position `from` into `dest`. */
void copyFromRing (const std::vector<float>& ring, juce::int64 from, float* dest, int count)
{
    const auto size = (juce::int64) ring.size();
    const int first = (int) std::min<juce::int64> (count, size - from % size);
    std::copy_n (ring.data() + from % size, first, dest);
    std::copy_n (ring.data(), count - first, dest + first);
}
} // namespace

/** Keeps the ring filled while the device consumes it, one step at a time. Paused, it queues the
    pre-roll and sleeps until the message thread wakes it: a paused program should not wake forty
    times a second for nothing. */
class AudioEngine::ProducerThread : public juce::Thread
{
    using Step = AudioEngine::Step;

public:
    explicit ProducerThread (AudioEngine& owner)
        : juce::Thread ("orvanthe.audio.producer")
        , engine (owner)
    {
    }

    // Waits however long a production step takes (a stalled disk): a thread killed there would
    // be deleted while it still runs.
    ~ProducerThread() override
    {
        signalThreadShouldExit();
        notify();
        waitForThreadToExit (-1);
    }

    void run() override
    {
        auto step = Step::more;

        while (! threadShouldExit())
        {
            if (step == Step::idle && engine.beforeProducerSleeps)
                engine.beforeProducerSleeps();

            if (step != Step::more)
                wait (step == Step::idle ? -1 : producerWakeMs);

            if (threadShouldExit())
                return;

            step = engine.produceStep();
        }
    }

private:
    AudioEngine& engine;
};

float AudioEngine::fadeGain (float phase)
{
    // A raised cosine: it leaves and reaches its ends without a bend.
    return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * phase);
}

AudioEngine::AudioEngine()
    : self (std::make_shared<AudioEngine*> (this))
{
    stamps.reserve (maxStamps + 1);
    AudioOutput::shared().deviceManager.addChangeListener (this);
    AudioOutput::shared().addUser (*this);
}

AudioEngine::~AudioEngine()
{
    JUCE_ASSERT_MESSAGE_THREAD
    AudioOutput::shared().removeUser (*this);
    AudioOutput::shared().deviceManager.removeChangeListener (this);
    producer.reset();

    if (callbackRegistered)
        AudioOutput::shared().deviceManager.removeAudioCallback (this);

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        devicePlaying = false;
    }

    sstretch_destroy (stretcher);
}

//==============================================================================
bool AudioEngine::load (const juce::File& file, double startSeconds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    producer.reset();

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        devicePlaying = false;
    }

    auto newReader = openMediaReader (file);

    if (newReader == nullptr)
    {
        clearTrack();
        return false;
    }

    const std::lock_guard<std::recursive_mutex> guard (producerMutex);
    reader = std::move (newReader);
    sourceRate = reader->sampleRate;
    totalFrames = reader->lengthInSamples;
    durationSeconds = (double) totalFrames / sourceRate;
    numChannels = (int) reader->numChannels;

    sstretch_destroy (stretcher);
    stretcher = sstretch_create (numChannels, sourceRate);
    appliedPitchCents = 0.0;

    // Four seconds, and at low rates still room for the queue target plus a whole block.
    ringSize = std::max ((int) (sourceRate * 4.0), 4 * maxBlockFrames);
    maxInputFrames = maxInputBlockFrames;
    outBlock.setSize (numChannels, maxBlockFrames);
    inBlock.setSize (numChannels, maxInputBlockFrames);
    joinFrames = std::max (0, (int) std::lround (joinSeconds * sourceRate));
    joinWeights.resize ((size_t) joinFrames);
    // The new sound's gain by frame; the old one's is 1 minus it, so that equal sounds keep their level.
    for (int k = 0; k < joinFrames; ++k)
        joinWeights[(size_t) k] = fadeGain (((float) k + 0.5f) / (float) joinFrames);
    loopFadeBlock.setSize (numChannels, std::max (1, joinFrames));
    joinBlock.setSize (numChannels, std::max (1, joinFrames));
    join.reset();
    const int newFadeFrames = std::max (0, (int) std::lround (edgeSeconds * sourceRate));

    // Everything the device thread uses is built here and swapped in under the lock, so the
    // callback never allocates and the lock is held only for the exchange.
    std::vector<std::vector<float>> newRing ((size_t) numChannels, std::vector<float> ((size_t) ringSize, 0.0f));
    std::vector<std::array<BiquadState, 5>> newStates ((size_t) numChannels);
    std::vector<std::unique_ptr<juce::LagrangeInterpolator>> newInterpolators;

    for (int i = 0; i < std::max (2, numChannels); ++i)
        newInterpolators.push_back (std::make_unique<juce::LagrangeInterpolator>());

    juce::AudioBuffer<float> newRead (std::max (1, numChannels), deviceBufferFrames);
    juce::AudioBuffer<float> newMix (std::max (1, numChannels), deviceBufferFrames);
    const double start = std::isfinite (startSeconds) ? juce::jlimit (0.0, durationSeconds, startSeconds) : 0.0;
    resetTransport();
    const auto fresh = transportFrom ((juce::int64) (start * sourceRate));

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        ring.swap (newRing);
        writePos = readPos = 0;
        stamps.clear();
        ++generation;
        request = fresh;
        joinAt.reset();
        devicePlaying = false;
        fadingOut = false;
        fadeFrames = newFadeFrames;
        ended = false;
        endPending = false;
        pausedPosition = start;
        heardFloor = 0.0;
        biquadStates.swap (newStates);
        interpolators.swap (newInterpolators);
        std::swap (readBuffer, newRead);
        std::swap (mixBuffer, newMix);
        resetDsp = true;
    }

    updateMatrix();

    // It queues the pre-roll at once.
    producer = std::make_unique<ProducerThread> (*this);
    producer->startThread (juce::Thread::Priority::high);
    return true;
}

void AudioEngine::resetTransport()
{
    loopActive = false;
    loopA.reset();
    loopB.reset();
    loopEnabled = false;
    playing = false;
}

void AudioEngine::unload()
{
    JUCE_ASSERT_MESSAGE_THREAD
    producer.reset();
    clearTrack();
}

void AudioEngine::clearTrack()
{
    const std::lock_guard<std::recursive_mutex> guard (producerMutex);
    reader.reset();
    sstretch_destroy (stretcher);
    stretcher = nullptr;
    totalFrames = 0;
    durationSeconds = 0.0;
    resetTransport();

    std::vector<std::vector<float>> oldRing;

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        ring.swap (oldRing);
        writePos = readPos = 0;
        stamps.clear();
        ++generation;
        request = {};
        joinAt.reset();
        devicePlaying = false;
        fadingOut = false;
        ended = false;
        endPending = false;
        pausedPosition = 0.0;
        heardFloor = 0.0;
    }
}

bool AudioEngine::isLoaded() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return reader != nullptr;
}

double AudioEngine::duration() const
{
    return durationSeconds;
}

int AudioEngine::channelCount() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return reader != nullptr ? numChannels : 0;
}

//==============================================================================
void AudioEngine::play()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (reader == nullptr)
        return;

    // Set before a resting device opens again, so that its first callbacks take the pre-roll.
    {
        const juce::SpinLock::ScopedLockType sl (lock);

        // From silence, the sound fades in through filters that start afresh. During a fade-out
        // the device first ends it, then does the same.
        if (! devicePlaying && ! fadingOut)
        {
            envelope = 0.0f;
            resetDsp = true;
        }

        devicePlaying = true;
    }

    if (! AudioOutput::ensureStarted())
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        stopConsuming();
        return;
    }

    if (! callbackRegistered)
    {
        AudioOutput::shared().deviceManager.addAudioCallback (this);
        callbackRegistered = true;
    }

    updateMatrix();
    wakeProducer();
    playing = true;
}

void AudioEngine::pause()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! playing)
        return;

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        holdPosition();
        stopConsuming();
    }

    playing = false;
}

void AudioEngine::stopConsuming()
{
    if (! devicePlaying)
        return;

    devicePlaying = false;

    // Nothing sounds yet (the device has just started): nothing to fade out.
    if (! fadingOut && envelope > 0.0f)
    {
        fadingOut = true;
        tailPos = readPos;
        tailEnd = writePos;
    }

    // A restart's sound that has not joined the queue yet is queued afresh as the pre-roll, from
    // where the position stands.
    if (joinAt)
    {
        request.readFrom = (juce::int64) (pausedPosition * sourceRate);
        ++generation;
        dropQueue();
    }
}

void AudioEngine::dropQueue()
{
    readPos = writePos;
    heardFloor = (double) writePos;
    stamps.clear();
    joinAt.reset();
    ended = false;
}

bool AudioEngine::isPlaying() const
{
    return playing;
}

double AudioEngine::position() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return positionLocked();
}

double AudioEngine::positionLocked() const
{
    const double heard = heardRingPos();

    // Until the sound reaches what was heard where the position last stood (a load, a seek, a
    // pause), it stands there: a seek shows its target at once, and Play goes on from the pause.
    if (! devicePlaying || heard <= heardFloor)
        return pausedPosition;

    const auto after = std::upper_bound (
        stamps.begin(), stamps.end(), heard, [] (double pos, const Stamp& s) { return pos < (double) s.writePos; });

    if (after == stamps.begin())
        return pausedPosition;

    const auto& stamp = *std::prev (after);
    const double frame = (heard - (double) stamp.writePos) * stamp.sourcePerOutput + stamp.sourcePos;
    return std::min (durationSeconds, frame / sourceRate);
}

double AudioEngine::heardRingPos() const
{
    return (double) readPos - outputLatencySeconds * sourceRate;
}

void AudioEngine::holdPosition()
{
    if (! devicePlaying)
        return;

    pausedPosition = positionLocked();
    heardFloor = std::max (heardFloor, heardRingPos());
}

void AudioEngine::seekTo (double seconds)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (reader == nullptr || ! std::isfinite (seconds))
        return;

    const bool wasPlaying = playing;
    restartAt (seconds);

    // The producer makes the new sound, also when Play cannot start the device.
    wakeProducer();

    if (wasPlaying)
        play();
}

void AudioEngine::restartAt (double seconds)
{
    const double t = juce::jlimit (0.0, durationSeconds, seconds);
    loopActive = loopEnabled && loopA && loopB && *loopB - *loopA >= minLoopSeconds && *loopA <= t && t < *loopB;
    const auto fresh = transportFrom ((juce::int64) (t * sourceRate));

    const juce::SpinLock::ScopedLockType sl (lock);
    ++generation;
    request = fresh;
    ended = false;
    // The end found before the seek belongs to the playback the seek replaced.
    endPending = false;
    pausedPosition = t;

    if (devicePlaying)
    {
        // Until the new sound joins the queue, the old one plays on and the position shows where
        // the seek goes.
        joinAt = readPos;
        heardFloor = std::numeric_limits<double>::infinity();
    }
    else
    {
        dropQueue();
    }
}

AudioEngine::Transport AudioEngine::transportFrom (juce::int64 frame) const
{
    return { frame, speed, pitchCents, loopA, loopB, loopEnabled, loopActive };
}

void AudioEngine::wakeProducer()
{
    // Asleep, it wakes now; in the middle of a step, it finds the event set and its next wait
    // returns at once.
    if (producer != nullptr)
        producer->notify();
}

void AudioEngine::setLoop (std::optional<double> a, std::optional<double> b, bool enabled)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if ((a && ! std::isfinite (*a)) || (b && ! std::isfinite (*b)))
        return;

    const bool governs = enabled && a && b && *b - *a >= minLoopSeconds;

    // The same loop again (none, for a track just loaded): the queue and its pre-roll stay.
    if (a == loopA && b == loopB && governs == loopEnabled)
        return;

    const double p = position();
    loopA = a;
    loopB = b;
    loopEnabled = governs;
    seekTo (p);
}

//==============================================================================
void AudioEngine::setSpeed (double newSpeed)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! std::isfinite (newSpeed))
        return;

    const double clamped = juce::jlimit (SpeedRange::slowest, SpeedRange::fastest, newSpeed);

    if (clamped == speed)
        return;

    speed = clamped;
    parametersChanged();
}

void AudioEngine::setPitchCents (double cents)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! std::isfinite (cents))
        return;

    const double clamped = juce::jlimit (-2400.0, 2400.0, cents);

    if (clamped == pitchCents)
        return;

    pitchCents = clamped;
    parametersChanged();
}

void AudioEngine::parametersChanged()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (reader == nullptr)
        return;

    if (! playing)
    {
        seekTo (position());
        return;
    }

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        // A seek's sound not yet joined: it starts where the seek asked, at the new setting.
        auto from = (double) request.readFrom;

        if (! joinAt)
        {
            const auto cut = std::min (writePos, readPos + (juce::int64) (sourceRate * keptOnChangeSeconds));
            const auto after = std::upper_bound (
                stamps.begin(), stamps.end(), cut, [] (juce::int64 pos, const Stamp& s) { return pos < s.writePos; });
            // Nothing queued yet: the producer starts afresh where the device stands.
            from = pausedPosition * sourceRate;

            if (after != stamps.begin())
            {
                const auto stamp = *std::prev (after);
                from = (double) (cut - stamp.writePos) * stamp.sourcePerOutput + stamp.sourcePos;
            }

            joinAt = cut;
        }

        // The stretcher has already taken source from beyond the cut: the producer restarts it
        // there, so that audio never plays out of order, and primes it; the queue plays on until
        // the new sound joins it at the cut.
        ended = false;
        ++generation;
        request = transportFrom ((juce::int64) std::round (from));
    }

    wakeProducer();
}

void AudioEngine::setMonoSum (bool shouldSum)
{
    JUCE_ASSERT_MESSAGE_THREAD
    monoSum = shouldSum;
    updateMatrix();
}

void AudioEngine::setChannelBlend (double blend)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! std::isfinite (blend))
        return;

    channelBlend = juce::jlimit (-1.0, 1.0, blend);
    updateMatrix();
}

void AudioEngine::updateMatrix()
{
    const double x = channelBlend;
    std::array<double, 2> left { 1.0, 0.0 }, right { 0.0, 1.0 };

    if (x <= 0.0)
        right = { -x, 1.0 + x };
    else
        left = { 1.0 - x, x };

    if (monoSum)
        left = right = { (left[0] + right[0]) * 0.5, (left[1] + right[1]) * 0.5 };

    const juce::SpinLock::ScopedLockType sl (lock);
    matrixLeft = left;
    matrixRight = right;
}

void AudioEngine::setVolume (double volume)
{
    if (! std::isfinite (volume))
        return;

    gain.store ((float) juce::jlimit (0.0, 1.0, volume));
}

void AudioEngine::setEQ (const EQSettings& settings)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto count = std::min<size_t> (settings.bands.size(), 5);
    std::array<Stage, 5> newStages;

    for (size_t i = 0; i < count; ++i)
    {
        auto band = settings.bands[i];
        band.frequency = juce::jlimit (20.0, 20000.0, band.frequency);
        band.gain = juce::jlimit (-18.0, 18.0, band.gain);
        band.q = juce::jlimit (0.3, 8.0, band.q);
        const auto c = EQSettings::coefficients (band, sourceRate);
        newStages[i] = { c.b0 / c.a0, c.b1 / c.a0, c.b2 / c.a0, c.a1 / c.a0, c.a2 / c.a0, std::abs (band.gain) < 0.01 };
    }

    const bool flat = std::all_of (
        settings.bands.begin(), settings.bands.end(), [] (const EQBand& b) { return std::abs (b.gain) < 0.01; });

    const juce::SpinLock::ScopedLockType sl (lock);
    eqFlat = flat;
    std::copy_n (newStages.begin(), count, stages.begin());
}

//==============================================================================
AudioEngine::Step AudioEngine::produceStep()
{
    const std::lock_guard<std::recursive_mutex> guard (producerMutex);
    bool playingNow = false, endQueued = false, joining = false;
    juce::int64 queued = 0;

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        playingNow = devicePlaying;
        endQueued = ended;
        queued = writePos - readPos;
        joining = joinAt.has_value();
    }

    if (playingNow)
        checkEnded();

    const auto target = (juce::int64) (sourceRate * (playingNow ? queueAheadSeconds : prerollSeconds));

    // A restart's sound is made at once, however much of the sound it replaces is queued.
    if (reader == nullptr || stretcher == nullptr || (! joining && (endQueued || queued >= target)))
        return playingNow ? Step::later : Step::idle;

    // Priming is a step of its own, so that a new request waits for one priming or one block at most.
    takeRequest();

    if (needsPriming())
    {
        prime();
        return Step::more;
    }

    return produceBlock() ? Step::more : playingNow ? Step::later : Step::idle;
}

void AudioEngine::produceUntil (juce::int64 queuedTarget)
{
    for (;;)
    {
        {
            const juce::SpinLock::ScopedLockType sl (lock);

            if (! joinAt && (writePos - readPos >= queuedTarget || ended))
                return;
        }

        if (! produceBlock())
            return;
    }
}

juce::uint64 AudioEngine::takeRequest()
{
    std::optional<Transport> fresh;
    juce::uint64 taken = 0;

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        taken = generation;

        if (generation != currentGeneration)
            fresh = request;
    }

    if (fresh)
    {
        current = *fresh;
        currentGeneration = taken;
        readCursor = current.readFrom;
        inputCarry = 0.0;
        blockFrames = firstBlockFrames();
        primed = false;
        flushing = false;
        join.reset();
    }

    return taken;
}

int AudioEngine::firstBlockFrames() const
{
    const int period = devicePeriod.load();
    const double rate = deviceRate.load();

    if (period <= 0 || rate <= 0.0)
        return maxBlockFrames;

    return juce::jlimit (1, maxBlockFrames, (int) std::ceil (period * sourceRate / rate));
}

void AudioEngine::checkEnded()
{
    {
        const juce::SpinLock::ScopedLockType sl (lock);

        if (! (devicePlaying && ended && readPos >= endWritePos))
            return;

        devicePlaying = false;
        // The end is what is heard from now on, also when Play runs the device again.
        pausedPosition = durationSeconds;
        heardFloor = (double) readPos;
        endPending = true;
    }

    juce::MessageManager::callAsync (
        [weak = std::weak_ptr<AudioEngine*> (self)]
        {
            if (auto engine = weak.lock())
                (*engine)->reportEnded();
        });
}

void AudioEngine::reportEnded()
{
    {
        const juce::SpinLock::ScopedLockType sl (lock);

        // A seek or a load since withdrew the end; a Play since runs the device again until the
        // producer finds the end once more, and reports it then.
        if (! endPending || devicePlaying)
            return;

        endPending = false;
    }

    playing = false;

    if (onEnded)
        onEnded();
}

bool AudioEngine::isBypass() const
{
    return current.speed == 1.0 && current.pitchCents == 0.0;
}

bool AudioEngine::needsPriming() const
{
    return stretcher != nullptr && ! isBypass() && (bypassing || ! primed);
}

void AudioEngine::prime()
{
    primed = true;
    bypassing = false;

    if (appliedPitchCents != current.pitchCents)
    {
        sstretch_set_transpose_semitones (stretcher, (float) (current.pitchCents / 100.0), tonalityLimitHz);
        appliedPitchCents = current.pitchCents;
    }

    const double rate = current.speed;

    // The stretcher's output trails its input by a lead. Primed with input that reaches a lead
    // beyond the read position, its first output frame is the read position's own, so the first
    // block sounds whole and none of it is computed only to be dropped. Where the reading ends
    // sooner (the track's or the loop's end), the rest of the lead is history, dropped below.
    const auto readEnd = loopFrames() ? loopFrames()->second : totalFrames;
    auto primeEnd
        = juce::jlimit (readCursor, std::max (readCursor, readEnd), readCursor + sstretch_seek_lead (stretcher, rate));
    auto count = (int) std::min<juce::int64> (sstretch_input_latency (stretcher), primeEnd);

    // Without input (a failed read, or nothing left to read) the seek still sets up the lead,
    // as silence.
    if (count < 1 || ! readSource (primeEnd - count, count, primeBlock))
    {
        primeEnd = readCursor;
        count = 0;
    }

    sstretch_seek (stretcher, count > 0 ? primeBlock.getArrayOfReadPointers() : nullptr, count, rate);
    stretchOut = (double) primeEnd - sstretch_output_latency (stretcher) * rate;
    discardFrames = std::max (0, (int) std::round (((double) readCursor - stretchOut) / rate));
    readCursor = primeEnd;
}

bool AudioEngine::readLinear (juce::int64 start, int count, juce::AudioBuffer<float>& buffer)
{
    if (count < 1 || reader == nullptr)
        return false;

    if (buffer.getNumChannels() < numChannels || buffer.getNumSamples() < count)
        buffer.setSize (numChannels, count, false, false, true);

    return reader->read (buffer.getArrayOfWritePointers(), numChannels, start, count);
}

bool AudioEngine::readSource (juce::int64 start, int count, juce::AudioBuffer<float>& buffer)
{
    if (! readLinear (start, count, buffer))
        return false;

    // Inside a governing loop, the last frames before its end fade into the frames just before
    // its start, so that the wrap continues the sound at every speed and pitch, and the loop keeps
    // its length. Before the track's first frame there is silence to fade into.
    const auto loop = loopFrames();

    if (! loop)
        return true;

    const auto [a, b] = *loop;
    const int length = (int) std::min<juce::int64> (joinFrames, (b - a) / 2);
    const auto from = std::max (start, b - length), to = std::min (start + count, b);

    if (length < 1 || from >= to)
        return true;

    const int n = (int) (to - from);

    if (! readLinear (from - (b - a), n, loopFadeBlock))
        return true;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* x = buffer.getWritePointer (ch, (int) (from - start));
        const float* before = loopFadeBlock.getReadPointer (ch);

        for (int i = 0; i < n; ++i)
            x[i] += fadeGain (((float) (from - (b - length) + i) + 0.5f) / (float) length) * (before[i] - x[i]);
    }

    return true;
}

bool AudioEngine::produceBlock()
{
    if (reader == nullptr || stretcher == nullptr)
        return false;

    const auto blockGeneration = takeRequest();

    if (needsPriming())
        prime();

    const bool bypass = isBypass();
    const double rate = current.speed;
    bypassing = bypass;

    auto start = readCursor;
    int produced = 0;
    bool finished = false;
    bool again = true;

    if (flushing)
    {
        const int n = std::min (flushRemaining, maxBlockFrames);

        if (flushRemaining > 0)
        {
            sstretch_flush (stretcher, outBlock.getArrayOfWritePointers(), n);
            produced = n;
        }

        flushRemaining -= n;
        finished = flushRemaining <= 0;
        again = n > 0;
    }
    else
    {
        auto end = totalFrames;

        if (const auto loop = loopFrames())
        {
            end = loop->second;

            if (readCursor >= end)
            {
                start = loop->first;
                readCursor = start;
            }
        }

        const auto remaining = std::max<juce::int64> (0, end - start);

        if (remaining == 0)
        {
            if (bypass)
                return queueBlock (outBlock, 0, 0, true, blockGeneration, start);

            flushRemaining = sstretch_output_latency (stretcher);
            flushing = true;

            const juce::SpinLock::ScopedLockType sl (lock);
            return generation == blockGeneration;
        }

        if (bypass)
        {
            const int n = (int) std::min<juce::int64> (remaining, blockFrames);

            if (! readSource (start, n, inBlock))
                return false;

            for (int ch = 0; ch < numChannels; ++ch)
                outBlock.copyFrom (ch, 0, inBlock, ch, 0, n);

            readCursor += n;
            produced = n;
        }
        else
        {
            const double wanted = blockFrames * rate + inputCarry;
            const int whole = (int) wanted;
            int inputFrames = std::min (maxInputFrames, whole);

            if (inputFrames < remaining)
            {
                inputCarry = wanted - whole;
            }
            else
            {
                inputCarry = 0.0;
                inputFrames = (int) remaining;
            }

            if (! readSource (start, inputFrames, inBlock))
                return false;

            const int out = std::max (1, (int) std::round (inputFrames / rate));
            const int n = std::min (out, blockFrames);
            sstretch_process (
                stretcher, inBlock.getArrayOfReadPointers(), inputFrames, outBlock.getArrayOfWritePointers(), n);
            readCursor += inputFrames;
            produced = n;
        }
    }

    const int skipped = bypass ? 0 : std::min (discardFrames, produced);
    discardFrames -= skipped;
    stretchOut += skipped * rate;

    if (produced - skipped < 1 && ! finished)
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        return again && generation == blockGeneration;
    }

    return queueBlock (outBlock, skipped, produced - skipped, finished, blockGeneration, start) && again;
}

bool AudioEngine::queueBlock (juce::AudioBuffer<float>& block, int offset, int frames, bool finished,
    juce::uint64 blockGeneration, juce::int64 readStart)
{
    // A block made for a generation that a restart has since replaced is stale.
    const auto publish = [&] (juce::int64 at, int rest, bool stale)
    {
        if (frames > 0)
        {
            if (isBypass())
                addStamp ({ at, (double) readStart, (double) (readCursor - readStart) / frames });
            else
                addStretchStamps (at, frames);
        }

        writePos = at + frames + rest;
        blockFrames = std::min (2 * blockFrames, maxBlockFrames);
        queuedGeneration = blockGeneration;

        // The end of a stale block's sound is not the end of what was asked for since.
        if (finished && ! stale)
        {
            endWritePos = writePos;
            ended = true;
        }

        return stale || ! finished;
    };

    // Writes the block into the ring at `at`, faded in over a crossfade in progress, and after
    // it, when it ends the sound, what is left of the sound it replaced; returns that rest's length.
    const auto write = [&] (juce::int64 at)
    {
        fadeInOverJoin (block, offset, frames);
        const int rest = finished ? fadeOutJoinRest() : 0;
        copyToRing (at, block, offset, frames);
        copyToRing (at + frames, joinBlock, join ? join->done : 0, rest);
        return rest;
    };

    juce::int64 at = 0;

    {
        const juce::SpinLock::ScopedLockType sl (lock);

        if (generation != blockGeneration)
            return false;

        if (joinAt)
        {
            // The device may read from the join on: the block goes into the ring in this hold.
            beginJoin();
            const int rest = write (writePos);
            return publish (writePos, rest, false);
        }

        at = writePos;
    }

    // The frames from writePos on are not published yet, so the callback never reads them, and
    // only this thread writes there: the copy runs outside the lock, which is then held only to
    // publish the block. The queue target keeps the block within the part of the ring already
    // played.
    const int rest = write (at);

    if (afterRingWrite)
        afterRingWrite();

    const juce::SpinLock::ScopedLockType sl (lock);
    const bool stale = generation != blockGeneration;

    // A seek or a change that came in during the copy: the block belongs to what they replace.
    // While their sound has not joined the queue yet, the block still continues what the device
    // plays, and gives their sound longer to come (seeks a few hundredths of a second apart, as
    // a held key makes them, would otherwise run the queue dry); otherwise it is dropped. They
    // woke the producer for their request.
    if (stale && ! (joinAt && queuedGeneration == blockGeneration && writePos == at))
        return false;

    return publish (at, rest, stale);
}

void AudioEngine::beginJoin()
{
    // Early enough that the queued sound has a whole crossfade to fade out over, where it can.
    const auto at = std::clamp (*joinAt, readPos, std::max (readPos, writePos - joinFrames));
    const int oldFrames = (int) std::min<juce::int64> (joinFrames, writePos - at);

    for (int ch = 0; ch < numChannels; ++ch)
        copyFromRing (ring[(size_t) ch], at, joinBlock.getWritePointer (ch), oldFrames);

    writePos = at;
    stamps.erase (std::lower_bound (stamps.begin(), stamps.end(), at,
                      [] (const Stamp& s, juce::int64 pos) { return s.writePos < pos; }),
        stamps.end());
    // A seek's position shows its target until the new sound is heard from here on.
    heardFloor = std::min (heardFloor, (double) at);
    joinAt.reset();
    join = Join { oldFrames, 0 };
}

void AudioEngine::fadeInOverJoin (juce::AudioBuffer<float>& block, int offset, int frames)
{
    if (! join)
        return;

    const int n = std::clamp (joinFrames - join->done, 0, frames);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* x = block.getWritePointer (ch, offset);
        const float* old = joinBlock.getReadPointer (ch);

        for (int i = 0; i < n; ++i)
        {
            const int k = join->done + i;
            const float w = joinWeights[(size_t) k];
            x[i] = w * x[i] + (k < join->oldFrames ? (1.0f - w) * old[k] : 0.0f);
        }
    }

    join->done += frames;

    if (join->done >= joinFrames)
        join.reset();
}

int AudioEngine::fadeOutJoinRest()
{
    if (! join)
        return 0;

    const int from = join->done, rest = std::max (0, join->oldFrames - from);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* old = joinBlock.getWritePointer (ch);

        for (int k = from; k < from + rest; ++k)
            old[k] *= 1.0f - joinWeights[(size_t) k];
    }

    return rest;
}

void AudioEngine::copyToRing (juce::int64 at, const juce::AudioBuffer<float>& block, int offset, int frames)
{
    if (frames < 1)
        return;

    const int first = std::min (frames, ringSize - (int) (at % ringSize));

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* src = block.getReadPointer (ch, offset);
        float* dest = ring[(size_t) ch].data();
        std::copy_n (src, first, dest + at % ringSize);
        std::copy_n (src + first, frames - first, dest);
    }
}

std::optional<std::pair<juce::int64, juce::int64>> AudioEngine::loopFrames() const
{
    const auto& [a, b] = std::tie (current.loopA, current.loopB);

    if (! (current.loopActive && current.loopEnabled && a && b && *b - *a >= minLoopSeconds))
        return std::nullopt;

    return std::pair { (juce::int64) (*a * sourceRate), std::min (totalFrames, (juce::int64) (*b * sourceRate)) };
}

void AudioEngine::addStamp (const Stamp& stamp)
{
    stamps.push_back (stamp);

    if ((int) stamps.size() > maxStamps)
        stamps.erase (stamps.begin(), stamps.end() - keptStamps);
}

void AudioEngine::addStretchStamps (juce::int64 at, int frames)
{
    // Inside an active loop the output reaches the loop end a lead later than the reading did:
    // the stamp is split where the output wraps.
    const auto loop = loopFrames();
    const double rate = current.speed;
    const bool wraps = loop && loop->second > loop->first;

    while (frames > 0)
    {
        int part = frames;

        if (wraps)
        {
            const auto [loopStart, loopEnd] = *loop;

            while (stretchOut >= (double) loopEnd)
                stretchOut -= (double) (loopEnd - loopStart);

            part = juce::jlimit (1, frames, (int) std::ceil (((double) loopEnd - stretchOut) / rate));
        }

        addStamp ({ at, stretchOut, rate });
        at += part;
        stretchOut += part * rate;
        frames -= part;
    }
}

//==============================================================================
bool AudioEngine::DeviceSetup::operator== (const DeviceSetup& other) const
{
    return std::tie (type, name, sampleRate, outputChannels, bufferSize)
        == std::tie (other.type, other.name, other.sampleRate, other.outputChannels, other.bufferSize);
}

void AudioEngine::changeListenerCallback (juce::ChangeBroadcaster*)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* device = AudioOutput::shared().deviceManager.getCurrentAudioDevice())
    {
        const DeviceSetup open { device->getTypeName(), device->getName(), device->getCurrentSampleRate(),
            device->getActiveOutputChannels().countNumberOfSetBits(), device->getCurrentBufferSizeSamples() };

        // The device opened again as it was after a rest, with Play just pressed: setting up
        // again would pause and play under the first sound and reset the filters it runs through.
        if (setUpFor == open)
            return;

        setUpFor = open;
    }

    handleConfigurationChange();
}

void AudioEngine::handleConfigurationChange()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (reader == nullptr)
        return;

    const double p = position();
    const bool wasPlaying = playing;
    pause();

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        pausedPosition = p;
    }

    updateMatrix();

    if (wasPlaying)
        play();

    if (onConfigurationChanged)
        onConfigurationChanged();
}

} // namespace orvanthe
