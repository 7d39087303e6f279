#include "engine/WaveformLoader.h"

#include "engine/MonoMix.h"
#include "model/DurableFile.h"
#include "model/SharedFormatManager.h"

#include <algorithm>

namespace orvanthe
{
namespace
{

constexpr char cacheMagic[4] = { 'K', 'P', 'L', 'T' };
constexpr int cacheVersion = 2;
constexpr int headerSize = 12;
constexpr juce::int64 fullCacheSize = headerSize + 8 * (juce::int64) WaveformPeaks::binCount;

// Bounds the decoding memory to one buffer of this many frames per channel.
constexpr int readBlockFrames = 262144;

/** The first frame of every bin, plus the track length as the end of the last one.
    Found with the same division that assigns a frame to its bin, so the boundaries agree
    with it frame for frame. */
std::vector<juce::int64> binStarts (juce::int64 length)
{
    const auto bins = WaveformPeaks::binCount;
    const auto width = (double) length / bins;
    const auto binOf = [width] (juce::int64 frame) { return (juce::int64) ((double) frame / width); };

    std::vector<juce::int64> starts ((size_t) bins + 1, length);
    for (int b = 0; b < bins; ++b)
    {
        auto f = std::clamp ((juce::int64) std::ceil (b * width), (juce::int64) 0, length);
        while (f > 0 && binOf (f - 1) >= b)
            --f;
        while (f < length && binOf (f) < b)
            ++f;
        starts[(size_t) b] = f;
    }
    return starts;
}

struct Computation
{
    WaveformPeaks peaks;
    bool complete = true;
};

Computation computePeaks (juce::AudioFormatReader& reader)
{
    Computation result;
    const auto length = reader.lengthInSamples;
    if (length < 1)
        return result;

    auto& minima = result.peaks.minima;
    auto& maxima = result.peaks.maxima;
    minima.assign (WaveformPeaks::binCount, 0.0f);
    maxima.assign (WaveformPeaks::binCount, 0.0f);

    const auto starts = binStarts (length);
    juce::int64 position = 0;
    size_t bin = 0;

    // Clamping is monotonic and both extremes start at 0, so clamping a bin's extremes
    // gives what clamping every sample would, at a fraction of the cost.
    const auto end = readBlocks (reader, readBlockFrames, {},
        [&] (const juce::AudioBuffer<float>& block, int count)
        {
            const auto blockStart = position;
            const auto blockEnd = blockStart + count;
            while (position < blockEnd)
            {
                while (starts[bin + 1] <= position)
                    ++bin;
                const auto spanEnd = std::min (starts[bin + 1], blockEnd);
                const auto range
                    = monoRange (block, (int) (position - blockStart), (int) (spanEnd - position));
                minima[bin] = std::min (minima[bin], std::max (range.getStart(), -1.0f));
                maxima[bin] = std::max (maxima[bin], std::min (range.getEnd(), 1.0f));
                position = spanEnd;
            }
        });

    result.complete = end == BlockReadEnd::finished;
    return result;
}

juce::MemoryBlock encodeCache (const WaveformPeaks& peaks)
{
    juce::MemoryOutputStream out;
    out.write (cacheMagic, sizeof (cacheMagic));
    out.writeInt (cacheVersion);
    out.writeInt ((int) peaks.minima.size());
    for (auto v : peaks.minima)
        out.writeFloat (v);
    for (auto v : peaks.maxima)
        out.writeFloat (v);
    return out.getMemoryBlock();
}

/** Failures are ignored: the peaks are simply computed again next time. */
void writeCache (const juce::File& cacheFile, const WaveformPeaks& peaks)
{
    const auto bytes = encodeCache (peaks);
    replaceFileDurably (cacheFile, bytes.getData(), bytes.getSize());
}

} // namespace

std::optional<WaveformPeaks> WaveformLoader::readCache (const juce::File& file)
{
    // The size is checked before reading, so a large foreign file is never loaded.
    if (! file.existsAsFile() || file.getSize() != fullCacheSize)
        return std::nullopt;

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || (juce::int64) data.getSize() != fullCacheSize)
        return std::nullopt;

    juce::MemoryInputStream in (data, false);
    char magic[4] {};
    in.read (magic, sizeof (magic));
    if (! std::equal (std::begin (magic), std::end (magic), std::begin (cacheMagic)))
        return std::nullopt;
    if (in.readInt() != cacheVersion || in.readInt() != WaveformPeaks::binCount)
        return std::nullopt;

    WaveformPeaks peaks;
    peaks.minima.resize (WaveformPeaks::binCount);
    peaks.maxima.resize (WaveformPeaks::binCount);
    for (auto& v : peaks.minima)
        v = in.readFloat();
    for (auto& v : peaks.maxima)
        v = in.readFloat();
    return peaks;
}

std::optional<WaveformLoader::Result> WaveformLoader::load (
    const juce::File& media, const juce::File& cacheFile)
{
    if (auto cached = readCache (cacheFile))
        return Result { std::move (*cached) };

    Computation computed;
    {
        auto reader = openMediaReader (media);
        if (reader == nullptr)
            return std::nullopt;
        computed = computePeaks (*reader);
    }

    if (computed.complete)
        writeCache (cacheFile, computed.peaks);

    return Result { std::move (computed.peaks) };
}

} // namespace orvanthe
