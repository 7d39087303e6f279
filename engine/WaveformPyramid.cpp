#include "engine/WaveformPyramid.h"

#include "engine/MonoMix.h"
#include "model/SharedFormatManager.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <sys/mman.h>

namespace orvanthe
{
namespace
{

constexpr std::size_t largeArrayBytes = 1 << 20;
constexpr std::size_t hugePageBytes = 2 << 20;
constexpr int chunk = 4096; // frames converted at a time, in the cache

using Sample = std::int16_t;

/** A mono value clipped (a NaN as 1), scaled to full scale and truncated, as the samples are
    defined; written so that a loop of it vectorises. */
inline Sample toSample (float mono)
{
    auto value = mono < 1.0f ? mono : 1.0f;
    value = value > -1.0f ? value : -1.0f;
    return (Sample) (value * 32767.0f);
}

/** Appends the finest level's bins of `count` samples; `samples` starts a bin. */
void appendFinestBins (const Sample* samples, int count, WaveformPyramid::Level& level)
{
    constexpr int perBin = WaveformPyramid::finestSamplesPerBin;

    // Plain loops over at most 32 samples, which the compiler turns into vector min/max.
    for (int first = 0; first < count; first += perBin)
    {
        const auto last = std::min (first + perBin, count);
        auto lo = samples[first], hi = samples[first];
        for (auto i = first + 1; i < last; ++i)
        {
            lo = std::min (lo, samples[i]);
            hi = std::max (hi, samples[i]);
        }
        level.minima.push_back (lo);
        level.maxima.push_back (hi);
    }
}

WaveformPyramid::Level halvedLevel (const WaveformPyramid::Level& finer)
{
    const auto finerBins = finer.minima.size();
    const auto bins = (finerBins + 1) / 2;

    WaveformPyramid::Level level;
    level.samplesPerBin = finer.samplesPerBin * 2;
    level.minima.resize (bins);
    level.maxima.resize (bins);

    for (size_t j = 0; j < bins; ++j)
    {
        const auto a = 2 * j;
        const auto b = std::min (a + 1, finerBins - 1);
        level.minima[j] = std::min (finer.minima[a], finer.minima[b]);
        level.maxima[j] = std::max (finer.maxima[a], finer.maxima[b]);
    }
    return level;
}

std::shared_ptr<const WaveformPyramid> buildFrom (
    juce::AudioFormatReader& reader, const std::function<bool()>& shouldCancel)
{
    const auto length = reader.lengthInSamples;
    if (length < 1)
        return nullptr;

    auto pyramid = std::make_shared<WaveformPyramid>();
    pyramid->sampleRate = reader.sampleRate;
    pyramid->samples.reserve ((size_t) length);
    WaveformPyramid::Level finest;
    const auto bins
        = ((size_t) length + WaveformPyramid::finestSamplesPerBin - 1) / WaveformPyramid::finestSamplesPerBin;
    finest.minima.reserve (bins);
    finest.maxima.reserve (bins);

    // The finest bins are taken from each chunk while it is in the cache; every chunk but the
    // last starts and ends on a bin's edge.
    static_assert (chunk % WaveformPyramid::finestSamplesPerBin == 0 && WaveformPyramid::readBlockFrames % chunk == 0);

    auto& samples = pyramid->samples;
    const auto end = readBlocks (reader, WaveformPyramid::readBlockFrames, shouldCancel,
        [&samples, &finest] (const juce::AudioBuffer<float>& block, int count)
        {
            float scaled[chunk];
            for (int offset = 0; offset < count; offset += chunk)
            {
                const auto frames = std::min (chunk, count - offset);
                const auto first = samples.size();
                samples.resize (first + (size_t) frames); // within the reserved room, left unset
                auto* dest = samples.data() + first;
                if (block.getNumChannels() == 2)
                {
                    // The stereo mix in the same pass: halving the sum is exact, as mixToMono's
                    // division by two is.
                    const auto* left = block.getReadPointer (0, offset);
                    const auto* right = block.getReadPointer (1, offset);
                    for (int i = 0; i < frames; ++i)
                        dest[i] = toSample ((left[i] + right[i]) * 0.5f);
                }
                else
                {
                    mixToMono (block, offset, frames, scaled);
                    for (int i = 0; i < frames; ++i)
                        dest[i] = toSample (scaled[i]);
                }
                appendFinestBins (dest, frames, finest);
            }
        });

    if (end == BlockReadEnd::stopped || pyramid->samples.empty())
        return nullptr;
    if (end == BlockReadEnd::readFailed)
    {
        pyramid->samples.shrink_to_fit();
        finest.minima.shrink_to_fit();
        finest.maxima.shrink_to_fit();
    }

    pyramid->levels.push_back (std::move (finest));
    while (pyramid->levels.back().minima.size() > (size_t) WaveformPyramid::coarsestMaxBins)
    {
        if (shouldCancel && shouldCancel())
            return nullptr;
        pyramid->levels.push_back (halvedLevel (pyramid->levels.back()));
    }
    return pyramid;
}

} // namespace

void* allocatePyramidArray (std::size_t bytes)
{
    if (bytes < largeArrayBytes)
        return ::operator new (bytes);

    const auto rounded = (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
    void* const array = std::aligned_alloc (hugePageBytes, rounded);
    if (array == nullptr)
        throw std::bad_alloc();
    // Only advice: where the system has no huge pages to give, the pages are simply small.
    madvise (array, rounded, MADV_HUGEPAGE);
    return array;
}

void releasePyramidArray (void* array, std::size_t bytes) noexcept
{
    if (bytes < largeArrayBytes)
        ::operator delete (array);
    else
        std::free (array);
}

std::shared_ptr<const WaveformPyramid> WaveformPyramid::build (
    const juce::File& media, const std::function<bool()>& shouldCancel)
{
    auto reader = openMediaReader (media);
    if (reader == nullptr)
        return nullptr;

    // A length from a damaged header can ask for more than the machine has; that is a
    // track without a pyramid, not a crash of the worker.
    try
    {
        return buildFrom (*reader, shouldCancel);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    catch (const std::length_error&)
    {
        return nullptr;
    }
}

} // namespace orvanthe
