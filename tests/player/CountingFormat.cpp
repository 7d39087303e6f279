/*
 * Wraps WAV reading in a format with its own extension and adds one to a shared atomic counter per
 * reader request. The first call to countedReaderOpens registers the format, and callers read the
 * live counter through the returned reference.
 */
#include "CountingFormat.h"

#include "model/SharedFormatManager.h"

#include <mutex>

namespace orvanthe::test
{
namespace
{

std::atomic<int> opens { 0 };

class CountingFormat : public juce::AudioFormat
{
public:
    CountingFormat()
        : juce::AudioFormat ("Counted WAV", countedExtension)
    {
    }

    juce::Array<int> getPossibleSampleRates() override { return wav.getPossibleSampleRates(); }
    juce::Array<int> getPossibleBitDepths() override { return wav.getPossibleBitDepths(); }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
    {
        // Counted before the attempt, so a stream that fails to open as WAV counts too.
        ++opens;
        return wav.createReaderFor (stream, deleteStreamIfOpeningFails);
    }

    juce::AudioFormatWriter* createWriterFor (
        juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    juce::WavAudioFormat wav;
};

} // namespace

std::atomic<int>& countedReaderOpens()
{
    static std::once_flag once;
    // The manager takes ownership of the new format; false keeps it from becoming the default.
    std::call_once (once, [] { sharedFormatManager().registerFormat (new CountingFormat(), false); });
    return opens;
}

} // namespace orvanthe::test
