#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <functional>

namespace orvanthe::test
{

/** A fresh folder under the system temporary folder, removed with everything in it. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    const juce::File& path() const { return folder; }
    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};

/** Writes an audio file in the given format whose sample (channel, frame) is generator(channel, frame). */
bool writeAudioFile (juce::AudioFormat& format, const juce::File& file, double sampleRate, int channels,
                     juce::int64 frames, const std::function<float (int channel, juce::int64 frame)>& generator,
                     int bitsPerSample = 24);

/** writeAudioFile as WAV. */
bool writeWav (const juce::File& file, double sampleRate, int channels, juce::int64 frames,
               const std::function<float (int channel, juce::int64 frame)>& generator,
               int bitsPerSample = 24);

/** A sine of the given frequency and amplitude on every channel. */
bool writeSineWav (const juce::File& file, double sampleRate, int channels, double seconds,
                   double frequency, float amplitude = 0.5f);

/** Whole file content as bytes. */
juce::MemoryBlock readBytes (const juce::File& file);

} // namespace orvanthe::test
