/*
 * Checks the EQ filters mostly by their effect rather than by tabulated coefficients.
 * EQSettings::coefficients turns a band and a sample rate into a biquad, and responseDb evaluates
 * that biquad at a chosen frequency, so the shape test compares decibels. The limit test compares
 * the coefficients of an out-of-range band with those of a band at the limit, and the last test
 * covers settings that must leave the signal alone.
 */
#include "model/EQSettings.h"

#include <gtest/gtest.h>
#include <cmath>
#include <complex>

namespace orvanthe
{
namespace
{

/** |H(e^jw)| in dB, evaluated directly from the transfer function. */
double responseDb (const BiquadCoefficients& c, double frequency, double sampleRate)
{
    // This is z^-1 on the unit circle: 1 at 0 Hz and -1 at half the sample rate, the two ends that
    // the shape test probes.
    const auto z1 = std::polar (1.0, -2.0 * M_PI * frequency / sampleRate);
    const auto z2 = z1 * z1;
    // a0 stays in the denominator, so the coefficients need not be normalised to a0 = 1.
    const auto h = (c.b0 + c.b1 * z1 + c.b2 * z2) / (c.a0 + c.a1 * z1 + c.a2 * z2);
    return 20.0 * std::log10 (std::abs (h));
}

EQBand band (int kind, double frequency, double gain, double q = 1.0)
{
    return EQBand { 1, kind, frequency, gain, q };
}

TEST (EQSettings, NeutralHoldsFiveFlatBandsInOrder)
{
    const auto& bands = EQSettings::neutral().bands;
    ASSERT_EQ (bands.size(), 5u);
    const double frequencies[] = { 80, 250, 900, 3000, 8000 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (bands[(size_t) i].id, i + 1);
        EXPECT_EQ (bands[(size_t) i].frequency, frequencies[i]);
        EXPECT_EQ (bands[(size_t) i].gain, 0.0);
    }
    EXPECT_EQ (bands.front().kind, EQBand::LowShelf);
    EXPECT_EQ (bands.back().kind, EQBand::HighShelf);
}

TEST (EQSettings, ResponseAtCentreDcAndNyquistMatchesTheShape)
{
    constexpr double rate = 48000.0;
    for (const double gain : { -12.0, 6.0, 18.0 })
    {
        const auto peak = EQSettings::coefficients (band (EQBand::Peak, 1000.0, gain, 2.0), rate);
        EXPECT_NEAR (responseDb (peak, 1000.0, rate), gain, 1e-9);
        EXPECT_NEAR (responseDb (peak, 0.0, rate), 0.0, 1e-9);
        EXPECT_NEAR (responseDb (peak, rate / 2, rate), 0.0, 1e-6);

        const auto low = EQSettings::coefficients (band (EQBand::LowShelf, 200.0, gain), rate);
        EXPECT_NEAR (responseDb (low, 0.0, rate), gain, 1e-9);
        EXPECT_NEAR (responseDb (low, rate / 2, rate), 0.0, 1e-6);
        EXPECT_NEAR (responseDb (low, 200.0, rate), gain / 2, 1e-6); // a shelf is half-way at its corner

        const auto high = EQSettings::coefficients (band (EQBand::HighShelf, 5000.0, gain), rate);
        EXPECT_NEAR (responseDb (high, 0.0, rate), 0.0, 1e-9);
        EXPECT_NEAR (responseDb (high, rate / 2, rate), gain, 1e-6);
    }
}

TEST (EQSettings, LimitsFrequencyGainAndQ)
{
    // Exact comparison works because a limited value goes through the same arithmetic as the limit
    // itself.
    const auto same = [] (const BiquadCoefficients& x, const BiquadCoefficients& y) {
        return x.b0 == y.b0 && x.b1 == y.b1 && x.b2 == y.b2 && x.a0 == y.a0 && x.a1 == y.a1 && x.a2 == y.a2;
    };
    struct Case
    {
        EQBand given, computedAs;
        double rate;
    };
    // Gain stops at ±18 dB, frequency at 20 and 20000 Hz, and a peak's q at 0.3 and 8. At a rate
    // of 32000 the ceiling drops to 15999, 1 Hz under half the rate. The two shelf rows pair
    // different q values because q has no effect on a shelf.
    const Case cases[] = {
        { band (EQBand::Peak, 1000, 24), band (EQBand::Peak, 1000, 18), 44100 },
        { band (EQBand::Peak, 1000, -30), band (EQBand::Peak, 1000, -18), 44100 },
        { band (EQBand::Peak, 5, 6), band (EQBand::Peak, 20, 6), 44100 },
        { band (EQBand::Peak, 30000, 6), band (EQBand::Peak, 20000, 6), 48000 },
        { band (EQBand::Peak, 20000, 6), band (EQBand::Peak, 15999, 6), 32000 },
        { band (EQBand::Peak, 1000, 6, 0.1), band (EQBand::Peak, 1000, 6, 0.3), 44100 },
        { band (EQBand::Peak, 1000, 6, 20), band (EQBand::Peak, 1000, 6, 8), 44100 },
        { band (EQBand::LowShelf, 100, 6, 0.1), band (EQBand::LowShelf, 100, 6, 5), 44100 },
        { band (EQBand::HighShelf, 9000, 6, 7), band (EQBand::HighShelf, 9000, 6, 1), 44100 },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (same (EQSettings::coefficients (c.given, c.rate), EQSettings::coefficients (c.computedAs, c.rate)))
            << c.given.frequency << " Hz " << c.given.gain << " dB q " << c.given.q;

    // At 48000 half the rate is 24000, so 20000 Hz is kept; equal results here would mean a
    // ceiling that ignores the rate.
    EXPECT_FALSE (same (EQSettings::coefficients (band (EQBand::Peak, 20000, 6), 48000),
                        EQSettings::coefficients (band (EQBand::Peak, 15999, 6), 48000)));
}

TEST (EQSettings, FlatGainAndUnknownKindsPassThrough)
{
    for (const int kind : { EQBand::LowShelf, EQBand::Peak, EQBand::HighShelf })
    {
        const auto c = EQSettings::coefficients (band (kind, 700, 0.0, 3.0), 44100);
        // Equal numerator and denominator cancel to a gain of 1 at every frequency, whatever a0
        // is.
        EXPECT_DOUBLE_EQ (c.b0, c.a0);
        EXPECT_DOUBLE_EQ (c.b1, c.a1);
        EXPECT_DOUBLE_EQ (c.b2, c.a2);
    }
    // Neither value is a known kind, so the 12 dB is ignored and the result is the exact identity
    // filter.
    for (const int kind : { 7, -1 })
    {
        const auto c = EQSettings::coefficients (band (kind, 700, 12.0), 44100);
        EXPECT_EQ (c.b0, 1.0);
        EXPECT_EQ (c.b1, 0.0);
        EXPECT_EQ (c.b2, 0.0);
        EXPECT_EQ (c.a0, 1.0);
        EXPECT_EQ (c.a1, 0.0);
        EXPECT_EQ (c.a2, 0.0);
    }
}

} // namespace
} // namespace orvanthe
