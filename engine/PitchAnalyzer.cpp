#include "engine/PitchAnalyzer.h"

#include "engine/MonoMix.h"
#include "model/SharedFormatManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <juce_dsp/juce_dsp.h>

namespace orvanthe
{
namespace
{

// The accumulators span the reference keyboard; only the middle of it is analysed.
constexpr int keyboardLowest = 24;
constexpr int keyboardKeys = 84;
constexpr int analysedLowest = 33;
constexpr int analysedHighest = 96;

constexpr int harmonics = 5;
constexpr double harmonicWeights[harmonics] = { 1.0, 0.55, 0.35, 0.22, 0.15 };

// Above ~400 frames a longer loop adds cost but no information: the hop grows instead.
constexpr juce::int64 maxFramesPerPassage = 400;

using Accumulator = std::array<double, keyboardKeys>;

int frameSizeFor (juce::int64 passage)
{
    for (int size : { 16384, 8192, 4096, 2048 })
        if (passage >= size)
            return size;
    return 1024;
}

double bandLevelDb (const BiquadCoefficients& c, double cosW, double cos2W)
{
    const auto response = [cosW, cos2W] (double x0, double x1, double x2)
    { return x0 * x0 + x1 * x1 + x2 * x2 + 2.0 * (x0 * x1 + x1 * x2) * cosW + 2.0 * x0 * x2 * cos2W; };
    const auto num = response (c.b0, c.b1, c.b2);
    const auto den = response (c.a0, c.a1, c.a2);
    if (num <= 0.0 || den <= 0.0)
        return 0.0;
    return 10.0 * std::log10 (num / den);
}

/** The EQ's gain at each of the N/2 bins, or nothing when every band is within ±0.01 dB of
    flat: then the analysis weighs every bin alike and skips this work. */
std::vector<float> eqWeights (const EQSettings& eq, double sampleRate, int frameSize)
{
    const auto audible = std::any_of (
        eq.bands.begin(), eq.bands.end(), [] (const EQBand& b) { return std::abs (b.gain) >= 0.01; });
    if (! audible)
        return {};

    std::vector<BiquadCoefficients> filters;
    for (const auto& band : eq.bands)
        if (std::abs (band.gain) > 0.0001)
            filters.push_back (EQSettings::coefficients (band, sampleRate));

    std::vector<float> weights ((size_t) frameSize / 2, 1.0f);
    for (size_t k = 0; k < weights.size(); ++k)
    {
        const auto f = (double) k * sampleRate / frameSize;
        if (f < 20.0)
            continue;

        const auto w
            = 2.0 * juce::MathConstants<double>::pi * std::min (f, sampleRate / 2.0 - 1.0) / sampleRate;
        const auto cosW = std::cos (w);
        const auto cos2W = std::cos (2.0 * w);
        double levelDb = 0.0;
        for (const auto& c : filters)
            levelDb += bandLevelDb (c, cosW, cos2W);
        weights[k] = (float) std::pow (10.0, levelDb / 20.0);
    }
    return weights;
}

/** The spectrum bins searched for one harmonic of one note; lo > hi means none. */
struct BinRange
{
    int lo = 1;
    int hi = 0;
};

/** Every note's harmonic search ranges depend only on the rate and the frame size, so
    they are found once per analysis rather than once per frame. */
std::vector<std::array<BinRange, harmonics>> harmonicRanges (double sampleRate, int frameSize)
{
    const auto binWidth = sampleRate / frameSize;
    const auto topBin = frameSize / 2 - 1;

    std::vector<std::array<BinRange, harmonics>> ranges (analysedHighest - analysedLowest + 1);
    for (int m = analysedLowest; m <= analysedHighest; ++m)
    {
        const auto f0 = 440.0 * std::pow (2.0, (m - 69) / 12.0);
        for (int h = 0; h < harmonics; ++h)
        {
            const auto fh = (h + 1) * f0;
            if (fh >= sampleRate / 2.0)
                continue;
            const auto tolerance = 0.0293 * fh;
            auto lo = (int) std::lround ((fh - tolerance) / binWidth);
            auto hi = (int) std::lround ((fh + tolerance) / binWidth);
            if (lo < 2)
                lo = 1;
            hi = std::min (hi, topBin);
            ranges[(size_t) (m - analysedLowest)][(size_t) h] = { lo, hi };
        }
    }
    return ranges;
}

/** Σ weight·x over the harmonics, damped when the fundamental is weak against the
    strongest overtone (as it is for the octaves below a played note). */
double noteValue (const std::array<double, harmonics>& x)
{
    double s = 0.0;
    for (int h = 0; h < harmonics; ++h)
        s += harmonicWeights[h] * x[(size_t) h];

    const auto top = std::max ({ 0.0, x[1], x[2], x[3], x[4] });
    if (top > 0.0)
    {
        const auto ratio = std::min (1.0, x[0] / (0.5 * top));
        s *= ratio * ratio;
    }
    return s;
}

/** The 35th percentile of the positive slots: the level every note shares with the noise. */
double noiseFloor (const Accumulator& a)
{
    std::vector<double> positive;
    std::copy_if (a.begin(), a.end(), std::back_inserter (positive), [] (double v) { return v > 0.0; });
    if (positive.empty())
        return 0.0;
    std::sort (positive.begin(), positive.end());
    return positive[positive.size() * 35 / 100];
}

double subtractFloor (Accumulator& a)
{
    const auto floor = noiseFloor (a);
    double largest = 0.0;
    for (auto& v : a)
    {
        v = std::max (0.0, v - floor);
        largest = std::max (largest, v);
    }
    return largest;
}

} // namespace

PitchHeatmap PitchAnalyzer::analyze (const juce::File& file, double start, double end, const EQSettings& eq)
{
    PitchHeatmap result;
    result.start = start;
    result.end = end;

    auto reader = openMediaReader (file);
    if (reader == nullptr)
        return result;

    const auto sampleRate = reader->sampleRate;
    const auto length = reader->lengthInSamples;

    // Compared as doubles before truncating, so absurd or non-finite times stay defined.
    const auto startFrames = start * sampleRate;
    const auto first = startFrames > 0.0 ? (juce::int64) std::min (startFrames, (double) length) : 0;
    const auto wantedFrames = (end - start) * sampleRate;
    if (! (wantedFrames > 0.0))
        return result;
    const auto wanted = (juce::int64) std::min (wantedFrames, (double) length);
    const auto passage = std::min (length - first, wanted);
    if (passage <= 1024)
        return result;

    const auto frameSize = frameSizeFor (passage);
    const auto bins = frameSize / 2;
    juce::dsp::FFT fft ((int) std::lround (std::log2 (frameSize)));

    std::vector<float> window ((size_t) frameSize);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (
        window.data(), (size_t) frameSize, juce::dsp::WindowingFunction<float>::hann, true);
    const auto weights = eqWeights (eq, sampleRate, frameSize);
    const auto ranges = harmonicRanges (sampleRate, frameSize);

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, frameSize);
    std::vector<float> work ((size_t) frameSize * 2);
    std::vector<float> magnitudes ((size_t) bins);
    Accumulator heard {}, throughEq {};

    const auto hop = std::max<juce::int64> (frameSize / 2, (passage - frameSize) / maxFramesPerPassage);
    for (auto position = first; position + frameSize <= first + passage; position += hop)
    {
        if (! reader->read (&buffer, 0, frameSize, position, true, true))
            break;

        juce::FloatVectorOperations::clear (work.data(), (int) work.size());
        mixToMono (buffer, 0, frameSize, work.data());
        juce::FloatVectorOperations::multiply (work.data(), window.data(), frameSize);
        fft.performRealOnlyForwardTransform (work.data(), true);
        for (int k = 0; k < bins; ++k)
        {
            const auto re = work[(size_t) (2 * k)];
            const auto im = work[(size_t) (2 * k + 1)];
            magnitudes[(size_t) k] = std::sqrt (re * re + im * im);
        }

        for (int m = analysedLowest; m <= analysedHighest; ++m)
        {
            std::array<double, harmonics> raw {}, weighted {};
            for (int h = 0; h < harmonics; ++h)
            {
                const auto range = ranges[(size_t) (m - analysedLowest)][(size_t) h];
                if (range.lo > range.hi)
                    continue;
                const auto peak
                    = std::max_element (magnitudes.begin() + range.lo, magnitudes.begin() + range.hi + 1);
                const auto peakBin = (size_t) (peak - magnitudes.begin());
                raw[(size_t) h] = *peak;
                weighted[(size_t) h]
                    = weights.empty() ? (double) *peak : (double) (*peak * weights[peakBin]);
            }
            heard[(size_t) (m - keyboardLowest)] += noteValue (raw);
            throughEq[(size_t) (m - keyboardLowest)] += noteValue (weighted);
        }
    }

    const auto maxHeard = subtractFloor (heard);
    const auto maxThroughEq = subtractFloor (throughEq);

    // The geometric mean keeps an EQ boost visible as weights above 1.
    const auto reference = maxThroughEq > 0.0 ? std::sqrt (maxHeard) * std::sqrt (maxThroughEq) : maxHeard;
    if (reference <= 0.0)
        return result;

    for (int i = 0; i < keyboardKeys; ++i)
    {
        const auto v = std::pow (throughEq[(size_t) i] / reference, 1.6);
        if (v > 0.1)
            result.weights[i + keyboardLowest] = v;
    }
    return result;
}

} // namespace orvanthe
