/*
 * Converts streams of 16-bit integer samples between rates with a windowed-sinc filter in fixed
 * point. init allocates the impulse table, its deltas, the per-channel wing sums and the frame
 * buffer, fills the table and hands the buffer to the base class. release frees all of it and runs
 * before each init and in the destructor. process gets the ratio, lets the base class store the
 * input and set the frame budget, then filters one output frame per step of t.
 */
#include "engine/CResampleInt.h"

#include "engine/CKaiserWindow.h"
#include "foundation/VnlfMemHooks.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
constexpr float kPi = 3.14159265358979f;

template <class T>
T* allocArray(long long count)
{
    // The size is checked in 64 bits because the allocator takes an int byte count; a request
    // above INT_MAX gives null, which init reports as out of memory.
    const long long bytes = count * static_cast<long long>(sizeof(T));
    if (bytes > INT_MAX)
        return nullptr;
    return static_cast<T*>(vnlfMemAlloc(static_cast<int>(bytes), kVnlfObjectAlignment));
}

std::int16_t saturate(std::int64_t value)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, INT16_MIN, INT16_MAX));
}
} // namespace

CResampleInt::CResampleInt(int quality, int maxFrames, int channels)
    : CResampleBase(quality, maxFrames, channels, sizeof(std::int16_t))
{
}

CResampleInt::~CResampleInt()
{
    release();
}

VnlStatus CResampleInt::init()
{
    // Releasing first lets init run again on a live object without leaking the earlier arrays.
    release();
    m_imp = allocArray<std::int16_t>(m_tableLength);
    m_impD = allocArray<std::int16_t>(m_tableLength);
    m_left = allocArray<std::int64_t>(m_channels);
    m_right = allocArray<std::int64_t>(m_channels);
    m_frames = allocArray<std::int16_t>(bufferFrames() * m_channels);
    if (m_imp == nullptr || m_impD == nullptr || m_left == nullptr || m_right == nullptr || m_frames == nullptr)
    {
        release();
        return kStatusOutOfMemory;
    }
    // buildTable writes m_imp and m_impD unchecked, so it runs only after every allocation has
    // succeeded.
    buildTable(m_tableLength);
    attachBuffer(m_frames);
    return kStatusOk;
}

void CResampleInt::release()
{
    vnlfMemFree(m_imp);
    vnlfMemFree(m_impD);
    vnlfMemFree(m_left);
    vnlfMemFree(m_right);
    vnlfMemFree(m_frames);
    m_imp = m_impD = m_frames = nullptr;
    m_left = m_right = nullptr;
    attachBuffer(nullptr);
}

int CResampleInt::buildTable(int length)
{
    // sin(u*r)/u tends to r as u goes to zero, so the centre tap is the roll-off in Q15, with no
    // window factor.
    m_imp[0] = static_cast<std::int16_t>(m_rollOff * 32767.0f);
    for (int i = 1; i < length; ++i)
    {
        const float u = kPi * (static_cast<float>(i) / static_cast<float>(kEntriesPerSample));
        const float s = std::sin(u * m_rollOff) / u;
        m_imp[i] = static_cast<std::int16_t>(std::floor(s * 32767.0f * CKaiserWindow::value(m_beta, i, length) + 0.5f));
        // Each delta is the step to the next entry, which coefficient interpolates along; the last
        // entry has no successor, so its delta is zero.
        m_impD[i - 1] = static_cast<std::int16_t>(m_imp[i] - m_imp[i - 1]);
    }
    m_impD[length - 1] = 0;
    return 0;
}

std::int64_t CResampleInt::coefficient(int h) const
{
    const int entry = h >> 7;
    // h counts 128ths of an entry: h = 300 reads entry 2 and adds 44/128 of its delta.
    return ((static_cast<std::int64_t>(m_impD[entry]) * (h & 127)) >> 7) + m_imp[entry];
}

void CResampleInt::filterFrame(double t, int step, std::int64_t scale, std::int16_t* out)
{
    const std::int64_t position = static_cast<std::int64_t>(t * kPhaseOne);
    const std::int64_t frame = position >> kPhaseBits;
    const int phase = static_cast<int>(position & 32767);
    const int tableEnd = 128 * m_tableLength;
    const int channels = m_channels;
    for (int c = 0; c < channels; ++c)
        m_left[c] = m_right[c] = 0;

    const std::int16_t* x = m_frames + originSample() + frame * channels;
    // The left wing walks back from the frame at or before t, and its table offset grows by step
    // per input frame.
    for (int h = (phase * step) >> kPhaseBits; h < tableEnd; h += step, x -= channels)
    {
        const std::int64_t g = coefficient(h);
        for (int c = 0; c < channels; ++c)
            m_left[c] += (g * x[c]) >> 8;
    }

    const int mirrored = static_cast<int>((-position) & 32767);
    int h = (mirrored * step) >> kPhaseBits;
    // The mirrored phase is the distance to frame+1. When it is zero, t lies on a frame and
    // frame+1 is a whole frame away, so one step is added.
    if (mirrored == 0)
        h += step;
    x = m_frames + originSample() + (frame + 1) * channels;
    for (; h < tableEnd - 128; h += step, x += channels)
    {
        const std::int64_t g = coefficient(h);
        for (int c = 0; c < channels; ++c)
            m_right[c] += (g * x[c]) >> 8;
    }

    // Each wing is a 32-bit sum; the result saturates instead of wrapping
    // near full scale.
    for (int c = 0; c < channels; ++c)
    {
        const std::int64_t sum = static_cast<std::int64_t>(static_cast<std::int32_t>(m_left[c])) +
                                 static_cast<std::int32_t>(m_right[c]);
        out[c] = saturate(((sum >> 7) * scale) >> 15);
    }
}

int CResampleInt::process(const void* in, void* out, float inRate, float outRate, int channels, int frames)
{
    const float outPerIn = outRate / inRate;
    const double inPerOut = 1.0 / static_cast<double>(outPerIn);
    if (!acceptsCall(channels, frames, outPerIn))
        return 0;
    // Downsampling stretches the filter by inPerOut, so more history is kept: a half-width of 16
    // at inPerOut 2 needs 33 frames.
    growReach(static_cast<int>(m_halfWidth * std::max(1.0, inPerOut) + 1.0));
    const int end = appendFrames(in, frames);
    int budget = 0;
    if (!takeFrameBudget(frames, &budget))
        return 0;

    const int count = outPerIn >= 1.0f ? countUp(budget, outPerIn) : countDown(budget, inPerOut);
    const int step = filterStep(outPerIn);
    // When downsampling, the gain follows the ratio. 48000 to 44100 Hz gives 0.99 * 0.91875 =
    // 0.9096, which is 29804 in Q15.
    const float scale = outPerIn < 1.0f ? 0.99f * outPerIn : 0.99f;
    const std::int64_t fixedScale = static_cast<std::int64_t>(scale * 32768.0f);
    auto* const dst = static_cast<std::int16_t*>(out);
    double t = time();
    for (int i = 0; i < count; ++i, t += inPerOut)
        filterFrame(t, step, fixedScale, dst + static_cast<std::int64_t>(i) * channels);
    finishCall(budget, end, count, t);
    return count;
}
