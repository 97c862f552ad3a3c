/*
 * Runs one biquad design over every channel and recomputes its coefficients only when needed.
 * setParams just records the request, with the frequency as a fraction of the sample rate, and
 * raises a pending flag. Each process or processInterleaved call first lets applyPendingParams
 * turn a pending request into coefficients and a bypass decision, so a change takes effect at a
 * block boundary. design chooses shelf, peak, Butterworth or one-pole formulas from the prewarped
 * k, and isStable decides whether they are used. The per-channel x1, x2, y1 and y2 arrays carry
 * the filter history across calls; reset clears only them.
 */
#include "engine/tracker/CEQ.h"

#include "foundation/VnlfFunctionTable.h"
#include "foundation/VnlfMemHooks.h"

#include <cmath>
#include <cstring>

namespace vTESSARO
{
namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kSqrt2 = 1.4142135f;
// Added to each interleaved output's feedback sum so that decaying recursive state stays above the
// subnormal range.
constexpr float kDenormalGuard = 1e-24f;
} // namespace

CEQ::CEQ(int sampleRate, int channels, int type)
    : m_channels(channels), m_type(type), m_sampleRate(static_cast<float>(sampleRate))
{
    // Each of the four arrays holds one history slot per channel; any failed allocation marks the
    // construction failed.
    for (CTArray<float>* state : {&m_x1, &m_x2, &m_y1, &m_y2})
        if (!state->allocate(channels, kVnlfObjectAlignment))
            setConstructionFailed();
}

int CEQ::setParams(float frequencyHz, float gainDb, float q)
{
    // Stored normalised, so 1000 Hz at 48000 Hz becomes about 0.0208. Nothing is checked here: the
    // design and its stability test run at the next processing call, and only then does getParams
    // report the new values.
    m_requestedFrequency = frequencyHz / m_sampleRate;
    m_requestedGain = gainDb;
    m_requestedQ = q;
    m_pending = true;
    return 0;
}

int CEQ::getParams(float* frequencyHz, float* gainDb, float* q)
{
    if (frequencyHz != nullptr)
    {
        // A bypassed low-pass reports Nyquist and a bypassed high-pass reports 0 Hz, the cutoffs
        // at which each would pass everything.
        float hz = m_frequency * m_sampleRate;
        if (m_bypass && m_type == kLowPass)
            hz = m_sampleRate * 0.5f;
        else if (m_bypass && m_type == kHighPass)
            hz = 0.0f;
        *frequencyHz = hz;
    }
    if (gainDb != nullptr)
        *gainDb = m_gain;
    if (q != nullptr)
        *q = m_q;
    return 0;
}

void CEQ::reset()
{
    const std::size_t bytes = static_cast<std::size_t>(m_channels) * sizeof(float);
    std::memset(m_x1, 0, bytes);
    std::memset(m_x2, 0, bytes);
    std::memset(m_y1, 0, bytes);
    std::memset(m_y2, 0, bytes);
}

void CEQ::applyPendingParams()
{
    if (!m_pending)
        return;
    // Types outside the enum leave m_bypass at its initial true, so they pass the signal through
    // and only have their requested values recorded.
    const bool known = m_type == kLowShelf || m_type == kHighShelf || m_type == kPeak || m_type == kLowPass ||
                       m_type == kHighPass || m_type == kOnePoleLowPass;
    const Design d = known ? design(m_requestedFrequency, m_requestedGain, m_requestedQ) : Design{};
    // An unstable or non-finite design keeps the old coefficients and switches to bypass. The
    // requested values are still adopted below, so getParams reports them.
    if (known && !isStable(d))
    {
        // A frequency outside the band or a Q of 0 has no usable design.
        m_bypass = true;
    }
    else if (known)
    {
        m_b0 = d.b0;
        m_b1 = d.b1;
        m_b2 = d.b2;
        m_a1 = -d.a1;
        m_a2 = -d.a2;
        // A low-pass above 0.45 of the sample rate (21600 Hz at 48000 Hz) or a high-pass below
        // 0.01 (480 Hz at 48000 Hz) is bypassed even though its design is stable.
        if (m_type == kLowPass)
            m_bypass = m_requestedFrequency > 0.45f;
        else if (m_type == kHighPass)
            m_bypass = m_requestedFrequency < 0.01f;
        else
            m_bypass = false;
    }
    m_frequency = m_requestedFrequency;
    m_gain = m_requestedGain;
    m_q = m_requestedQ;
    m_pending = false;
}

bool CEQ::isStable(const Design& d)
{
    const bool finite = std::isfinite(d.b0) && std::isfinite(d.b1) && std::isfinite(d.b2) && std::isfinite(d.a1) &&
                        std::isfinite(d.a2);
    // This is the stability triangle of the denominator 1 + a1 z⁻¹ + a2 z⁻²: both poles lie inside
    // the unit circle exactly when |a2| < 1 and |a1| < 1 + a2. An infinite k / q from a Q of 0
    // fails the finite test first.
    return finite && std::fabs(d.a2) < 1.0f && std::fabs(d.a1) < 1.0f + d.a2;
}

CEQ::Design CEQ::design(float f, float gain, float q) const
{
    // Bilinear-transform prewarping of the normalised frequency: f ≈ 0.0208 gives k ≈ 0.0655, and
    // f = 0.25 gives k = 1.
    const float k = std::tan(kPi * f);
    switch (m_type)
    {
    case kLowShelf:
        return shelf(k, gain, false);
    case kHighShelf:
        return shelf(k, gain, true);
    case kPeak:
        return peak(k, gain, q);
    case kLowPass:
        return butterworth(k, false);
    case kHighPass:
        return butterworth(k, true);
    default:
        return onePole(f);
    }
}

CEQ::Design CEQ::shelf(float k, float gain, bool high) const
{
    const float k2 = k * k;
    if (gain > 0.0f)
    {
        // For a boost, v = 10^(gain/20) is computed as exp(gain/20 × ln 10), so +6 dB gives v ≈
        // 1.995. The denominator stays the gain-free Butterworth one, and v scales the numerator.
        const float v = std::exp(gain * 0.05f * 2.3025851f);
        const float sv = std::sqrt(v);
        const float a0 = 1.0f + kSqrt2 * k + k2;
        const float a1 = 2.0f * (k2 - 1.0f) / a0;
        const float a2 = (1.0f - kSqrt2 * k + k2) / a0;
        if (high)
            return {(v + sv * kSqrt2 * k + k2) / a0, 2.0f * (k2 - v) / a0, (v - sv * kSqrt2 * k + k2) / a0, a1, a2};
        return {(1.0f + sv * kSqrt2 * k + v * k2) / a0, 2.0f * (v * k2 - 1.0f) / a0, (1.0f - sv * kSqrt2 * k + v * k2) / a0, a1, a2};
    }
    // For a cut (gain ≤ 0), w = 10^(−gain/20) ≥ 1 moves into the denominator, mirroring the boost.
    // At 0 dB, w = 1 makes the numerator equal the denominator, so the shelf passes the signal
    // unchanged.
    const float w = std::pow(10.0f, -gain / 20.0f);
    const float sw = std::sqrt(w);
    if (high)
    {
        const float a0 = w + sw * kSqrt2 * k + k2;
        return {(1.0f + kSqrt2 * k + k2) / a0, 2.0f * (k2 - 1.0f) / a0, (1.0f - kSqrt2 * k + k2) / a0, 2.0f * (k2 - w) / a0,
                (w - sw * kSqrt2 * k + k2) / a0};
    }
    const float a0 = 1.0f + sw * kSqrt2 * k + w * k2;
    return {(1.0f + kSqrt2 * k + k2) / a0, 2.0f * (k2 - 1.0f) / a0, (1.0f - kSqrt2 * k + k2) / a0, 2.0f * (w * k2 - 1.0f) / a0,
            (1.0f - sw * kSqrt2 * k + w * k2) / a0};
}

CEQ::Design CEQ::peak(float k, float gain, float q) const
{
    const float k2 = k * k;
    if (gain > 0.0f)
    {
        const float v = std::exp(gain * 0.05f * 2.3025851f);
        const float a0 = 1.0f + k / q + k2;
        // Boost and cut share b1 = a1 and differ only in their k/q terms: v widens the numerator's
        // term and w the denominator's.
        const float b1 = 2.0f * (k2 - 1.0f) / a0;
        return {(1.0f + v * k / q + k2) / a0, b1, (1.0f - v * k / q + k2) / a0, b1, (1.0f - k / q + k2) / a0};
    }
    const float w = std::pow(10.0f, -gain / 20.0f);
    const float a0 = 1.0f + w * k / q + k2;
    const float b1 = 2.0f * (k2 - 1.0f) / a0;
    return {(1.0f + k / q + k2) / a0, b1, (1.0f - k / q + k2) / a0, b1, (1.0f - w * k / q + k2) / a0};
}

CEQ::Design CEQ::butterworth(float k, bool high) const
{
    const float k2 = k * k;
    // Second-order Butterworth (Q = 1/√2) over one denominator: the numerator is k²·(1, 2, 1) for
    // the low-pass and (1, −2, 1) for the high-pass.
    const float a0 = 1.0f + kSqrt2 * k + k2;
    const float a1 = 2.0f * (k2 - 1.0f) / a0;
    const float a2 = (1.0f - kSqrt2 * k + k2) / a0;
    if (high)
        return {1.0f / a0, -2.0f / a0, 1.0f / a0, a1, a2};
    return {k2 / a0, 2.0f * k2 / a0, k2 / a0, a1, a2};
}

CEQ::Design CEQ::onePole(float f)
{
    const float c = std::cos(2.0f * kPi * f);
    // alpha is the smaller root of alpha² − 2(2 − c)·alpha + 1 = 0, which gives y = (1 − alpha)·x
    // + alpha·y1 with unit gain at DC. At f = 0.25, c = 0 and alpha = 2 − √3 ≈ 0.268; f = 0 gives
    // alpha = 1, which isStable rejects.
    const float alpha = (2.0f - c) - std::sqrt((c - 2.0f) * (c - 2.0f) - 1.0f);
    return {1.0f - alpha, 0.0f, 0.0f, -alpha, 0.0f};
}

void CEQ::process(float** in, float** out, int frames)
{
    applyPendingParams();
    // The state arrays do not advance while bypassed. memmove allows overlapping buffers, and
    // channels whose in and out are already the same are skipped.
    if (m_bypass)
    {
        if (in != out)
            for (int c = 0; c < m_channels; ++c)
                if (in[c] != out[c] && frames > 0)
                    std::memmove(out[c], in[c], static_cast<std::size_t>(frames) * sizeof(float));
        return;
    }
    for (int c = 0; c < m_channels; ++c)
    {
        const float* src = in[c];
        float* dst = out[c];
        float x1 = m_x1[c], x2 = m_x2[c], y1 = m_y1[c], y2 = m_y2[c];
        for (int i = 0; i < frames; ++i)
        {
            const float x = src[i];
            // The two feedback terms are summed before they are added, the same grouping the
            // interleaved path uses apart from its denormal guard.
            const float y = m_b0 * x + m_b1 * x1 + m_b2 * x2 + (m_a1 * y1 + m_a2 * y2);
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            dst[i] = y;
        }
        m_x1[c] = x1;
        m_x2[c] = x2;
        m_y1[c] = y1;
        m_y2[c] = y2;
    }
}

void CEQ::processInterleaved(const float* src, float* dst, int frames)
{
    applyPendingParams();
    if (m_bypass)
    {
        if (src != dst && frames > 0)
            std::memmove(dst, src, static_cast<std::size_t>(frames) * static_cast<std::size_t>(m_channels) * sizeof(float));
        return;
    }
    const int channels = m_channels;
    for (int i = 0; i < frames; ++i)
    {
        for (int c = 0; c < channels; ++c)
        {
            // Channel c of frame i sits at i × channels + c. The index is computed in size_t so
            // that large blocks do not overflow int.
            const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c);
            const float x = src[at];
            const float y = m_b0 * x + m_b1 * m_x1[c] + m_b2 * m_x2[c] + ((m_a1 * m_y1[c] + m_a2 * m_y2[c]) + kDenormalGuard);
            m_x2[c] = m_x1[c];
            m_x1[c] = x;
            m_y2[c] = m_y1[c];
            m_y1[c] = y;
            dst[at] = y;
        }
    }
}
} // namespace vTESSARO

VnlStatus createEQ(vTESSARO::CEqIf** out, int sampleRate, int channels, int type)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    if (sampleRate < 1)
        return kStatusInvalidSampleRate;
    if (channels < 1)
        return kStatusInvalidChannelCount;
    // Type 5 is refused here, while other values outside the enum are built and pass the signal
    // through.
    if (type == 5)
        return kStatusInvalidArgument;
    vnlfInit(-1);
    return vnlfMakeObject<vTESSARO::CEQ>(out, sampleRate, channels, type);
}

VnlStatus destroyEQ(vTESSARO::CEqIf** p)
{
    if (p != nullptr && *p != nullptr)
    {
        // CEqIf's destructor overrides a virtual one, so deleting through the interface runs CEQ's
        // destructor.
        delete *p;
        *p = nullptr;
    }
    return kStatusOk;
}
