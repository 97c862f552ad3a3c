/*
 * Builds a windowed sinc table and its per-entry differences, then reads input between samples in
 * fixed point. initialise must run before interpolate. Tap phases start from the offset's fraction
 * and step by m_step through the table: the left wing goes backward from index n, the right wing
 * forward from n + 1. reach counts the right wing the same way.
 */
#include "engine/psola_synthesis/CSincInterpolator.h"

#include "engine/resample/CKaiserWindow.h"

#include <algorithm>
#include <cmath>

namespace PSOLASynthForLumoraPro
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int kLength = 768;
constexpr int kResolution = 256; // entries per zero crossing
constexpr float kKaiserBeta = 9.0f;
constexpr float kCutoff = 0.90234375f;
constexpr int kFixedShift = 15;
constexpr int kPhaseSteps = 128; // fractional steps between table entries
constexpr int kPhaseShift = 7;
constexpr int kPhaseEnd = kLength * kPhaseSteps;
} // namespace

long long fixedOffset(float offset, bool rounded)
{
    // Scales, then truncates toward zero; 3e-5 becomes 0 truncated but 1 rounded.
    return static_cast<long long>(static_cast<double>(offset) * CSincInterpolator::kFixedOne + (rounded ? 0.5 : 0.0));
}

bool CSincInterpolator::initialise(int channels)
{
    if (!m_table.allocate(kLength) || !m_delta.allocate(kLength) || !m_leftTaps.allocate(kLength) ||
        !m_rightTaps.allocate(kLength) || !m_values.allocate(channels))
        return false;
    // At t = 0 the sinc term tends to the cutoff, so the centre entry is set directly and takes no
    // window.
    m_table[0] = kCutoff;
    for (int j = 1; j < kLength; ++j)
    {
        const double t = static_cast<double>(j) / kResolution;
        const double sinc = std::sin(kPi * t * kCutoff) / (kPi * t);
        m_table[j] = static_cast<float>(CKaiserWindow::value(kKaiserBeta, j, kLength) * sinc);
    }
    for (int j = 0; j + 1 < kLength; ++j)
        m_delta[j] = m_table[j + 1] - m_table[j];
    // There is no next entry, so weights in the last entry stay at its value.
    m_delta[kLength - 1] = 0.0f;
    return true;
}

int CSincInterpolator::setPitch(float pitch)
{
    // Above 1 the filter's cut-off follows the reading speed, and the gain
    // makes up for the denser taps.
    const float entries = std::min(static_cast<float>(kResolution), kResolution / pitch);
    // Pitch 1 gives 32768, one zero crossing per input sample; pitch 2 gives 16384, so twice as
    // many input samples are read. Pitch below 1 stays at 32768.
    m_step = static_cast<int>(entries * kPhaseSteps + 0.5f);
    m_gain = pitch < 1.0f ? 0.99f : 0.99f / pitch;
    return m_step;
}

int CSincInterpolator::rightStart(int fraction) const
{
    // With no fraction, the sample at n is the left wing's tap at phase 0, so the right wing
    // begins one step on.
    return fraction != 0 ? (m_step * (kFixedOne - fraction)) >> kFixedShift : m_step;
}

void CSincInterpolator::interpolate(const CGuardedChannels& input, long long offset, int base)
{
    const int n = base + static_cast<int>(offset >> kFixedShift);
    const int fraction = static_cast<int>(offset & (kFixedOne - 1));
    const auto weight = [this](int phase) {
        const int entry = phase >> kPhaseShift;
        const float part = static_cast<float>(phase & (kPhaseSteps - 1)) * (1.0f / kPhaseSteps);
        return m_table[entry] + part * m_delta[entry];
    };

    int left = 0;
    // At pitch 1 with fraction 16384, each wing gets phases 16384, 49152 and 81920: six taps.
    for (int v = (m_step * fraction) >> kFixedShift; v < kPhaseEnd; v += m_step)
        m_leftTaps[left++] = weight(v);
    int right = 0;
    for (int v = rightStart(fraction); v < kPhaseEnd - kPhaseSteps; v += m_step)
        m_rightTaps[right++] = weight(v);

    for (int c = 0; c < input.channels(); ++c)
    {
        const float* x = input[c] + n;
        float sum = 0.0f;
        for (int i = 0; i < left; ++i)
            sum += x[-i] * m_leftTaps[i];
        for (int i = 0; i < right; ++i)
            sum += x[i + 1] * m_rightTaps[i];
        m_values[c] = m_gain * sum;
    }
}

int CSincInterpolator::reach(long long offset, int base) const
{
    const int n = base + static_cast<int>(offset >> kFixedShift);
    const int start = rightStart(static_cast<int>(offset & (kFixedOne - 1)));
    // This is the right-wing loop's count; its taps read up to x[right], so one past is n + right
    // + 1.
    const int right = start < kPhaseEnd - kPhaseSteps ? (kPhaseEnd - kPhaseSteps - 1 - start) / m_step + 1 : 0;
    return n + right + 1;
}

} // namespace PSOLASynthForLumoraPro
