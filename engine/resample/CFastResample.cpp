/*
 * A streaming resampler for several channels that reads its input at a fractional step per output
 * sample and blends four neighbouring samples by a cubic. init sizes one buffer per channel for a
 * short history plus maxFrames, and must succeed before process yields anything. Each process call
 * copies its block behind the history, walks an accumulator over it and then carries the
 * accumulator's remainder and the last input samples over to the next call. reset rewinds the
 * position and silences the history.
 */
#include "engine/resample/CFastResample.h"

#include "foundation/VnlfFunctionTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// Mode 1 selects the Hermite cubic; every other value selects the polynomial form.
CFastResample::CFastResample(int channels, int maxFrames, int mode)
    : m_channels(channels), m_maxFrames(maxFrames), m_hermite(mode == 1)
{
    vnlfInit(-1);
}

VnlStatus CFastResample::init()
{
    release();
    // The product is taken in long long so that a byte count too large for an int is refused
    // instead of wrapping.
    const long long bufferBytes = (static_cast<long long>(m_maxFrames) + kHistory) * static_cast<long long>(sizeof(float));
    if (m_channels < 1 || m_maxFrames < 0 || bufferBytes > INT_MAX)
        return kStatusOutOfMemory;
    if (!m_buffers.allocate(m_channels, m_maxFrames + kHistory))
        return kStatusOutOfMemory;
    reset();
    return kStatusOk;
}

void CFastResample::release()
{
    m_buffers.release();
}

void CFastResample::reset()
{
    m_accumulator = 0.0;
    m_pos = 0;
    m_fraction = 0.0f;
    if (m_buffers == nullptr)
        return;
    // Clears the history and the slot after it, so the first outputs after a reset blend against
    // silence.
    for (int c = 0; c < m_channels; ++c)
        std::memset(m_buffers[c], 0, kHistory * sizeof(float) + sizeof(float));
}

// Both forms give p[-2] at t = 0 and p[-1] at t = 1, so an output at position m_pos lies between
// input samples m_pos - 2 and m_pos - 1.
float CFastResample::interpolate(const float* p, float t) const
{
    const float p0 = p[-3];
    const float p1 = p[-2];
    const float p2 = p[-1];
    const float p3 = p[0];
    const float t2 = t * t;
    const float t3 = t2 * t;
    if (m_hermite)
    {
        const float m1 = ((p1 - p0) + p2 - p1) * 0.5f;
        const float m2 = ((p2 - p1) + p3 - p2) * 0.5f;
        return p1 * (2.0f * t3 - 3.0f * t2 + 1.0f) + m1 * (t3 - 2.0f * t2 + t) + m2 * (t3 - t2) + p2 * (3.0f * t2 - 2.0f * t3);
    }
    const float e3 = ((p3 - p2) - p0) + p1;
    const float e2 = (p0 - p1) - e3;
    const float e1 = p2 - p0;
    return (t * e3) * t2 + t2 * e2 + t * e1 + p1;
}

// step is input samples per output. For example, 4 frames at step 1.5 produce outputs at positions
// 0, 1.5 and 3; the accumulator then stands at 4.5.
int CFastResample::process(float** in, int frames, float** out, float step)
{
    if (m_buffers == nullptr || frames < 0 || frames > m_maxFrames || !(step > 0.0f) || std::isinf(step))
        return 0;
    for (int c = 0; c < m_channels; ++c)
        std::memcpy(m_buffers[c] + kHistory, in[c], static_cast<std::size_t>(frames) * sizeof(float));

    int produced = 0;
    while (m_pos < frames)
    {
        for (int c = 0; c < m_channels; ++c)
            out[c][produced] = interpolate(m_buffers[c] + kHistory + m_pos, m_fraction);
        ++produced;
        m_accumulator += step;
        m_pos = static_cast<int>(m_accumulator);
        m_fraction = static_cast<float>(m_accumulator - m_pos);
    }

    // 4.5 becomes 0.5, so the next call starts half a sample into its block; m_fraction stays
    // valid because only a whole number was subtracted.
    m_accumulator -= frames;
    // The last three samples of the stream, which for calls of one or two
    // frames still reach into the history.
    for (int c = 0; c < m_channels; ++c)
        std::memmove(m_buffers[c] + 1, m_buffers[c] + 1 + frames, 3 * sizeof(float));
    m_pos = static_cast<int>(m_accumulator);
    return produced;
}
