/*
 * Brings a recording to its target peak in two passes over the file: the first finds the largest
 * magnitude, the second writes the scaled samples to a temporary file. The factor depends on the
 * loudest sample anywhere, so nothing can be written until the first pass is complete. Both passes
 * read through forEachBlock, which is also where cancellation and read errors end the work.
 */
#include "engine/RecordingNormaliser.h"

#include "model/SharedFormatManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace orvanthe::RecordingNormaliser
{
namespace
{

// Null also for a file without channels or samples, so callers can size buffers from the reader
// directly.
std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (sharedFormatManager().createReaderFor (file));
    if (reader == nullptr || reader->numChannels == 0 || reader->lengthInSamples < 1)
        return {};
    return reader;
}

/** Calls `block` with each successive block of the file read into `buffer`; false when a read
    fails, `block` says stop, or `keepGoing` does. */
template <typename Block>
bool forEachBlock (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer,
                   const std::function<bool()>& keepGoing, Block&& block)
{
    const auto channels = (int) reader.numChannels;
    for (juce::int64 position = 0; position < reader.lengthInSamples; position += blockFrames)
    {
        if (keepGoing && ! keepGoing())
            return false;
        // The last block may be short: 70000 frames are read as 32768, 32768 and 4464.
        const auto frames = (int) std::min<juce::int64> (blockFrames, reader.lengthInSamples - position);
        if (! reader.read (buffer.getArrayOfWritePointers(), channels, position, frames) || ! block (frames))
            return false;
    }
    return true;
}

// Silence gives 0, while a failed or stopped read gives nothing, so a partial peak is never used.
std::optional<float> measurePeak (const juce::File& file, const std::function<bool()>& keepGoing)
{
    const auto reader = openReader (file);
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, blockFrames);
    float peak = 0.0f;
    const bool read = forEachBlock (*reader, buffer, keepGoing, [&] (int frames) {
        // Limited to `frames`, since after a short block the rest of the buffer still holds older
        // samples.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            peak = std::max (peak, buffer.getMagnitude (ch, 0, frames));
        return true;
    });
    return read ? std::optional<float> (peak) : std::nullopt;
}

} // namespace

std::optional<float> gainFor (float peak)
{
    // Written as a negation so that NaN is caught too.
    if (! (peak > 0.0f))
        return {};
    // A peak of 0.5 gives 1.782 (about +5 dB), 0.01 is capped at 31.622776, and 1.0 gives 0.891,
    // which lowers the level.
    const float gain = std::min (0.891f / peak, 31.622776f);
    const float level = gain > 0.0f ? std::max (20.0f * std::log10 (gain), -100.0f) : -100.0f;
    if (std::abs (level) < 0.1f)
        return {};
    return gain;
}

bool normalise (const juce::File& file, const std::function<bool()>& keepGoing)
{
    const auto peak = measurePeak (file, keepGoing);
    const auto gain = peak ? gainFor (*peak) : std::nullopt;
    if (! gain)
        return false;

    // Declared outside the block below so that it outlives the reader and writer.
    juce::TemporaryFile temporary (file);
    {
        const auto reader = openReader (file);
        if (reader == nullptr)
            return false;
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (! stream->openedOk())
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            stream.get(), reader->sampleRate, reader->numChannels, 32, {}, 0));
        if (writer == nullptr)
            return false;
        // Released only after the null check: until a writer exists, `stream` still has to delete
        // the file stream.
        stream.release(); // the writer owns it now

        const auto channels = (int) reader->numChannels;
        juce::AudioBuffer<float> buffer (channels, blockFrames);
        const bool written = forEachBlock (*reader, buffer, keepGoing, [&] (int frames) {
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), *gain, frames);
            return writer->writeFromFloatArrays (buffer.getArrayOfReadPointers(), channels, frames);
        });
        if (! written)
            return false; // the temporary file goes with `temporary`
    }
    // The block above has closed both files by now; destroying the writer completes the WAV
    // header, which must happen before the file is moved into place.
    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace orvanthe::RecordingNormaliser
