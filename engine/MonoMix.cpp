#include "engine/MonoMix.h"

#include <algorithm>

#if JUCE_USE_SSE_INTRINSICS
#include <xmmintrin.h>
#endif

namespace orvanthe
{
namespace
{

// Mixes are made this many frames at a time where they are only passed through, so they
// stay in the first-level cache.
constexpr int mixChunk = 4096;

/** The stereo case in one pass: the overview of a long stereo track spends most of its
    time here. Same result as mixToMono: halving the sum is exact, like dividing it by two. */
juce::Range<float> stereoRange (const float* left, const float* right, int numFrames)
{
    constexpr float s = 0.5f;
    int i = 0;
    auto lo = (left[0] + right[0]) * s;
    auto hi = lo;

#if JUCE_USE_SSE_INTRINSICS
    if (numFrames >= 4)
    {
        const auto scale = _mm_set1_ps (s);
        auto vlo = _mm_set1_ps (lo), vhi = vlo;
        for (; i + 4 <= numFrames; i += 4)
        {
            const auto m = _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (left + i), _mm_loadu_ps (right + i)), scale);
            vlo = _mm_min_ps (vlo, m);
            vhi = _mm_max_ps (vhi, m);
        }
        alignas (16) float los[4], his[4];
        _mm_store_ps (los, vlo);
        _mm_store_ps (his, vhi);
        lo = *std::min_element (los, los + 4);
        hi = *std::max_element (his, his + 4);
    }
#endif

    for (; i < numFrames; ++i)
    {
        const auto m = (left[i] + right[i]) * s;
        lo = std::min (lo, m);
        hi = std::max (hi, m);
    }
    return { lo, hi };
}

} // namespace

void mixToMono (const juce::AudioBuffer<float>& source, int startFrame, int numFrames, float* dest)
{
    const auto channels = source.getNumChannels();
    if (channels <= 0)
    {
        juce::FloatVectorOperations::clear (dest, numFrames);
        return;
    }

    // The sum divided by the count, not each channel scaled: the two differ for 3, 5, 6 and 7
    // channels.
    juce::FloatVectorOperations::copy (dest, source.getReadPointer (0, startFrame), numFrames);
    for (int ch = 1; ch < channels; ++ch)
        juce::FloatVectorOperations::add (dest, source.getReadPointer (ch, startFrame), numFrames);
    if (channels > 1)
    {
        const auto n = (float) channels;
        for (int i = 0; i < numFrames; ++i)
            dest[i] /= n;
    }
}

juce::Range<float> monoRange (const juce::AudioBuffer<float>& source, int startFrame, int numFrames)
{
    if (numFrames <= 0)
        return {};

    switch (source.getNumChannels())
    {
        case 1:
            return juce::FloatVectorOperations::findMinAndMax (
                source.getReadPointer (0, startFrame), numFrames);
        case 2:
            return stereoRange (
                source.getReadPointer (0, startFrame), source.getReadPointer (1, startFrame), numFrames);
        default:
            break;
    }

    float mono[mixChunk];
    juce::Range<float> range;
    for (int offset = 0; offset < numFrames; offset += mixChunk)
    {
        const auto frames = std::min (mixChunk, numFrames - offset);
        mixToMono (source, startFrame + offset, frames, mono);
        const auto part = juce::FloatVectorOperations::findMinAndMax (mono, frames);
        range = offset == 0 ? part : range.getUnionWith (part);
    }
    return range;
}

BlockReadEnd readBlocks (juce::AudioFormatReader& reader, int blockSize,
    const std::function<bool()>& shouldStop,
    const std::function<void (const juce::AudioBuffer<float>&, int)>& consume)
{
    if (reader.numChannels < 1)
        return BlockReadEnd::readFailed;

    const auto length = reader.lengthInSamples;
    juce::AudioBuffer<float> buffer ((int) reader.numChannels, blockSize);

    for (juce::int64 start = 0; start < length; start += blockSize)
    {
        if (shouldStop && shouldStop())
            return BlockReadEnd::stopped;

        const auto count = (int) std::min<juce::int64> (blockSize, length - start);
        if (! reader.read (&buffer, 0, count, start, true, true))
            return BlockReadEnd::readFailed;
        consume (buffer, count);
    }
    return BlockReadEnd::finished;
}

} // namespace orvanthe
