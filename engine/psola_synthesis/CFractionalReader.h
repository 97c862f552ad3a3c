#pragma once

#include "foundation/CTArray.h"

#include <cmath>

namespace PSOLASynthForLumoraPro
{

// Reads a grain between input samples: a 12-tap Kaiser-windowed sinc (beta 7,
// error below -70 dB up to 12 kHz at 44.1 kHz), its taps taken from a table
// of kSteps fractions per sample built at creation.
class CFractionalReader
{
public:
    // Taps on either side of the point read.
    static constexpr int kWing = 6;
    static constexpr int kTaps = 2 * kWing;
    static constexpr int kSteps = 512;

    // The weights of the kTaps input samples nearest a point, from the
    // sample first inputs off the one the point lies past.
    struct Taps
    {
        const float* weights;
        int first;

        int last() const { return first + kTaps - 1; }
    };

    bool initialise();
    // fraction on the nearest of the table's steps.
    static double onStep(double fraction) { return std::floor(fraction * kSteps + 0.5) / kSteps; }
    // The taps that read fraction (-0.5 .. 0.5, on the steps) samples later.
    Taps taps(double fraction) const
    {
        // A point before its sample lies past the one before that.
        const bool before = fraction < 0.0;
        const double past = before ? fraction + 1.0 : fraction;
        return {m_table + static_cast<int>(past * kSteps + 0.5) * kTaps, before ? -kWing : 1 - kWing};
    }
    // dst[j] = the input at x + j read through taps, for j below count; reads
    // x + taps.first up to x + count + taps.first + kTaps - 2.
    static void read(const float* x, const Taps& taps, float* dst, int count);

private:
    static void fillTaps(float* taps, double fraction);

    // Per step of the fraction from 0 to 1.
    CTArray<float> m_table;
};

} // namespace PSOLASynthForLumoraPro
