/*
 * Moves the playhead, starts and stops the engine, and works out which silence to trim at a
 * track's ends. Transport commands act on the engine and then read playing and the position back
 * from it, since a start can fail without an output device. silenceTrim derives the audible range
 * from the waveform peaks and caches it; trimmedStart and trimmedEnd expose that range when the
 * track's flags ask for it, and the viewport code builds on them.
 */
#include "player/PlayerModel.h"

#include <algorithm>
#include <cmath>

namespace orvanthe
{

namespace
{
constexpr float relativeSilence = 0.005f;
constexpr float absoluteSilence = 0.001f;
constexpr int neighboursLooked = 6;
constexpr int loudNeighboursNeeded = 2;
constexpr double leadIn = 0.15;
constexpr double tail = 0.25;
constexpr double shortestAudible = 0.5;

// The engine starts only on an open output device; without one nothing moves, so say why.
constexpr auto noOutput = "No sound output is available.";
} // namespace

// Limits the target to the track's length and ignores NaN and infinity. It does not store the
// position; a caller that wants it kept calls persistPosition.
void PlayerModel::seekTo (double seconds)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! engine.isLoaded() || ! std::isfinite (seconds))
        return;

    engine.seekTo (seconds < 0.0 ? 0.0 : std::min (seconds, engine.duration()));
    setPlayhead (engine.position());
    playing = engine.isPlaying();
    followPlayhead();
}

void PlayerModel::seekBy (double seconds)
{
    seekTo (playhead + seconds);
}

void PlayerModel::seekAndMarkStart (double seconds, double start)
{
    seekTo (seconds);
    // playStart is where togglePlayPause returns to on pause, so it is replaced only while
    // something plays.
    if (playing && engine.isLoaded() && std::isfinite (start))
        playStart = std::clamp (start, 0.0, engine.duration());
}

void PlayerModel::togglePlayPause()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! engine.isLoaded())
    {
        std::optional<juce::Uuid> target = selectedTrackID;

        if (! target)
            if (const auto listed = filteredTracks(); ! listed.empty())
                target = listed.front().id;

        if (target)
            select (*target, true);

        // The track was loaded but did not start, and no recording explains why, so the user is
        // told.
        if (engine.isLoaded() && ! playing && ! recorder.isRecording())
            showRejected (noOutput);

        return;
    }

    if (engine.isPlaying())
    {
        engine.pause();
        playing = engine.isPlaying();

        if (! playing)
        {
            setPlayhead (engine.position());

            if (! stopPausesInPlace && playStart)
            {
                double back = *playStart;

                // Keeps the return point inside the loop. With a loop from 10 to 14 s, a start at
                // 6 goes to 10, one at 12 stays, and one at 15 goes back to 10.
                if (loopEnabled && loopA && loopB && *loopB > *loopA)
                    back = back >= *loopB ? *loopA : std::max (*loopA, back);

                seekTo (back);

                // seekTo has just read playing from the engine again, so the position is stored
                // only if it is still stopped.
                if (! playing)
                    persistPosition();
            }
            else
            {
                persistPosition();
            }
        }

        sendChangeMessage();
        return;
    }

    // Nothing of ours sounds into a system recording.
    if (recorder.isRecording())
        return;

    engine.play();
    playing = engine.isPlaying();
    setTickRate();

    if (playing)
    {
        // Remembered so that a later pause can return here.
        playStart = playhead;
    }
    else
    {
        persistPosition();
        showRejected (noOutput);
    }

    sendChangeMessage();
}

void PlayerModel::stopPressed()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (playing)
    {
        engine.pause();
        playing = false;
        persistPosition();
        sendChangeMessage();
    }

    // Runs when already stopped too, so a further press rewinds to the loop's start or to 0.
    if (engine.isLoaded())
        seekTo (loopEnabled && loopA ? *loopA : 0.0);
}

void PlayerModel::advanceAfterTrackEnd()
{
    JUCE_ASSERT_MESSAGE_THREAD
    playing = false;
    const double rewind = trimmedStart();
    persistPosition (rewind);

    if (engine.isLoaded())
    {
        // Calls the engine directly, because the model's own seekTo would overwrite playing with
        // the engine's state.
        engine.seekTo (rewind);
        setPlayhead (rewind);
        followPlayhead();
    }

    sendChangeMessage();
}

//==============================================================================
double PlayerModel::trimmedStart() const
{
    const auto* track = selectedTrackInDocument();
    return track != nullptr && track->trimStartSilence && peaks ? silenceTrim().first : 0.0;
}

double PlayerModel::trimmedEnd() const
{
    const auto* track = selectedTrackInDocument();
    return track != nullptr && track->trimEndSilence && peaks ? silenceTrim().second : duration();
}

// Returns the audible range in seconds, or the whole track when there are no peaks, no sound or
// too little left. The trim flags play no part here; trimmedStart and trimmedEnd apply them.
std::pair<double, double> PlayerModel::silenceTrim() const
{
    const double length = duration();

    if (! peaks)
        return { 0.0, length };

    const auto n = peaks->minima.size();

    // The viewport methods ask for this range repeatedly, so the scan over the bins is redone only
    // when the peaks, their count or the duration change.
    if (silenceTrimCache && silenceTrimCache->peaksSerial == peaksSerial && silenceTrimCache->bins == n
        && silenceTrimCache->duration == length)
        return silenceTrimCache->range;

    const auto compute = [&]() -> std::pair<double, double>
    {
        const std::pair<double, double> whole { 0.0, length };

        if (length <= 0.0 || n == 0 || peaks->maxima.size() != n)
            return whole;

        std::vector<float> env (n);
        float loudest = 0.0f;

        for (size_t i = 0; i < n; ++i)
        {
            env[i] = std::max (std::abs (peaks->minima[i]), std::abs (peaks->maxima[i]));
            loudest = std::max (loudest, env[i]);
        }

        if (loudest <= 0.0f)
            return whole;

        // The threshold follows the loudest bin but has a floor. A peak of 0.8 gives 0.004; a peak
        // of 0.1 would give 0.0005, so 0.001 is used.
        const float threshold = std::max (loudest * relativeSilence, absoluteSilence);

        // A start needs loud neighbours, so a lone click does not count; near the end there
        // are too few neighbours to ask.
        const auto isStart = [&] (size_t i)
        {
            if (i + 3 >= n)
                return true;

            int loud = 0;

            for (size_t j = i + 1; j <= std::min (i + neighboursLooked, n - 1); ++j)
                if (env[j] > threshold)
                    ++loud;

            return loud >= loudNeighboursNeeded;
        };

        std::optional<size_t> startBin;

        for (size_t i = 0; i < n && ! startBin; ++i)
            if (env[i] > threshold && isStart (i))
                startBin = i;

        if (! startBin)
            return whole;

        // One past the last loud bin. It stays right after the start if no later bin is loud.
        size_t endBin = *startBin + 1;

        // k is compared before it is decremented, so the scan covers n - 1 down to startBin + 1
        // and cannot wrap below zero. Unlike the start, a single loud bin is enough for the end.
        for (size_t k = n; k-- > *startBin + 1;)
        {
            if (env[k] > threshold)
            {
                endBin = k + 1;
                break;
            }
        }

        // For 200 s in 1000 bins a bin lasts 0.2 s: startBin 10 gives 2.0 - 0.15 = 1.85 s, and
        // endBin 900 gives 180 + 0.25 = 180.25 s.
        const double binSeconds = length / (double) n;
        double start = (double) *startBin * binSeconds - leadIn;
        double end = (double) endBin * binSeconds + tail;

        if (! (start > 0.0))
            start = 0.0;

        if (! (end < length))
            end = length;

        if (end - start < shortestAudible)
            return whole;

        return { start, end };
    };

    const auto range = compute();
    silenceTrimCache = SilenceTrimMemo { peaksSerial, n, length, range };
    return range;
}

//==============================================================================
void PlayerModel::setTrimStartSilence (bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! selectedTrackID)
        return;

    store->update (*selectedTrackID, [on] (Track& t) { t.trimStartSilence = on; });

    // Needs the flag stored above, since trimmedStart reads it from the document. A stopped
    // playhead inside the trimmed silence moves to its end; during playback it is left alone.
    if (on && ! playing && trimmedStart() > playhead)
        seekTo (trimmedStart());

    viewportChanged();
    sendChangeMessage();
}

void PlayerModel::setTrimEndSilence (bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! selectedTrackID)
        return;

    store->update (*selectedTrackID, [on] (Track& t) { t.trimEndSilence = on; });
    viewportChanged();
    sendChangeMessage();
}

} // namespace orvanthe
