/*
 * Runs the rectified signal through a double-precision second-order low-pass while the attack is
 * exactly 300 ms, and through the base one-pole otherwise. The low-pass delay lines are kept per
 * channel beside the base state.
 */
#include "metering/CVU.h"

#include <algorithm>
#include <cmath>

namespace vMetering
{
namespace
{
constexpr float kFilterAttackMs = 300.0f;
} // namespace

CVU::CVU(int sampleRate, int channels, int type) : CMetering(sampleRate, channels, type)
{
    CMetering::setTimeConstant(kAttack, kFilterAttackMs);
    CMetering::setTimeConstant(kRelease, 0.0f);
    allocateZeroed(m_w1, channels);
    allocateZeroed(m_w2, channels);
    designLowPass();
}

int CVU::reset(bool keepState)
{
    CMetering::reset(keepState);
    if (!keepState)
    {
        std::fill(m_w1.data(), m_w1.data() + channels(), 0.0);
        std::fill(m_w2.data(), m_w2.data() + channels(), 0.0);
    }
    return 0;
}

void CVU::applyBallistics(float* buf, int frames)
{
    // An exact float comparison: any other attack, even 299.9 ms, takes the one-pole path.
    if (getTimeConstant(kAttack) == kFilterAttackMs)
    {
        filter(buf, frames);
        return;
    }
    CMetering::applyBallistics(buf, frames);
    const float* state = ballisticsState();
    // Seeding w1 from the one-pole reading lets a return to the filter start near the current
    // level.
    for (int c = 0; c < channels(); ++c)
        m_w1[c] = static_cast<double>(state[c]);
}

void CVU::designLowPass()
{
    const float w = 13.1946888f / static_cast<float>(sampleRate());
    const double cs = std::cos(static_cast<double>(w));
    // alpha = sin(w) / (2Q), so 1.24 is twice Q 0.62.
    const double alpha = std::sin(static_cast<double>(w)) / 1.24;
    const double a0 = 1.0 + alpha;
    m_b0 = static_cast<float>((1.0 - cs) * 0.5 / a0);
    m_b1 = static_cast<float>((1.0 - cs) / a0);
    m_b2 = m_b0;
    // The feedback terms stay double, and the recursion runs in double too.
    m_c1 = 2.0 * cs / a0;
    m_c2 = -(1.0 - alpha) / a0;
}

// The filter rings below zero after a fall; a level is never negative.
void CVU::filter(float* buf, int frames)
{
    float* state = ballisticsState();
    const int stride = channels();
    for (int c = 0; c < stride; ++c)
    {
        double w1 = m_w1[c];
        double w2 = m_w2[c];
        for (int i = c; i < frames * stride; i += stride)
        {
            const double w = static_cast<double>(buf[i]) + m_c1 * w1 + m_c2 * w2;
            const double y = m_b1 * w1 + m_b0 * w + m_b2 * w2;
            w2 = w1;
            w1 = w;
            // Only the output is clamped; the delay lines keep their unclamped values.
            buf[i] = y > 0.0 ? static_cast<float>(y) : 0.0f;
        }
        state[c] = static_cast<float>(w2);
        m_w1[c] = w1;
        m_w2[c] = w2;
    }
}
} // namespace vMetering
