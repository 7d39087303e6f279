#include "engine/WaveformPyramid.h"

#include "engine/MonoMix.h"
#include "model/SharedFormatManager.h"

#include <algorithm>
#include <stdexcept>

namespace orvanthe
{
namespace
{

using Sample = std::int16_t;

WaveformPyramid::Level finestLevel (const std::vector<Sample>& samples)
{
    const auto perBin = (size_t) WaveformPyramid::finestSamplesPerBin;
    const auto bins = (samples.size() + perBin - 1) / perBin;

    WaveformPyramid::Level level;
    level.samplesPerBin = WaveformPyramid::finestSamplesPerBin;
    level.minima.resize (bins);
    level.maxima.resize (bins);

    for (size_t j = 0; j < bins; ++j)
    {
        const auto first = samples.begin() + (std::ptrdiff_t) (j * perBin);
        const auto last = samples.begin() + (std::ptrdiff_t) std::min (j * perBin + perBin, samples.size());
        const auto [lo, hi] = std::minmax_element (first, last);
        level.minima[j] = *lo;
        level.maxima[j] = *hi;
    }
    return level;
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

    std::vector<Sample> converted (WaveformPyramid::readBlockFrames);
    const auto end = readMonoBlocks (reader, WaveformPyramid::readBlockFrames, shouldCancel,
        [&] (const float* mono, int count)
        {
            // min before max sends NaN to −1 rather than into an
            // undefined conversion.
            for (int i = 0; i < count; ++i)
                converted[(size_t) i] = (Sample) (std::max (-1.0f, std::min (mono[i], 1.0f)) * 32767.0f);
            pyramid->samples.insert (pyramid->samples.end(), converted.begin(), converted.begin() + count);
        });

    if (end == MonoReadEnd::stopped || pyramid->samples.empty())
        return nullptr;
    if (end == MonoReadEnd::readFailed)
        pyramid->samples.shrink_to_fit();

    pyramid->levels.push_back (finestLevel (pyramid->samples));
    while (pyramid->levels.back().minima.size() > (size_t) WaveformPyramid::coarsestMaxBins)
    {
        if (shouldCancel && shouldCancel())
            return nullptr;
        pyramid->levels.push_back (halvedLevel (pyramid->levels.back()));
    }
    return pyramid;
}

} // namespace

std::shared_ptr<const WaveformPyramid> WaveformPyramid::build (
    const juce::File& media, const std::function<bool()>& shouldCancel)
{
    std::unique_ptr<juce::AudioFormatReader> reader (sharedFormatManager().createReaderFor (media));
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
