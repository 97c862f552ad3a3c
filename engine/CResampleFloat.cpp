/*
 * Implements the float sample path of a windowed-sinc resampler on top of CResampleBase. init
 * allocates a coefficient table, a table of differences between neighbouring entries, per-channel
 * sum arrays and the frame buffer, then passes the outcome to completeInit. process has beginCall
 * plan the call, filters each output frame by summing the left and right wings of taps through
 * forEachTap, and passes the advanced time to finishCall. Coefficients are read between table
 * entries by linear interpolation at a resolution of 128 steps per entry.
 */
#include "engine/CResampleFloat.h"

#include "engine/CKaiserWindow.h"
#include "foundation/VnlfFunctionTable.h"
#include "foundation/VnlfMemHooks.h"

#include <climits>
#include <cstdint>

namespace
{
float* allocTable(int count)
{
    return static_cast<float*>(vnlfMemAlloc(count * static_cast<int>(sizeof(float)), kVnlfObjectAlignment));
}
} // namespace

CResampleFloat::CResampleFloat(int quality, int maxFrames, int channels)
    : CResampleBase(quality, maxFrames, channels, sizeof(float))
{
}

CResampleFloat::~CResampleFloat()
{
    release();
}

VnlStatus CResampleFloat::init()
{
    // Releasing first makes a repeated init free the old blocks before it allocates new ones.
    release();
    // Computed in long long so that frames × channels cannot overflow int; a count above INT_MAX
    // skips the buffer allocation, and init fails.
    const long long samples = bufferFrames() * m_channels;
    m_imp = allocTable(m_tableLength);
    m_impD = allocTable(m_tableLength);
    m_left = allocTable(m_channels);
    m_right = allocTable(m_channels);
    if (samples <= INT_MAX)
        m_frames = vnlfFunctionTable.vnlfAllocFloats(static_cast<int>(samples));
    const bool allocated = m_imp != nullptr && m_impD != nullptr && m_left != nullptr && m_right != nullptr && m_frames != nullptr;
    return completeInit(allocated, m_frames);
}

void CResampleFloat::release()
{
    vnlfMemFree(m_imp);
    vnlfMemFree(m_impD);
    vnlfMemFree(m_left);
    vnlfMemFree(m_right);
    if (m_frames != nullptr)
        vnlfFunctionTable.vnlfFreeFloats(&m_frames);
    // Nulled so that a later release or the destructor does not free the same blocks again.
    m_imp = m_impD = m_left = m_right = nullptr;
    attachBuffer(nullptr);
}

int CResampleFloat::buildTable(int length)
{
    // Entry 0 takes m_rollOff directly rather than a value from sincAt.
    m_imp[0] = m_rollOff;
    for (int i = 1; i < length; ++i)
    {
        m_imp[i] = sincAt(i) * CKaiserWindow::value(m_beta, i, length);
        // Each difference is stored at the lower entry, so entry i plus a fraction of m_impD[i]
        // moves towards entry i + 1; the last difference is 0.
        m_impD[i - 1] = m_imp[i] - m_imp[i - 1];
    }
    m_impD[length - 1] = 0.0f;
    return 0;
}

float CResampleFloat::coefficient(int h) const
{
    const int entry = h >> 7;
    // The high bits of h pick the entry and the low 7 bits the fraction, with 0.0078125 = 1/128; h
    // = 300 gives entry 2 and fraction 44/128 ≈ 0.34.
    return m_imp[entry] + (static_cast<float>(h & 127) * 0.0078125f) * m_impD[entry];
}

namespace
{
// Per-channel sums of the two wings for a channel count known at compile time.
template <int Channels>
struct FixedSums
{
    static constexpr int count() { return Channels; }
    float left[Channels];
    float right[Channels];
};

// The same for any channel count, over arrays sized at init.
struct ArraySums
{
    int count() const { return channels; }
    int channels;
    float* left;
    float* right;
};
} // namespace

template <class Sums>
void CResampleFloat::filterFrame(Sums& sums, double t, int step, float scale, float* out) const
{
    // A compile-time constant for FixedSums and the run-time count for ArraySums.
    const int channels = sums.count();
    for (int c = 0; c < channels; ++c)
        sums.left[c] = sums.right[c] = 0.0f;
    // The first callback accumulates the taps of the left wing and the second those of the right;
    // the two wings are added and scaled only once all taps are in.
    forEachTap(
        m_frames, channels, t, step,
        [&](int h, const float* x) {
            const float g = coefficient(h);
            for (int c = 0; c < channels; ++c)
                sums.left[c] += g * x[c];
        },
        [&](int h, const float* x) {
            const float g = coefficient(h);
            for (int c = 0; c < channels; ++c)
                sums.right[c] += g * x[c];
        });
    for (int c = 0; c < channels; ++c)
        out[c] = (sums.left[c] + sums.right[c]) * scale;
}

template <class Sums>
void CResampleFloat::filterFrames(Sums& sums, double* t, int count, double inPerOut, int step, float scale, float* out) const
{
    // t grows by inPerOut after every frame and is left just past the last one for finishCall.
    for (int i = 0; i < count; ++i, *t += inPerOut)
        filterFrame(sums, *t, step, scale, out + static_cast<std::int64_t>(i) * m_channels);
}

int CResampleFloat::process(const void* in, void* out, float inRate, float outRate, int channels, int frames)
{
    CallPlan plan{};
    // When beginCall declines, nothing is written and 0 frames are reported.
    if (!beginCall<float>(in, inRate, outRate, channels, frames, &plan))
        return 0;
    float* const dst = static_cast<float*>(out);
    double t = time();
    // One and two channels keep their sums in fixed arrays on the stack; any other count uses
    // m_left and m_right, allocated at init.
    if (channels == 1)
    {
        FixedSums<1> sums;
        filterFrames(sums, &t, plan.count, plan.inPerOut, plan.step, plan.scale, dst);
    }
    else if (channels == 2)
    {
        FixedSums<2> sums;
        filterFrames(sums, &t, plan.count, plan.inPerOut, plan.step, plan.scale, dst);
    }
    else
    {
        ArraySums sums{channels, m_left, m_right};
        filterFrames(sums, &t, plan.count, plan.inPerOut, plan.step, plan.scale, dst);
    }
    finishCall(plan, t);
    return plan.count;
}
