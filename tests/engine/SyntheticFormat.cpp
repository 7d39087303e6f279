/*
 * Decodes audio that is computed when it is read instead of being stored on disk. A file made here
 * holds its own path, which is the key to a SyntheticSource in a map kept for the life of the
 * process. Opening such a file reads the path back, looks the source up and hands a copy to a
 * reader, which calls the source's function for the samples. makeSyntheticFile has to run first,
 * as it registers the format and fills the map.
 */
#include "SyntheticFormat.h"

#include "model/SharedFormatManager.h"

#include <map>
#include <mutex>

namespace orvanthe::test
{
namespace
{

std::mutex registryLock;
// Callers hold registryLock for as long as they use the returned map or an iterator into it.
std::map<juce::String, SyntheticSource>& registry()
{
    static std::map<juce::String, SyntheticSource> sources;
    return sources;
}

class SyntheticReader : public juce::AudioFormatReader
{
public:
    // The base class takes ownership of the stream. The copied source still shares its read
    // counter with the test's own, so the test sees the reads made here.
    SyntheticReader (juce::InputStream* stream, SyntheticSource sourceIn)
        : juce::AudioFormatReader (stream, "Synthetic")
        , source (std::move (sourceIn))
    {
        sampleRate = source.sampleRate;
        numChannels = (unsigned int) source.channels;
        lengthInSamples = source.frames;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
        juce::int64 startSampleInFile, int numSamples) override
    {
        ++*source.reads;
        // The end of the range is exclusive: with failFrom 1000, a read of 500 frames from 500
        // succeeds and one of 501 fails. A failing read has already been counted.
        if (source.failFrom >= 0 && startSampleInFile + numSamples > source.failFrom)
            return false;

        for (int ch = 0; ch < numDestChannels; ++ch)
        {
            if (destChannels[ch] == nullptr)
                continue;
            // The base class passes float buffers through int pointers when usesFloatingPointData
            // is set.
            auto* dest = reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer;
            for (int i = 0; i < numSamples; ++i)
            {
                const auto frame = startSampleInFile + i;
                dest[i] = ch < source.channels && frame < source.frames ? source.sample (ch, frame) : 0.0f;
            }
        }
        return true;
    }

private:
    SyntheticSource source;
};

class SyntheticFormat : public juce::AudioFormat
{
public:
    SyntheticFormat()
        : juce::AudioFormat ("Synthetic", ".synth")
    {
    }

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (
        juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
    {
        // The stream of a handle file holds its registered name.
        const auto name = stream->readEntireStreamAsString().upToFirstOccurrenceOf ("\n", false, false);
        std::lock_guard<std::mutex> lock (registryLock);
        const auto found = registry().find (name);
        if (found == registry().end())
        {
            if (deleteStreamIfOpeningFails)
                delete stream;
            return nullptr;
        }
        return new SyntheticReader (stream, found->second);
    }

    juce::AudioFormatWriter* createWriterFor (
        juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};

} // namespace

void makeSyntheticFile (const juce::File& file, const SyntheticSource& source)
{
    static std::once_flag once;
    std::call_once (once, [] { sharedFormatManager().registerFormat (new SyntheticFormat(), false); });

    const auto name = file.getFullPathName();
    {
        std::lock_guard<std::mutex> lock (registryLock);
        registry()[name] = source;
    }
    // As large as a real file of that length could be, so that the size check lets it through.
    juce::MemoryOutputStream handle;
    handle << name << "\n";
    // The extra byte makes up for the quotient being rounded down.
    handle.writeRepeatedByte (0, (size_t) (source.frames / MediaLimits::maxFramesPerByte + 1));
    file.replaceWithData (handle.getData(), handle.getDataSize());
}

} // namespace orvanthe::test
