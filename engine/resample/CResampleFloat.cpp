/*
 * Implements the float converter on the base's stream bookkeeping. init allocates the table, its
 * per-entry differences, per-channel scratch sums, a channel order and the frame buffer, and
 * buildTable fills the windowed sinc. process plans the call through beginCall, sums each output's
 * two wings with a layout chosen by channel count, and hands the advanced time to finishCall.
 * Above two channels it first finds channels whose samples over the tap region are all +0.0,
 * filters only the others and clears the rest.
 */
#include "engine/resample/CResampleFloat.h"

#include "engine/resample/CKaiserWindow.h"
#include "foundation/VnlfFunctionTable.h"
#include "foundation/VnlfMemHooks.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

CResampleFloat::CResampleFloat(int quality, int maxFrames, int channels)
    : CResampleBase(quality, maxFrames, channels, sizeof(float))
{
}

VnlStatus CResampleFloat::init()
{
    // Releases earlier arrays first, so a repeated init starts over.
    release();
    const long long samples = bufferFrames() * m_channels;
    // The chain stops at the first failure, and completeInit then releases every array; the sample
    // count is checked against INT_MAX before it is narrowed for the allocation.
    const bool allocated = m_imp.allocate(m_tableLength, kVnlfObjectAlignment) &&
                           m_impD.allocate(m_tableLength, kVnlfObjectAlignment) &&
                           m_left.allocate(m_channels, kVnlfObjectAlignment) &&
                           m_right.allocate(m_channels, kVnlfObjectAlignment) && m_order.allocate(m_channels) &&
                           samples <= INT_MAX && m_frames.allocate(static_cast<int>(samples));
    return completeInit(allocated, m_frames);
}

void CResampleFloat::release()
{
    for (CTArray<float>* array : {&m_imp, &m_impD, &m_left, &m_right, &m_frames})
        array->release();
    m_order.release();
    attachBuffer(nullptr);
}

int CResampleFloat::buildTable(int length)
{
    // Entry 0 is rollOff, the limit of sin(u × rollOff) / u as u goes to 0, times the window's 1
    // there; sincAt itself only serves entries above 0.
    m_imp[0] = m_rollOff;
    for (int i = 1; i < length; ++i)
    {
        m_imp[i] = sincAt(i) * CKaiserWindow::value(m_beta, i, length);
        // Each difference lets coefficient interpolate linearly inside an entry; the last is 0, so
        // positions within the final entry use its value unchanged.
        m_impD[i - 1] = m_imp[i] - m_imp[i - 1];
    }
    m_impD[length - 1] = 0.0f;
    return 0;
}

namespace
{
// k / 128 for k below 128, looked up rather than converted per tap.
struct Fractions
{
    constexpr Fractions()
    {
        for (int k = 0; k < 128; ++k)
            of[k] = static_cast<float>(k) * 0.0078125f;
    }
    float of[128] = {};
};
constexpr Fractions kFractions{};

// Per-channel sums of the two wings for a channel count known at compile time.
template <int Channels>
struct FixedSums
{
    static constexpr int count() { return Channels; }
    static constexpr int channel(int i) { return i; }
    float left[Channels];
    float right[Channels];
};

// The same for the first Channels channels listed in order.
template <int Channels>
struct ListedSums
{
    static constexpr int count() { return Channels; }
    int channel(int i) const { return index[i]; }
    int index[Channels];
    float left[Channels];
    float right[Channels];
};

// The same for the channels listed in order, over arrays sized at init.
struct ArraySums
{
    int count() const { return channels; }
    int channel(int i) const { return order[i]; }
    int channels;
    const int* order;
    float* left;
    float* right;
};
} // namespace

inline float CResampleFloat::coefficient(int h) const
{
    // h counts 1/128 entries: h = 1000 is entry 7 at fraction 104 / 128 = 0.8125, giving m_imp[7]
    // + 0.8125 × m_impD[7].
    const int entry = h >> 7;
    return m_imp[entry] + kFractions.of[h & 127] * m_impD[entry];
}

template <class Sums>
void CResampleFloat::filterFrame(Sums& sums, double t, int step, float scale, float* out) const
{
    const int channels = sums.count();
    // Sums restart per output; only the listed channels of out are written, so silent channels are
    // left to zeroSilentChannels.
    for (int i = 0; i < channels; ++i)
        sums.left[i] = sums.right[i] = 0.0f;
    forEachTapPair(
        m_frames.data(), m_channels, t, step,
        [&](int h, const float* x) {
            const float g = coefficient(h);
            for (int i = 0; i < channels; ++i)
                sums.left[i] += g * x[sums.channel(i)];
        },
        [&](int h, const float* x) {
            const float g = coefficient(h);
            for (int i = 0; i < channels; ++i)
                sums.right[i] += g * x[sums.channel(i)];
        },
        [&](int hLeft, const float* xLeft, int hRight, const float* xRight) {
            const float gLeft = coefficient(hLeft);
            const float gRight = coefficient(hRight);
            for (int i = 0; i < channels; ++i)
            {
                sums.left[i] += gLeft * xLeft[sums.channel(i)];
                sums.right[i] += gRight * xRight[sums.channel(i)];
            }
        });
    for (int i = 0; i < channels; ++i)
        out[sums.channel(i)] = (sums.left[i] + sums.right[i]) * scale;
}

template <class Sums>
void CResampleFloat::filterFrames(Sums& sums, double* t, int count, double inPerOut, int step, float scale, float* out) const
{
    // t advances through the pointer so process passes the time after the last output to
    // finishCall; out steps by the full channel count even when fewer channels are listed.
    for (int i = 0; i < count; ++i, *t += inPerOut)
        filterFrame(sums, *t, step, scale, out + static_cast<std::int64_t>(i) * m_channels);
}

int CResampleFloat::process(const void* in, void* out, float inRate, float outRate, int channels, int frames)
{
    CallPlan plan{};
    if (!beginCall<float>(in, inRate, outRate, channels, frames, &plan))
        return 0;
    // beginCall has already copied the input into m_frames, which is why out may be the same
    // buffer as in.
    float* const dst = static_cast<float*>(out);
    double t = time();
    // One and two channels skip the silence test and sum with fixed sizes.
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
        // Silent channels filter to +0.0: hosts hand over more channels than they use.
        const int audible = listAudibleChannels(plan);
        if (audible == 0)
        {
            // With nothing audible no filtering runs, but t still takes the same additions as in
            // filterFrames, so finishCall sees the same time to the last bit.
            for (int i = 0; i < plan.count; ++i)
                t += plan.inPerOut;
        }
        else if (audible == 1)
        {
            ListedSums<1> sums{{m_order[0]}, {}, {}};
            filterFrames(sums, &t, plan.count, plan.inPerOut, plan.step, plan.scale, dst);
        }
        else if (audible == 2)
        {
            ListedSums<2> sums{{m_order[0], m_order[1]}, {}, {}};
            filterFrames(sums, &t, plan.count, plan.inPerOut, plan.step, plan.scale, dst);
        }
        else
        {
            ArraySums sums{audible, m_order, m_left, m_right};
            filterFrames(sums, &t, plan.count, plan.inPerOut, plan.step, plan.scale, dst);
        }
        zeroSilentChannels(dst, plan.count, audible);
    }
    finishCall(plan, t);
    return plan.count;
}

int CResampleFloat::listAudibleChannels(const CallPlan& plan)
{
    long long start = 0;
    long long count = 0;
    // Audible channels fill m_order from the front in ascending order, silent ones from the back:
    // with six channels of which 1 and 4 are silent, m_order becomes 0, 2, 3, 5, 4, 1 and the
    // count 4.
    tapRegion(plan, &start, &count);
    std::uint32_t bits[kJointChannels] = {};
    // Channel counts that are multiples of 4 up to kJointChannels are tested in one vector pass;
    // any other count scans each channel with isSilent.
    const bool joint = m_channels % 4 == 0 && m_channels <= kJointChannels;
    if (joint)
        orChannelBits(start, count, bits);
    int audible = 0;
    int silent = m_channels;
    for (int c = 0; c < m_channels; ++c)
    {
        // Only all-zero bits count as silent, so −0.0 or any other value keeps a channel audible.
        const bool quiet = joint ? bits[c] == 0 : isSilent(start + c, count);
        m_order[quiet ? --silent : audible++] = c;
    }
    return audible;
}

// Per channel, the OR of the bits of its samples among count from start (a
// frame's first sample): four channels to a vector, all in one pass, where a
// scan per channel would stride through the frames once for each.
void CResampleFloat::orChannelBits(long long start, long long count, std::uint32_t* bits) const
{
    typedef std::uint32_t Words __attribute__((vector_size(4 * sizeof(std::uint32_t))));
    Words any[kJointChannels / 4] = {};
    const int groups = m_channels / 4;
    // start is the first sample of a frame, so at offset 4g the four words are channels 4g to 4g +
    // 3 of that frame.
    for (long long i = start; i < start + count; i += m_channels)
        for (int g = 0; g < groups; ++g)
        {
            Words words;
            std::memcpy(&words, m_frames + i + 4 * g, sizeof words);
            any[g] |= words;
        }
    for (int g = 0; g < groups; ++g)
        for (int k = 0; k < 4; ++k)
            bits[4 * g + k] = any[g][k];
}

// Whether every count / channels-th sample from start is +0.0, bit for bit.
// Tests in runs of 16 to stop early on signal without a branch per sample.
bool CResampleFloat::isSilent(long long start, long long count) const
{
    constexpr long long kRun = 16;
    const long long end = start + count;
    const long long stride = m_channels;
    for (long long i = start; i < end;)
    {
        // Each run covers at most 16 samples of this channel; a count of 0 skips the loop and
        // reports silence.
        const long long runEnd = std::min(end, i + kRun * stride);
        std::uint32_t bits = 0;
        for (; i < runEnd; i += stride)
        {
            std::uint32_t entry = 0;
            std::memcpy(&entry, m_frames + i, sizeof entry);
            bits |= entry;
        }
        if (bits != 0)
            return false;
    }
    return true;
}

void CResampleFloat::zeroSilentChannels(float* out, int frames, int audible) const
{
    if (m_channels % 4 == 0 && m_channels <= kJointChannels)
    {
        maskSilentChannels(out, frames, audible);
        return;
    }
    for (int i = audible; i < m_channels; ++i)
    {
        const int c = m_order[i];
        for (int j = 0; j < frames; ++j)
            out[static_cast<std::int64_t>(j) * m_channels + c] = 0.0f;
    }
}

// The same a frame at a time, four channels to a vector: the bits of the
// audible channels are kept, those of the silent ones cleared.
void CResampleFloat::maskSilentChannels(float* out, int frames, int audible) const
{
    typedef std::uint32_t Words __attribute__((vector_size(4 * sizeof(std::uint32_t))));
    std::uint32_t keep[kJointChannels];
    // keep holds all ones for audible channels and 0 for silent ones; copied into vectors, each
    // AND clears the silent channels' samples to +0.0 and leaves the others bit for bit.
    std::fill_n(keep, m_channels, ~std::uint32_t{0});
    for (int i = audible; i < m_channels; ++i)
        keep[m_order[i]] = 0;
    Words masks[kJointChannels / 4];
    const int groups = m_channels / 4;
    std::memcpy(masks, keep, static_cast<std::size_t>(m_channels) * sizeof(std::uint32_t));
    for (int j = 0; j < frames; ++j)
    {
        float* frame = out + static_cast<std::int64_t>(j) * m_channels;
        for (int g = 0; g < groups; ++g)
        {
            Words words;
            std::memcpy(&words, frame + 4 * g, sizeof words);
            words &= masks[g];
            std::memcpy(frame + 4 * g, &words, sizeof words);
        }
    }
}
