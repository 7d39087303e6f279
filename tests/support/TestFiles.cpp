/*
 * Makes throwaway folders and generated audio files for the tests. The writers form a chain:
 * writeSineWav supplies a generator to writeWav, which picks the WAV format and passes it on to
 * writeAudioFile, where the samples are computed and written block by block.
 */
#include "TestFiles.h"

#include <cmath>

namespace orvanthe::test
{

TempFolder::TempFolder()
    // A random name: tests run as parallel processes, and picking the next free name is
    // not atomic between them. Short, for the sockets some tests make inside.
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("orvanthe-test-" + juce::Uuid().toString().substring (0, 12)))
{
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

bool writeWav (const juce::File& file, double sampleRate, int channels, juce::int64 frames,
               const std::function<float (int, juce::int64)>& generator, int bitsPerSample)
{
    juce::WavAudioFormat wav;
    return writeAudioFile (wav, file, sampleRate, channels, frames, generator, bitsPerSample);
}

bool writeAudioFile (juce::AudioFormat& format, const juce::File& file, double sampleRate, int channels,
                     juce::int64 frames, const std::function<float (int, juce::int64)>& generator, int bitsPerSample)
{
    // A JUCE output stream opens an existing file at its end, so old content would stay in front
    // of the new audio.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    // The writer takes the stream over only when it is created; on failure the unique_ptr still
    // owns and frees it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    constexpr int block = 4096;
    juce::AudioBuffer<float> buffer (channels, block);
    for (juce::int64 start = 0; start < frames; start += block)
    {
        // The last block may be short: 10000 frames are written as 4096, 4096 and 1808.
        const auto count = (int) std::min<juce::int64> (block, frames - start);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < count; ++i)
                buffer.setSample (ch, i, generator (ch, start + i));
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, count))
            return false;
    }
    return true;
}

bool writeSineWav (const juce::File& file, double sampleRate, int channels, double seconds,
                   double frequency, float amplitude)
{
    // Rounded, so that a product just under a whole number doesn't lose a frame.
    const auto frames = (juce::int64) std::llround (seconds * sampleRate);
    return writeWav (file, sampleRate, channels, frames, [&] (int, juce::int64 n) {
        // The phase comes from the frame number, not a running sum, so rounding errors don't build
        // up and every channel gets the same value.
        return amplitude * (float) std::sin (2.0 * M_PI * frequency * (double) n / sampleRate);
    });
}

juce::MemoryBlock readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

} // namespace orvanthe::test
