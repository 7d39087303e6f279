/*
 * Supplies the starting five-band equaliser and turns one band into the coefficients of a
 * second-order filter. Frequency, gain and, for a peak, Q are first limited to a workable range,
 * then the band's kind selects the formulas. The result is not divided by a0, so whoever runs the
 * filter has to do that.
 */
#include "model/EQSettings.h"

#include <algorithm>
#include <cmath>

namespace orvanthe
{

const EQSettings& EQSettings::neutral()
{
    static const EQSettings settings { { { 1, EQBand::LowShelf, 80.0, 0.0, 1.0 },
                                         { 2, EQBand::Peak, 250.0, 0.0, 1.0 },
                                         { 3, EQBand::Peak, 900.0, 0.0, 1.0 },
                                         { 4, EQBand::Peak, 3000.0, 0.0, 1.0 },
                                         { 5, EQBand::HighShelf, 8000.0, 0.0, 1.0 } } };
    return settings;
}

BiquadCoefficients EQSettings::coefficients (const EQBand& band, double sampleRate)
{
    const auto f = std::min (std::max (band.frequency, 20.0), 20000.0);
    const auto g = std::min (std::max (band.gain, -18.0), 18.0);
    // A is the square root of the linear gain, as the formulas apply it twice: 6 dB gives about
    // 1.41, and its square, 2.0, is the gain at a peak's centre. At 0 dB, A is 1, numerator and
    // denominator match, and the band changes nothing.
    const auto A = std::pow (10.0, g / 40.0);
    // Staying 1 Hz below half the sample rate keeps sinW, and so alpha, above zero: at 32000 Hz, a
    // 20000 Hz band is moved to 15999.
    const auto fLimited = std::min (sampleRate / 2.0 - 1.0, f);
    const auto w0 = 2.0 * M_PI * fLimited / sampleRate;
    const auto cosW = std::cos (w0);
    const auto sinW = std::sin (w0);

    BiquadCoefficients c;

    if (band.kind == EQBand::Peak)
    {
        const auto q = std::min (std::max (band.q, 0.3), 8.0);
        const auto alpha = sinW / (2.0 * q);
        c.b0 = 1.0 + alpha * A;
        c.b1 = -2.0 * cosW;
        c.b2 = 1.0 - alpha * A;
        c.a0 = 1.0 + alpha / A;
        c.a1 = -2.0 * cosW;
        c.a2 = 1.0 - alpha / A;
    }
    else if (band.kind == EQBand::LowShelf || band.kind == EQBand::HighShelf)
    {
        // Shelf slope 1: the band's Q plays no part.
        const auto alpha = sinW / 2.0 * std::sqrt (2.0);
        const auto beta = 2.0 * std::sqrt (A) * alpha;

        // The low shelf reaches the full gain, A squared, at 0 Hz and falls to 1 at half the
        // sample rate; the high shelf mirrors it by flipping the cosine's signs.
        if (band.kind == EQBand::LowShelf)
        {
            c.b0 = A * ((A + 1) - (A - 1) * cosW + beta);
            c.b1 = 2 * A * ((A - 1) - (A + 1) * cosW);
            c.b2 = A * ((A + 1) - (A - 1) * cosW - beta);
            c.a0 = (A + 1) + (A - 1) * cosW + beta;
            c.a1 = -2 * ((A - 1) + (A + 1) * cosW);
            c.a2 = (A + 1) + (A - 1) * cosW - beta;
        }
        else
        {
            c.b0 = A * ((A + 1) + (A - 1) * cosW + beta);
            c.b1 = -2 * A * ((A - 1) + (A + 1) * cosW);
            c.b2 = A * ((A + 1) + (A - 1) * cosW - beta);
            c.a0 = (A + 1) - (A - 1) * cosW + beta;
            c.a1 = 2 * ((A - 1) - (A + 1) * cosW);
            c.a2 = (A + 1) - (A - 1) * cosW - beta;
        }
    }

    return c;
}

} // namespace orvanthe
