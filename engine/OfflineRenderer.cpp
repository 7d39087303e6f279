/*
 * Turns two times into frame bounds and moves the decoded frames between them from a reader to a
 * WAV writer, block by block. The source and the length are checked before the destination is
 * opened, so those errors leave it untouched; a later one can leave it emptied or partly written.
 * The empty string is returned only once the writer has been closed.
 */
#include "engine/OfflineRenderer.h"

#include "model/SharedFormatManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace orvanthe::OfflineRenderer
{
namespace
{

/** Seconds to a frame number in 0 .. length, truncated toward zero; NaN counts as 0. */
juce::int64 frameAt (double seconds, double rate, juce::int64 length)
{
    const double frame = seconds * rate;
    // Written as a negation so that NaN stops here too. With the upper clamp, this keeps values
    // that don't fit the integer, infinity included, away from the cast.
    if (! (frame > 0.0))
        return 0;
    if (frame >= (double) length)
        return length;
    return (juce::int64) frame;
}

} // namespace

juce::String renderRange (const juce::File& source, const juce::File& destination, double start, double end,
                          const std::function<bool()>& keepGoing)
{
    const juce::String cannotWrite ("Couldn't write the new track.");

    std::unique_ptr<juce::AudioFormatReader> reader (sharedFormatManager().createReaderFor (source));
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels == 0)
        return "Couldn't open the track's audio.";

    const double rate = reader->sampleRate;
    const auto length = reader->lengthInSamples;
    const auto first = frameAt (start, rate, length);
    const auto last = frameAt (end, rate, length);
    // At 48000 Hz the least is 2400 frames. An end before the start gives a negative count and is
    // refused here as well.
    if (last - first < (juce::int64) (0.05 * rate))
        return "The selection is too short to make a track from.";

    auto stream = std::make_unique<juce::FileOutputStream> (destination, blockFrames);
    // The stream opens an existing file at its end, so it must go back to the start before cutting
    // off the old contents.
    if (! stream->openedOk() || ! stream->setPosition (0) || stream->truncate().failed())
        return cannotWrite;

    const auto channels = (int) reader->numChannels;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int) channels, 24, {}, 0));
    if (writer == nullptr)
        return cannotWrite; // the stream is still ours and goes with `stream`
    stream.release();       // the writer owns it now

    juce::AudioBuffer<float> buffer (channels, blockFrames);
    for (auto position = first; position < last; position += blockFrames)
    {
        if (keepGoing && ! keepGoing())
            return cannotWrite;
        // A passage of 70000 frames goes as 32768, 32768 and 4464.
        const auto frames = (int) std::min<juce::int64> (blockFrames, last - position);
        if (! reader->read (buffer.getArrayOfWritePointers(), channels, position, frames))
            return "Couldn't read the track's audio.";
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, frames))
            return cannotWrite;
    }
    writer.reset(); // completes the header
    return {};
}

} // namespace orvanthe::OfflineRenderer
