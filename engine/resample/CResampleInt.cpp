/*
 * Resamples 16-bit samples with a windowed-sinc filter in fixed point. buildTable fills the
 * impulse's right half in Q15 with per-entry deltas, and coefficient interpolates it at
 * 1/128-entry positions. filterFrame sums both wings for every channel at one stream time, and
 * process steps t by inPerOut per output frame between beginCall and finishCall.
 */
#include "engine/resample/CResampleInt.h"

#include "engine/resample/CKaiserWindow.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Clamps to -32768 .. 32767, so a sum beyond full scale sticks at the limit instead of wrapping.
std::int16_t saturate(std::int64_t value)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, INT16_MIN, INT16_MAX));
}
} // namespace

CResampleInt::CResampleInt(int quality, int maxFrames, int channels)
    : CResampleBase(quality, maxFrames, channels, sizeof(std::int16_t))
{
}

VnlStatus CResampleInt::init()
{
    release();
    const long long samples = bufferFrames() * m_channels;
    // samples is checked against INT_MAX before m_frames is allocated, so the cast only sees
    // values that fit.
    const bool allocated = m_imp.allocate(m_tableLength) && m_impD.allocate(m_tableLength) &&
                           m_left.allocate(m_channels) && m_right.allocate(m_channels) && samples <= INT_MAX &&
                           m_frames.allocate(static_cast<int>(samples));
    return completeInit(allocated, m_frames);
}

void CResampleInt::release()
{
    for (CTArray<std::int16_t>* array : {&m_imp, &m_impD, &m_frames})
        array->release();
    m_left.release();
    m_right.release();
    attachBuffer(nullptr);
}

int CResampleInt::buildTable(int length)
{
    // The centre tap is the roll-off in Q15; the others are sinc × Kaiser window rounded to
    // nearest, each delta being the step to the next entry, the last 0.
    m_imp[0] = static_cast<std::int16_t>(m_rollOff * 32767.0f);
    for (int i = 1; i < length; ++i)
    {
        const float s = sincAt(i);
        m_imp[i] = static_cast<std::int16_t>(std::floor(s * 32767.0f * CKaiserWindow::value(m_beta, i, length) + 0.5f));
        m_impD[i - 1] = static_cast<std::int16_t>(m_imp[i] - m_imp[i - 1]);
    }
    m_impD[length - 1] = 0;
    return 0;
}

std::int64_t CResampleInt::coefficient(int h) const
{
    // With h = 300, entry is 2 and the fraction 44, giving imp[2] + (impD[2] × 44) >> 7.
    const int entry = h >> 7;
    return ((static_cast<std::int64_t>(m_impD[entry]) * (h & 127)) >> 7) + m_imp[entry];
}

void CResampleInt::filterFrame(double t, int step, std::int64_t scale, std::int16_t* out)
{
    const int channels = m_channels;
    for (int c = 0; c < channels; ++c)
        m_left[c] = m_right[c] = 0;
    forEachTap(
        m_frames.data(), channels, t, step,
        [&](int h, const std::int16_t* x) {
            const std::int64_t g = coefficient(h);
            for (int c = 0; c < channels; ++c)
                m_left[c] += (g * x[c]) >> 8;
        },
        [&](int h, const std::int16_t* x) {
            const std::int64_t g = coefficient(h);
            for (int c = 0; c < channels; ++c)
                m_right[c] += (g * x[c]) >> 8;
        });

    // Each wing is a 32-bit sum; the result saturates instead of wrapping
    // near full scale.
    for (int c = 0; c < channels; ++c)
    {
        const std::int64_t sum = static_cast<std::int64_t>(static_cast<std::int32_t>(m_left[c])) +
                                 static_cast<std::int32_t>(m_right[c]);
        // The shifts undo the two Q15 factors: g = 32767 and x = 1000 give 32767000 >> 8 = 127996,
        // then >> 7 = 999, and a scale of 32768 (1.0) keeps 999.
        out[c] = saturate(((sum >> 7) * scale) >> 15);
    }
}

int CResampleInt::process(const void* in, void* out, float inRate, float outRate, int channels, int frames)
{
    CallPlan plan{};
    if (!beginCall<double>(in, inRate, outRate, channels, frames, &plan))
        return 0;
    const std::int64_t fixedScale = static_cast<std::int64_t>(plan.scale * 32768.0f);
    auto* const dst = static_cast<std::int16_t*>(out);
    double t = time();
    for (int i = 0; i < plan.count; ++i, t += plan.inPerOut)
        filterFrame(t, plan.step, fixedScale, dst + static_cast<std::int64_t>(i) * channels);
    finishCall(plan, t);
    return plan.count;
}
