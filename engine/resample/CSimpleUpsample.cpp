/*
 * Upsamples planar float channels by 4 or 6 with a 96-tap prototype split into polyphase branches.
 * process appends input to a per-channel history, withholds frames until the delay is met,
 * computes factor outputs per input frame by dot products, then keeps the history's tail for the
 * next call.
 */
#include "engine/resample/CSimpleUpsample.h"

#include "engine/resample/UpsamplerPrototypes.h"
#include "foundation/VnlfFunctionTable.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
constexpr int kPrototypeTaps = 96;
} // namespace

CSimpleUpsample::CSimpleUpsample()
{
    vnlfInit(-1);
}

void CSimpleUpsample::release()
{
    m_history.release();
    m_phases.release();
    m_factor = 1;
    m_taps = 0;
}

int CSimpleUpsample::init(int channels, int maxFrames, int factor)
{
    release();
    m_channels = channels;
    m_maxFrames = maxFrames;
    m_framesFilled = 0;
    if (allocate() != kStatusOk)
    {
        release();
        return kStatusOutOfMemory;
    }
    // The buffers are already allocated here, so a bad factor leaves them held while m_factor
    // stays 1 and process returns 0.
    if (factor != 4 && factor != 6)
        return -1;
    m_factor = factor;
    // Factor 4 gives 24 taps and a 12-frame delay; factor 6 gives 16 taps and 8 frames.
    m_taps = kPrototypeTaps / factor;
    m_delayFrames = kDelay / factor;
    loadPrototype(factor == 4 ? kUpsamplePrototype4 : kUpsamplePrototype6);
    return kStatusOk;
}

VnlStatus CSimpleUpsample::allocate()
{
    if (m_channels < 1 || m_maxFrames < 0 || m_maxFrames > INT_MAX / 4 - kDelay)
        return kStatusOutOfMemory;
    if (!m_history.allocate(m_channels, m_maxFrames + kDelay) || !m_phases.allocate(kPhases, kPhaseLength))
        return kStatusOutOfMemory;
    return kStatusOk;
}

void CSimpleUpsample::loadPrototype(const double* prototype)
{
    for (int n = 0; n < kPrototypeTaps; ++n)
        m_phases[n % m_factor][n / m_factor] = static_cast<float>(prototype[n]);
}

int CSimpleUpsample::process(float** in, int frames, float** out)
{
    if (m_factor == 1 || frames < 0 || frames > m_maxFrames)
        return 0;
    // The write offset m_taps - 1 - pending grows as frames fill, so successive calls append
    // contiguously, and it settles at m_taps - 1 once the delay is met.
    const int pending = std::max(0, m_delayFrames - m_framesFilled);
    const int produce = frames - pending;
    for (int c = 0; c < m_channels; ++c)
        std::memcpy(m_history[c] + m_taps - 1 - pending, in[c], static_cast<std::size_t>(frames) * sizeof(float));
    m_framesFilled += frames;
    if (m_framesFilled < m_delayFrames)
        return 0;

    for (int j = 0; j < m_factor; ++j)
    {
        const float* const phase = m_phases[m_factor - 1 - j];
        for (int c = 0; c < m_channels; ++c)
            for (int k = 0; k < produce; ++k)
                vnlfFunctionTable.vnlfDotProduct(phase, m_history[c] + k, &out[c][m_factor * k + j], m_taps);
    }
    for (int c = 0; c < m_channels; ++c)
        std::memmove(m_history[c], m_history[c] + produce, static_cast<std::size_t>(m_taps) * sizeof(float));
    m_framesFilled -= produce;
    return m_factor * produce;
}
