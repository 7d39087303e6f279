#include "engine/MonoMix.h"

#include <algorithm>

namespace orvanthe
{

void mixToMono (const juce::AudioBuffer<float>& source, int numFrames, float* dest)
{
    const auto channels = source.getNumChannels();
    if (channels <= 0)
    {
        juce::FloatVectorOperations::clear (dest, numFrames);
        return;
    }

    // Scaling each channel before adding equals dividing the sum exactly for one, two or
    // four channels, and keeps this to one pass per channel.
    const auto scale = 1.0f / (float) channels;
    juce::FloatVectorOperations::copyWithMultiply (dest, source.getReadPointer (0), scale, numFrames);
    for (int ch = 1; ch < channels; ++ch)
        juce::FloatVectorOperations::addWithMultiply (dest, source.getReadPointer (ch), scale, numFrames);
}

MonoReadEnd readMonoBlocks (juce::AudioFormatReader& reader, int blockSize,
    const std::function<bool()>& shouldStop, const std::function<void (const float*, int)>& consume)
{
    if (reader.numChannels < 1)
        return MonoReadEnd::readFailed;

    const auto length = reader.lengthInSamples;
    juce::AudioBuffer<float> buffer ((int) reader.numChannels, blockSize);
    juce::HeapBlock<float> mono ((size_t) blockSize);

    for (juce::int64 start = 0; start < length; start += blockSize)
    {
        if (shouldStop && shouldStop())
            return MonoReadEnd::stopped;

        const auto count = (int) std::min<juce::int64> (blockSize, length - start);
        if (!reader.read (&buffer, 0, count, start, true, true))
            return MonoReadEnd::readFailed;

        mixToMono (buffer, count, mono.get());
        consume (mono.get(), count);
    }
    return MonoReadEnd::finished;
}

} // namespace orvanthe
