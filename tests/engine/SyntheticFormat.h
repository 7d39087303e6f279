#pragma once

#include <atomic>
#include <functional>
#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

namespace orvanthe::test
{

/** A source of audio for files ending in ".synth": what such a file decodes to is
    registered under its name, so a test can build long tracks without writing them and
    readers that fail part-way, and can count the reads made. */
struct SyntheticSource
{
    double sampleRate = 44100.0;
    int channels = 1;
    juce::int64 frames = 0;
    std::function<float (int channel, juce::int64 frame)> sample = [] (int, juce::int64) { return 0.0f; };
    juce::int64 failFrom = -1; // a read touching this frame or later fails; −1: never

    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>> (0);
};

/** Registers the ".synth" format with the shared format manager (once, on the test thread,
    before any worker reads) and creates `file` as the handle of `source`. */
void makeSyntheticFile (const juce::File& file, const SyntheticSource& source);

} // namespace orvanthe::test
