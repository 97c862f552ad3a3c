#pragma once

#include "foundation/CTArray.h"

namespace PSOLASynthForLumoraPro
{

// Reads a grain between input samples: a 12-tap Kaiser-windowed sinc (beta 7,
// error below -70 dB up to 12 kHz at 44.1 kHz), its taps taken from a table
// of kSteps fractions per sample built at creation.
class CFractionalReader
{
public:
    // Taps on either side of the sample read.
    static constexpr int kWing = 6;
    static constexpr int kTaps = 2 * kWing;
    static constexpr int kSteps = 512;

    bool initialise();
    // The taps that read fraction (-0.5 .. 0.5, on the steps) samples later.
    const float* taps(double fraction) const
    {
        return m_table + static_cast<int>((fraction + 0.5) * kSteps + 0.5) * kTaps;
    }
    // dst[j] = the input at x + j read through taps, for j below count; reads
    // x - kWing + 1 up to x + count + kWing - 1.
    static void read(const float* x, const float* taps, float* dst, int count);

private:
    static void fillTaps(float* taps, double fraction);

    // Per step of the fraction from -0.5 to 0.5.
    CTArray<float> m_table;
};

} // namespace PSOLASynthForLumoraPro
