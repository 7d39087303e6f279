#include "engine/WaveformPyramid.h"

#include "engine/MonoMix.h"
#include "model/SharedFormatManager.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

#if JUCE_USE_SSE_INTRINSICS
#include <emmintrin.h>
#endif

namespace orvanthe
{
namespace
{

constexpr std::size_t largeArrayBytes = 1 << 20;
constexpr std::size_t hugePageBytes = 2 << 20;
constexpr int chunk = 4096; // frames converted at a time, in the cache
constexpr std::size_t populateStep = 2 << 20;

using Sample = std::int16_t;

/** Faults in the pages of [from, from + bytes) for writing in one call: on a virtual machine
    a fault per page costs more than the writing. Only a hint; without it (Linux before 5.14)
    the pages come as they are written. */
void populate (const void* from, std::size_t bytes) noexcept
{
    static const auto page = (std::uintptr_t) sysconf (_SC_PAGESIZE);
    const auto first = (std::uintptr_t) from / page * page;
    const auto end = ((std::uintptr_t) from + bytes + page - 1) / page * page;
    madvise (reinterpret_cast<void*> (first), end - first, MADV_POPULATE_WRITE);
}

/** Grows `array` by `count`, left unset, within its reserved room, and returns the new part.
    Whenever its end passes into another stretch of populateStep bytes, that stretch is
    populated, but never beyond the room: the room comes from the header, which may promise
    far more than the file holds. */
Sample* grow (WaveformPyramid::Samples& array, std::size_t count)
{
    const auto first = array.size();
    array.resize (first + count);
    auto* const dest = array.data() + first;
    const auto from = first * sizeof (Sample), to = (first + count) * sizeof (Sample);
    const auto room = array.capacity() * sizeof (Sample);
    if (first == 0 || (from - 1) / populateStep != (to - 1) / populateStep)
        populate (dest, std::min ((to - 1) / populateStep * populateStep + populateStep, room) - from);
    return dest;
}

/** A mono value clipped (a NaN as 1), scaled to full scale and truncated, as the samples are
    defined. */
inline Sample toSample (float mono)
{
    auto value = mono < 1.0f ? mono : 1.0f;
    value = value > -1.0f ? value : -1.0f;
    return (Sample) (value * 32767.0f);
}

/** toSample of the mix of each pair of values, (left + right) / 2. The compiler does not
    vectorise toSample's comparisons itself (they may trap), so the bulk is done by hand. */
void toSamples (const float* left, const float* right, int count, Sample* dest)
{
    int i = 0;
#if JUCE_USE_SSE_INTRINSICS
    // minps and maxps give their second operand where the first is NaN, as toSample does.
    const auto half = _mm_set1_ps (0.5f), one = _mm_set1_ps (1.0f), minusOne = _mm_set1_ps (-1.0f),
               fullScale = _mm_set1_ps (32767.0f);
    const auto scaled = [&] (int from)
    {
        const auto mix = _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (left + from), _mm_loadu_ps (right + from)), half);
        return _mm_cvttps_epi32 (_mm_mul_ps (_mm_max_ps (_mm_min_ps (mix, one), minusOne), fullScale));
    };
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dest + i), _mm_packs_epi32 (scaled (i), scaled (i + 4)));
#endif
    for (; i < count; ++i)
        dest[i] = toSample ((left[i] + right[i]) * 0.5f);
}

/** Appends the finest level's bins of `count` samples; `samples` starts a bin. */
void appendFinestBins (const Sample* samples, int count, WaveformPyramid::Level& level)
{
    constexpr int perBin = WaveformPyramid::finestSamplesPerBin;
    const auto bins = (count + perBin - 1) / perBin;
    auto* const minima = grow (level.minima, (size_t) bins);
    auto* const maxima = grow (level.maxima, (size_t) bins);
    int bin = 0;
#if JUCE_USE_SSE_INTRINSICS
    // Whole bins eight samples a step; the compiler does not vectorise this on its own.
    static_assert (perBin % 8 == 0);
    const auto across = [] (__m128i v, auto op)
    {
        v = op (v, _mm_shuffle_epi32 (v, 0x4e));
        v = op (v, _mm_shuffle_epi32 (v, 0xb1));
        v = op (v, _mm_shufflelo_epi16 (v, 0xb1));
        return (Sample) _mm_cvtsi128_si32 (v);
    };
    const auto lower = [] (__m128i a, __m128i b) { return _mm_min_epi16 (a, b); };
    const auto higher = [] (__m128i a, __m128i b) { return _mm_max_epi16 (a, b); };
    for (; (bin + 1) * perBin <= count; ++bin)
    {
        const auto* eights = reinterpret_cast<const __m128i*> (samples + bin * perBin);
        auto lo = _mm_loadu_si128 (eights), hi = lo;
        for (int i = 1; i < perBin / 8; ++i)
        {
            const auto v = _mm_loadu_si128 (eights + i);
            lo = lower (lo, v);
            hi = higher (hi, v);
        }
        minima[bin] = across (lo, lower);
        maxima[bin] = across (hi, higher);
    }
#endif
    for (; bin < bins; ++bin)
    {
        const auto first = bin * perBin;
        const auto [lo, hi] = std::minmax_element (samples + first, samples + std::min (first + perBin, count));
        minima[bin] = *lo;
        maxima[bin] = *hi;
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
    populate (level.minima.data(), bins * sizeof (Sample));
    populate (level.maxima.data(), bins * sizeof (Sample));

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
            float mono[chunk];
            for (int offset = 0; offset < count; offset += chunk)
            {
                const auto frames = std::min (chunk, count - offset);
                auto* const dest = grow (samples, (size_t) frames);
                if (block.getNumChannels() == 2)
                {
                    // Halving the sum is exact, as mixToMono's division by two is.
                    toSamples (block.getReadPointer (0, offset), block.getReadPointer (1, offset), frames, dest);
                }
                else
                {
                    // Any mix is its own pair: halving its double gives it back exactly, or an
                    // infinity of its sign, which clips alike.
                    mixToMono (block, offset, frames, mono);
                    toSamples (mono, mono, frames, dest);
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
