#pragma once

#include "engine/psola_synthesis/CGuardedChannels.h"
#include "foundation/CTArray.h"

namespace PSOLASynthForLumoraPro
{

// Reads the input between its samples through a Kaiser-windowed sinc table
// (three zero crossings of 256 entries each), with linear interpolation
// between 128 fractional steps per entry, in integer fixed point. Offsets are
// in 1/32768 samples.
class CSincInterpolator
{
public:
    static constexpr int kFixedOne = 32768;

    bool initialise(int channels);
    // The table step and gain that follow a reading speed of pitch input
    // samples per output sample; returns the step.
    int setPitch(float pitch);

    // One sample of every channel: the gain times the interpolation of input
    // at offset from index base.
    void interpolate(const CGuardedChannels& input, long long offset, int base);
    float value(int c) const { return m_values[c]; }
    // One past the last input index the interpolation at offset from base reads.
    int reach(long long offset, int base) const;

private:
    int rightStart(int fraction) const;

    CTArray<float> m_table;
    CTArray<float> m_delta;
    // Tap weights of the sample being interpolated, one wing each, and its
    // value per channel.
    CTArray<float> m_leftTaps;
    CTArray<float> m_rightTaps;
    CTArray<float> m_values;
    int m_step = 32768;
    float m_gain = 0.99f;
};

// The fixed-point offset of a position in input samples; rounded to the
// nearest 1/32768 sample, or truncated.
long long fixedOffset(float offset, bool rounded);

} // namespace PSOLASynthForLumoraPro
