/*
 * Keeps three output clocks and the resampler's rounding error, and derives each block's ratio
 * from how far the actual clock runs from the target.
 */
#include "engine/resample/CTimeLineSteering.h"

#include <algorithm>
#include <cmath>

CTimeLineSteering::CTimeLineSteering(double delay, float minimumSpan, double spanPerDrift)
    : m_delay(delay), m_minimumSpan(minimumSpan), m_spanPerDrift(spanPerDrift)
{
}

void CTimeLineSteering::reset()
{
    m_nominal = 0.0;
    m_target = 0.0;
    m_actual = 0.0;
    m_resampleError = 0.0;
    m_timingPitch = 1.0f;
}

void CTimeLineSteering::retime(float pitch, bool keepTiming)
{
    if (keepTiming)
    {
        // With delay 1000, a timing pitch of 1 and a new pitch of 2, the target moves 500 frames
        // ahead of nominal.
        m_target = m_nominal - (m_delay / pitch - m_delay / m_timingPitch);
        return;
    }
    m_target = m_nominal;
    m_timingPitch = pitch;
}

float CTimeLineSteering::delay(float pitch) const
{
    return static_cast<float>(m_delay) / (lags() ? m_timingPitch : pitch);
}

float CTimeLineSteering::ratio(float pitch) const
{
    if (std::fabs(m_actual - m_target) < 1.0)
        return pitch;
    return lean(m_actual + m_resampleError - m_target) * pitch;
}

float CTimeLineSteering::lean(double drift) const
{
    // A minimum span of 100, 4 frames per frame of drift and a drift of 50 give a span of 200 and
    // a factor of 250 / 200 = 1.25.
    const float span = std::max(m_minimumSpan, static_cast<float>(m_spanPerDrift * std::fabs(drift)));
    return static_cast<float>((span + drift) / span);
}

void CTimeLineSteering::advance(int frames, float pitch, float ratio)
{
    const float nominal = static_cast<float>(frames) / pitch;
    m_nominal += nominal;
    m_target += nominal;
    m_actual += static_cast<float>(frames) / ratio;
}

void CTimeLineSteering::settle(int produced, int frames, float ratio)
{
    // Accumulates what rounding added beyond the exact frames / ratio; ratio() adds this to the
    // actual clock.
    m_resampleError += static_cast<double>(produced) - static_cast<double>(static_cast<float>(frames) / ratio);
}
