#include "engine/Stretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

using RubberBand::RubberBandStretcher;

// The largest input the engine hands over in one block (4096 output frames at speed 2, plus its
// carry); longer inputs are fed in pieces of this size.
constexpr int kMaxFeed = 8256;

// The fastest playback rate the program uses; the history asked for covers it.
constexpr double kMaxPlaybackRate = 2.0;

// A correction of the time ratio keeps a small reserve of output in the FIFO (see steer): it
// absorbs the rounding of the caller's counts and, after a change of rate or transposition
// without a seek, grows or shrinks the lead within a few blocks. The error is worked off over
// about kCorrectionSpan output frames, by at most kMaxCorrection, in coarse kCorrectionStep
// steps: Rubber Band follows a steady ratio exactly, but changes finer than about a percent are
// not carried out as asked and its output drifts away from the bookkeeping.
constexpr double kCorrectionSpan = 16384.0;
constexpr double kMaxCorrection = 3.0 / 64.0;
constexpr double kCorrectionStep = 1.0 / 64.0;

RubberBandStretcher::Options stretcherOptions()
{
    return RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFiner
        | RubberBandStretcher::OptionChannelsTogether | RubberBandStretcher::OptionPitchHighConsistency
        | RubberBandStretcher::OptionThreadingNever;
}

int nextPowerOfTwo (int value)
{
    int result = 1;

    while (result < value)
        result *= 2;

    return result;
}

} // namespace

// Rubber Band is push/pull: it returns whatever output its hops have produced. The interface
// promises exact counts, so everything retrieved goes through a planar FIFO allocated up front.
// The bookkeeping is in source frames, which a change of ratio does not disturb.
struct sstretch_state
{
    sstretch_state (int numChannels, double sampleRate)
        : channels (numChannels)
        , stretcher ((size_t) std::lround (sampleRate), (size_t) numChannels, stretcherOptions())
        , pad ((int) stretcher.getPreferredStartPad())
        , fifoCapacity (nextPowerOfTwo (32 * std::max (pad, 1024)))
        , fifo ((size_t) numChannels, std::vector<float> ((size_t) fifoCapacity))
        , scratch ((size_t) numChannels, std::vector<float> (kMaxFeed))
        , zeros (kMaxFeed, 0.0f)
        , readPointers ((size_t) numChannels)
        , writePointers ((size_t) numChannels)
    {
        stretcher.setMaxProcessSize (kMaxFeed);
        clear();
    }

    const int channels;
    RubberBandStretcher stretcher;
    const int pad; // the preferred start pad; it does not change over the stretcher's life
    const int margin = pad / 4; // source frames of output kept in reserve against uneven hops

    const int fifoCapacity;
    std::vector<std::vector<float>> fifo;
    int fifoRead = 0, fifoSize = 0;
    int fifoSource = 0; // leading FIFO frames that stand for source (the rest came of a flush's silence)

    std::vector<std::vector<float>> scratch; // where the dropped start delay lands
    std::vector<float> zeros;
    std::vector<const float*> readPointers;
    std::vector<float*> writePointers;

    double rate = 1.0; // input frames per output frame, as the caller plays
    double correction = 0.0; // relative change of the time ratio, see kCorrectionSpan
    bool primed = false; // seeked since the last reset; process primes with silence otherwise
    int discard = 0; // start delay still to drop from the stretcher's output
    double reserve = 0; // FIFO frames left after recent calls (smoothed; negative: short)
    double fed = 0; // source frames fed since the seek, beyond the start pad
    double produced = 0; // source frames that the output retrieved so far stands for

    double sourcePerOutput() const { return rate / (1.0 + correction); }

    // Source frames inside the stretcher, and output frames the input consumed so far still owes.
    double pendingSource() const { return std::max (0.0, fed - produced); }
    double owed() const { return fifoSource + pendingSource() / sourcePerOutput(); }

    // Source frames the output has to trail the input by (see prime). The start delay depends on
    // the transposition and is given in output frames.
    int leadFor (double playbackRate) const
    {
        return (int) std::ceil (pad + (double) stretcher.getStartDelay() * playbackRate) + margin;
    }

    void applyTimeRatio() { stretcher.setTimeRatio (1.0 / sourcePerOutput()); }

    void clear()
    {
        stretcher.reset();
        fifoRead = fifoSize = fifoSource = 0;
        primed = false;
        discard = 0;
        fed = produced = 0;
        reserve = margin / rate;
        correction = 0;
        applyTimeRatio();
    }

    // Moves everything the stretcher has ready into the FIFO, dropping the start delay first.
    // Output that does not fit stays inside the stretcher until the next call.
    void collect()
    {
        for (;;)
        {
            const int available = stretcher.available();

            if (available <= 0)
                return;

            if (discard > 0)
            {
                const int n = std::min ({ available, discard, kMaxFeed });

                for (int c = 0; c < channels; ++c)
                    writePointers[(size_t) c] = scratch[(size_t) c].data();

                stretcher.retrieve (writePointers.data(), (size_t) n);
                discard -= n;
                continue;
            }

            const int writeIndex = (fifoRead + fifoSize) % fifoCapacity;
            const int n = std::min ({ available, fifoCapacity - fifoSize, fifoCapacity - writeIndex });

            if (n <= 0)
                return;

            for (int c = 0; c < channels; ++c)
                writePointers[(size_t) c] = fifo[(size_t) c].data() + writeIndex;

            stretcher.retrieve (writePointers.data(), (size_t) n);
            fifoSize += n;
            fifoSource += std::min (n, (int) std::ceil (pendingSource() / sourcePerOutput()));
            produced += n * sourcePerOutput();
        }
    }

    // Feeds `count` frames of input from `offset` on (silence when `inputs` is null) in pieces
    // the stretcher accepts. Frames of the start pad, and the silence a flush feeds, are not
    // source and owe no output.
    void feed (const float* const* inputs, int offset, int count, bool isSource)
    {
        for (int done = 0; done < count;)
        {
            const int n = std::min (count - done, kMaxFeed);

            for (int c = 0; c < channels; ++c)
                readPointers[(size_t) c] = inputs != nullptr ? inputs[c] + offset + done : zeros.data();

            stretcher.process (readPointers.data(), (size_t) n, false);

            if (isSource)
                fed += n;

            done += n;
            collect();
        }
    }

    // Writes `count` frames from the FIFO and silence for what it lacks.
    void emit (float* const* outputs, int offset, int count)
    {
        const int fromFifo = std::min (count, fifoSize);
        const int first = std::min (fromFifo, fifoCapacity - fifoRead);

        for (int c = 0; c < channels; ++c)
        {
            const float* ring = fifo[(size_t) c].data();
            float* out = outputs[c] + offset;
            std::copy (ring + fifoRead, ring + fifoRead + first, out);
            std::copy (ring, ring + (fromFifo - first), out + first);
            std::fill (out + fromFifo, out + count, 0.0f);
        }

        fifoRead = (fifoRead + fromFifo) % fifoCapacity;
        fifoSize -= fromFifo;
        fifoSource = std::max (0, fifoSource - fromFifo);
    }

    // Restarts at a read position with `count` frames of history before it. Rubber Band sounds
    // an input frame only once it has seen about a start pad of input beyond it plus its start
    // delay, so for every later call to be served in full the output has to start that far before
    // the read position (the lead). The history fills the start pad and the lead, silence where
    // it is short; after the start delay is dropped, the output begins with the lead's first frame.
    void prime (const float* const* history, int count, double playbackRate)
    {
        clear();
        rate = playbackRate > 0 ? playbackRate : 1.0;
        reserve = margin / rate;
        applyTimeRatio();
        primed = true;
        discard = (int) stretcher.getStartDelay();

        const int wanted = pad + leadFor (rate);
        const int used = history != nullptr ? std::clamp (count, 0, wanted) : 0;
        const int silent = wanted - used;
        const int silentPad = std::min (silent, pad);
        const int historyPad = pad - silentPad;

        feed (nullptr, 0, silentPad, false);
        feed (nullptr, 0, silent - silentPad, true);
        feed (history, count - used, historyPad, false);
        feed (history, count - used + historyPad, used - historyPad, true);
    }

    // The rate follows the caller's counts, moving only when they disagree with it by more than
    // the rounding of a count.
    void followRate (int inputCount, int outputCount)
    {
        if (inputCount < 1 || outputCount < 1 || std::abs (inputCount - outputCount * rate) <= 1.5)
            return;

        rate = (double) inputCount / outputCount;
        applyTimeRatio();
    }

    // Steers the ratio so that the FIFO keeps a reserve of half to twice the margin after each
    // call; inside that band the ratio is left alone, so that the output keeps the alignment the
    // seek gave it. The reserve is measured rather than predicted: after a change of rate or
    // transposition Rubber Band's latency differs from a fresh start's.
    void steer()
    {
        const double target = margin / rate;
        const double error = reserve < 0.5 * target ? reserve - 0.5 * target
            : reserve > 2.0 * target                ? reserve - 2.0 * target
                                                    : 0.0;
        const double wanted = std::clamp (-error / kCorrectionSpan, -kMaxCorrection, kMaxCorrection);
        const double stepped = std::round (wanted / kCorrectionStep) * kCorrectionStep;

        if (stepped != correction)
        {
            correction = stepped;
            applyTimeRatio();
        }
    }

    void process (const float* const* inputs, int inputCount, float* const* outputs, int outputCount)
    {
        inputCount = std::max (0, inputCount);
        outputCount = std::max (0, outputCount);

        if (! primed)
            prime (nullptr, 0, inputCount > 0 && outputCount > 0 ? (double) inputCount / outputCount : rate);
        else
            followRate (inputCount, outputCount);

        steer();

        // Output leaves the FIFO between pieces of input, so that the FIFO holds at most the lead
        // plus one piece's output.
        int written = 0;

        for (int done = 0; done < inputCount; done += kMaxFeed)
        {
            const int ready = std::min (fifoSize, outputCount - written);
            emit (outputs, written, ready);
            written += ready;
            feed (inputs, done, std::min (inputCount - done, kMaxFeed), true);
        }

        const int missing = std::max (0, outputCount - written - fifoSize);
        emit (outputs, written, outputCount - written);
        reserve += 0.25 * (fifoSize - missing - reserve);
    }

    // Rubber Band holds back the output of its last input until it has seen more input beyond it.
    // Its final-block mode would end the stream for good, so silence is fed as that lookahead
    // until the FIFO holds what is asked for (or the stretcher stops giving more).
    void flush (float* const* outputs, int count)
    {
        count = std::max (0, count);

        for (int idle = 0; fifoSize < count && idle < 4; ++idle)
        {
            const int before = fifoSize;
            feed (nullptr, 0, std::min (kMaxFeed, (int) std::ceil ((count - fifoSize) * rate) + pad), false);

            if (fifoSize > before)
                idle = -1;
        }

        emit (outputs, 0, count);
    }
};

sstretch_handle sstretch_create (int channels, double sampleRate)
{
    if (channels < 1 || ! (sampleRate > 0))
        return nullptr;

    return std::make_unique<sstretch_state> (channels, sampleRate).release();
}

void sstretch_destroy (sstretch_handle handle)
{
    std::unique_ptr<sstretch_state> owned (handle);
}

void sstretch_reset (sstretch_handle handle)
{
    handle->clear();
}

void sstretch_set_transpose_semitones (sstretch_handle handle, float semitones, float)
{
    handle->stretcher.setPitchScale (std::exp2 ((double) semitones / 12.0));
}

int sstretch_input_latency (sstretch_handle handle)
{
    return handle->pad + handle->leadFor (std::max (handle->rate, kMaxPlaybackRate));
}

int sstretch_seek_lead (sstretch_handle handle, double playbackRate)
{
    return handle->leadFor (playbackRate > 0 ? playbackRate : 1.0);
}

int sstretch_output_latency (sstretch_handle handle)
{
    return (int) std::lround (handle->owed());
}

void sstretch_seek (sstretch_handle handle, const float* const* inputs, int count, double playbackRate)
{
    handle->prime (inputs, count, playbackRate);
}

void sstretch_process (
    sstretch_handle handle, const float* const* inputs, int inputCount, float* const* outputs, int outputCount)
{
    handle->process (inputs, inputCount, outputs, outputCount);
}

void sstretch_flush (sstretch_handle handle, float* const* outputs, int count)
{
    handle->flush (outputs, count);
}
