#pragma once

#include <vector>

namespace orvanthe
{

/** One band of a track's tone EQ. */
struct EQBand
{
    enum Kind : int
    {
        LowShelf = 0,
        Peak = 1,
        HighShelf = 2
    };

    int id = 1;              // band number; commands replace a band by it
    int kind = Peak;         // other values (hand-written documents) pass sound through
    double frequency = 1000.0; // Hz
    double gain = 0.0;       // dB
    double q = 1.0;          // peaking bands only
};

inline bool operator== (const EQBand& x, const EQBand& y)
{
    return x.id == y.id && x.kind == y.kind && x.frequency == y.frequency && x.gain == y.gain && x.q == y.q;
}

inline bool operator!= (const EQBand& x, const EQBand& y) { return ! (x == y); }

/** Unnormalised biquad coefficients; each consumer divides by a0 itself. */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a0 = 1.0, a1 = 0.0, a2 = 0.0;
};

/** A track's five-band EQ. */
struct EQSettings
{
    std::vector<EQBand> bands;

    /** The five flat bands every new or unreadable EQ falls back to. Built once, thread-safe. */
    static const EQSettings& neutral();

    /** Cookbook shelf/peak coefficients with the program's limits on frequency, gain and Q.
        Pure; safe on any thread. */
    static BiquadCoefficients coefficients (const EQBand& band, double sampleRate);
};

inline bool operator== (const EQSettings& x, const EQSettings& y) { return x.bands == y.bands; }
inline bool operator!= (const EQSettings& x, const EQSettings& y) { return ! (x == y); }

} // namespace orvanthe
