/*
 * Keeps the stream bookkeeping shared by the sinc resamplers and wraps them in plain create,
 * destroy, process and frame-count functions. Each process call runs beginCall, which checks the
 * call, widens the reach, appends the input and counts the outputs. The concrete class filters
 * from time() on, and finishCall shifts the consumed frames out. Positions are frames from a
 * movable origin in one buffer whose front reserve holds history and room for the reach to grow.
 */
#include "engine/resample/CResampleBase.h"

#include "engine/resample/CResampleFloat.h"
#include "engine/resample/CResampleInt.h"
#include "foundation/VnlfFunctionTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kMaxRatio = 500.0f;
constexpr float kPi = 3.14159265358979f;

float rollOffFor(int quality)
{
    // Quality 40 gives 40 × 0.025 × 0.03125 + 0.9 = 0.93125 and quality 120 gives 0.99375; sincAt
    // scales its argument by this.
    return static_cast<float>(quality) * 0.025f * 0.03125f + 0.9f;
}
} // namespace

// Quality 40 gives a 10240-entry table, a half width of 41 frames, a reserve of 41001 frames and
// an initial reach of 82.
CResampleBase::CResampleBase(int quality, int maxFrames, int channels, int sampleBytes)
    : m_quality(quality),
      m_maxFrames(maxFrames),
      m_channels(channels),
      m_tableLength(kEntriesPerSample * quality),
      m_rollOff(rollOffFor(quality)),
      m_halfWidth(quality + 1),
      m_reserve((quality + 1) * 1000 + 1),
      m_sampleBytes(sampleBytes),
      m_initialReach(2 * quality + 2),
      m_origin(m_reserve),
      m_reach(m_initialReach),
      m_time(m_initialReach),
      m_writePos(m_initialReach)
{
}

long long CResampleBase::bufferFrames() const
{
    return 2LL * m_reserve + m_maxFrames + m_initialReach;
}

void CResampleBase::attachBuffer(void* buffer)
{
    m_buffer = buffer;
    restart();
}

VnlStatus CResampleBase::completeInit(bool allocated, void* frames)
{
    if (!allocated)
    {
        release();
        return kStatusOutOfMemory;
    }
    buildTable(m_tableLength);
    attachBuffer(frames);
    return kStatusOk;
}

int CResampleBase::reset()
{
    restart();
    return 0;
}

void CResampleBase::restart()
{
    if (m_buffer != nullptr)
        std::memset(m_buffer, 0, static_cast<std::size_t>(bufferFrames() * m_channels * m_sampleBytes));
    m_origin = m_reserve;
    m_reach = m_initialReach;
    m_time = m_initialReach;
    m_writePos = m_initialReach;
    m_carry = 0;
    m_firstCall = true;
    m_outputCount = 0;
}

bool CResampleBase::acceptsCall(int channels, int frames, float outPerIn) const
{
    // Beyond a ratio of 500 the reach and its history no longer fit the reserve.
    const bool ratioFits = outPerIn >= 1.0f / kMaxRatio && outPerIn <= kMaxRatio;
    return m_buffer != nullptr && channels == m_channels && frames >= 0 && frames <= m_maxFrames && ratioFits;
}

int CResampleBase::filterStep(float outPerIn)
{
    // At ratios of 1 and above the step is one input frame, 256 entries or 32768 in 1/128 units;
    // at outPerIn 0.5 it is 16384, so the table spans twice as many input frames.
    const float entries = std::min(static_cast<float>(kEntriesPerSample), static_cast<float>(kEntriesPerSample) * outPerIn);
    return static_cast<int>(static_cast<double>(entries * 128.0f) + 0.5);
}

void CResampleBase::growReach(int need)
{
    // Moving the origin down and the positions up by the same growth leaves origin + writePos, the
    // data's place in the buffer, unchanged, so nothing is copied. The reach only grows until
    // restart; quality 40 at inPerOut 2 needs 41 × 2 + 1 = 83, one above the initial 82.
    const int growth = need - m_reach;
    if (growth <= 0)
        return;
    m_reach = need;
    m_origin -= growth;
    m_time += growth;
    m_writePos += growth;
}

int CResampleBase::appendFrames(const void* in, int frames)
{
    const long long start = (static_cast<long long>(m_origin) + m_writePos) * m_channels * m_sampleBytes;
    std::memcpy(static_cast<char*>(m_buffer) + start, in, static_cast<std::size_t>(frames) * m_channels * m_sampleBytes);
    return m_writePos + frames;
}

bool CResampleBase::takeFrameBudget(int frames, int* budget)
{
    // Only the first accepted call subtracts the reach: those frames are the look-ahead the first
    // outputs need, held back from then on. With reach 82, a first call of 50 gives −32, so
    // nothing comes out, carry is 50 and writePos 132; a second call of 50 then gets 50 + 50 − 82
    // = 18.
    if (!m_firstCall)
    {
        *budget = m_carry + frames;
        return true;
    }
    *budget = m_carry + frames - m_reach;
    if (*budget < 0)
    {
        // Too short to cover the look-ahead: keep the frames and let the next
        // call count them, as one longer first call would.
        m_carry += frames;
        m_writePos += frames;
        m_outputCount = 0;
        return false;
    }
    m_firstCall = false;
    return true;
}

int CResampleBase::countUp(int budget, float outPerIn)
{
    // budget × outPerIn rounded to hundredths, then up to a whole count: budget 7 at 1.5 gives
    // 1050 hundredths and (1050 + 99) / 100 = 11 outputs, at input positions 0 to 6.67.
    const float hundredths = std::floor(static_cast<float>(budget) * outPerIn * 100.0f + 0.5f);
    if (hundredths <= 0.0f)
        return 0;
    return static_cast<int>((static_cast<long long>(hundredths) + 99) / 100);
}

// The first count whose rounded position reaches the budget. Positions never
// decrease with the count, so the search starts at the estimate and steps to
// the first one either way.
template <class Real>
int CResampleBase::countDown(int budget, Real inPerOut)
{
    const Real limit = static_cast<Real>(budget) * static_cast<Real>(100);
    const auto reaches = [&](int count) {
        return !(std::floor(static_cast<Real>(count) * inPerOut * static_cast<Real>(100) + static_cast<Real>(0.5)) <
                 limit);
    };
    // Budget 10 at inPerOut 3 estimates 3; output 3 sits at 9, below 10, so the count rises to 4,
    // the outputs at 0, 3, 6 and 9. A non-positive or too large estimate starts from 0.
    const double estimate = static_cast<double>(budget) / static_cast<double>(inPerOut);
    int count = estimate > 0.0 && estimate < static_cast<double>(INT_MAX / 2) ? static_cast<int>(estimate) : 0;
    while (count > 0 && reaches(count - 1))
        --count;
    while (!reaches(count))
        ++count;
    return count;
}

template <class Real>
bool CResampleBase::beginCall(const void* in, float inRate, float outRate, int channels, int frames, CallPlan* plan)
{
    const float outPerIn = outRate / inRate;
    const Real inPerOut = static_cast<Real>(1) / static_cast<Real>(outPerIn);
    if (!acceptsCall(channels, frames, outPerIn))
        return false;
    growReach(static_cast<int>(static_cast<Real>(m_halfWidth) * std::max(static_cast<Real>(1), inPerOut) + static_cast<Real>(1)));
    const int end = appendFrames(in, frames);
    int budget = 0;
    if (!takeFrameBudget(frames, &budget))
        return false;

    plan->inPerOut = inPerOut;
    plan->count = outPerIn >= 1.0f ? countUp(budget, outPerIn) : countDown(budget, inPerOut);
    plan->step = filterStep(outPerIn);
    // Downsampling scales the gain by outPerIn, 0.495 at 0.5, as the stretched filter sums about
    // twice as many taps of the same table.
    plan->scale = outPerIn < 1.0f ? 0.99f * outPerIn : 0.99f;
    plan->budget = budget;
    plan->end = end;
    return true;
}

template bool CResampleBase::beginCall<float>(const void*, float, float, int, int, CallPlan*);
template bool CResampleBase::beginCall<double>(const void*, float, float, int, int, CallPlan*);

void CResampleBase::tapRegion(const CallPlan& plan, long long* start, long long* count) const
{
    const long long first = std::max(0LL, static_cast<long long>(m_origin) - m_reach - 1);
    const long long end = std::min(bufferFrames(), static_cast<long long>(m_origin) + plan.end + m_reach);
    *start = first * m_channels;
    *count = std::max(0LL, end - first) * m_channels;
}

void CResampleBase::finishCall(const CallPlan& plan, double timeAfter)
{
    const int budget = plan.budget;
    const int end = plan.end;
    // Trace at ratio 1 and reach 82, after a first call (time 82, writePos 164): a call of 1000
    // gives end 1164 and timeAfter 1082, so time returns to 82, the 246 frames from origin + 918
    // move to origin − 82 and writePos becomes 164. Whole frames by which time overshoots the
    // reach join the shift: 83.2 becomes 82.2.
    m_time = timeAfter - budget;
    const int creep = static_cast<int>(m_time - m_reach);
    m_time -= creep;
    const int shift = budget + creep;
    const long long from = (static_cast<long long>(m_origin) + shift - m_reach) * m_channels * m_sampleBytes;
    const long long to = (static_cast<long long>(m_origin) - m_reach) * m_channels * m_sampleBytes;
    const long long bytes = (static_cast<long long>(end) - shift + m_reach) * m_channels * m_sampleBytes;
    char* const base = static_cast<char*>(m_buffer);
    std::memmove(base + to, base + from, static_cast<std::size_t>(bytes));
    m_carry = end - 2 * m_reach - budget;
    m_writePos = end - shift;
    m_outputCount = plan.count;
}

float CResampleBase::sincAt(int i) const
{
    // 256 entries make one input sample; rollOff below 1 moves the sinc's first zero outward, from
    // entry 256 to about 275 at 0.93125.
    const float u = kPi * (static_cast<float>(i) / static_cast<float>(kEntriesPerSample));
    return std::sin(u * m_rollOff) / u;
}

int CResampleBase::inputFramesFor(int outFrames, float inRate, float outRate) const
{
    const float inPerOut = inRate / outRate;
    if (!(inPerOut >= 1.0f / kMaxRatio && inPerOut <= kMaxRatio))
        return 0;
    const float scaled = static_cast<float>(outFrames) * inPerOut;
    double frames = 0.0;
    if (!m_firstCall)
    {
        frames = std::ceil(scaled - static_cast<float>(m_carry));
    }
    else
    {
        // 100 outputs at inPerOut 2 on a first call at quality 40: lookAhead is max(82, 41 × 2 +
        // 1) = 83, so 283 frames less any carry, the reach beginCall would grow to.
        const double lookAhead = std::max(static_cast<double>(m_reach),
                                          m_halfWidth * std::max(1.0, static_cast<double>(inPerOut)) + 1.0);
        // Frames a short first call left waiting already count.
        frames = std::ceil(static_cast<double>(scaled) + lookAhead) - m_carry;
    }
    return static_cast<int>(std::clamp(frames, 0.0, static_cast<double>(INT_MAX)));
}

VnlStatus createResampler(CResampleBase** out, int quality, int maxFrames, int channels, int kind, int /*flag*/)
{
    if (out == nullptr || quality < 1 || quality > 120 || maxFrames < 1 || channels < 1)
        return kStatusInvalidArgument;
    vnlfInit(-1);
    CResampleBase* resampler = nullptr;
    if (kind == kResampleFloat)
        resampler = new CResampleFloat(quality, maxFrames, channels);
    else if (kind == kResampleInt16)
        resampler = new CResampleInt(quality, maxFrames, channels);
    // A kind other than the two leaves resampler null, which also reports kStatusOutOfMemory.
    if (resampler == nullptr)
        return kStatusOutOfMemory;
    if (resampler->init() != kStatusOk)
    {
        delete resampler;
        return kStatusOutOfMemory;
    }
    *out = resampler;
    return kStatusOk;
}

VnlStatus destroyResampler(CResampleBase** p)
{
    if (p != nullptr && *p != nullptr)
    {
        delete *p;
        *p = nullptr;
    }
    return kStatusOk;
}

int resampleProcess(CResampleBase* r, const void* in, void* out, float inRate, float outRate, int channels, int frames)
{
    return r == nullptr ? 0 : r->process(in, out, inRate, outRate, channels, frames);
}

int resampleInputFramesFor(CResampleBase* r, int outFrames, float inRate, float outRate)
{
    return r == nullptr ? 0 : r->inputFramesFor(outFrames, inRate, outRate);
}
