#pragma once

#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

#include <cstdint>

// Streaming sample-rate converter for interleaved frames by Kaiser-windowed
// sinc interpolation. The input is one continuous stream: output j lies at
// input position j × inRate / outRate, and each call returns as many outputs
// as the input delivered so far allows while it holds back the filter's
// look-ahead. This base keeps that stream bookkeeping; the concrete classes
// own the sample format, the tables and the filter.
class CResampleBase : public CvnlfObject
{
public:
    // Writes the output frames interleaved and returns their count. in and out
    // may be the same buffer. A call outside the object's limits (another
    // channel count, frames outside 0..maxFrames, a ratio beyond 500 either
    // way) consumes nothing and returns 0.
    virtual int process(const void* in, void* out, float inRate, float outRate, int channels, int frames) = 0;
    // Back to the state after creation without reallocating.
    virtual int reset();
    virtual VnlStatus init() = 0;
    virtual void release() = 0;
    ~CResampleBase() override = default;
    virtual int buildTable(int length) = 0;

    CResampleBase(const CResampleBase&) = delete;
    CResampleBase& operator=(const CResampleBase&) = delete;

    // Input frames the next process call needs to deliver outFrames outputs.
    int inputFramesFor(int outFrames, float inRate, float outRate) const;

    int maxFrames() const { return m_maxFrames; }
    int reach() const { return m_reach; }
    int lastOutputCount() const { return m_outputCount; }
    // Input frames stored from the position of the next output on.
    double heldFrames() const { return m_writePos - m_time; }
    // Places the next output that many frames before the end of the stored
    // input: the last fraction of a time-line correction, too small to be heard.
    void setHeldFrames(double frames) { m_time = m_writePos - frames; }

protected:
    CResampleBase(int quality, int maxFrames, int channels, int sampleBytes);

    // Table entries per input sample and the fixed-point phase of the filter.
    static constexpr int kEntriesPerSample = 256;
    static constexpr int kPhaseBits = 15;
    static constexpr double kPhaseOne = 32768.0;

    // Frames the buffer holds: two reserves, one call and the initial reach.
    long long bufferFrames() const;
    // The buffer the concrete class allocated, zeroed, with its origin placed.
    void attachBuffer(void* buffer);
    // Ends init once the format has allocated its arrays: builds the table and
    // attaches the frames, or releases everything when any allocation failed.
    VnlStatus completeInit(bool allocated, void* frames);

    // One accepted call: the output spacing in input frames, its outputs,
    // the filter's step and gain, and what finishCall needs.
    struct CallPlan
    {
        double inPerOut;
        int count;
        int step;
        float scale;
        int budget;
        int end;
    };
    // Checks the call, stores its input behind the stored frames and plans its
    // outputs; false when the call produces nothing. Real is the precision in
    // which the format spaces its outputs: float or double.
    template <class Real>
    bool beginCall(const void* in, float inRate, float outRate, int channels, int frames, CallPlan* plan);
    // Walks the taps of the output at stream position t: left(h, x) for the
    // left wing from the frame at or before t backwards, then right(h, x) for
    // the right wing; h is the table position in 1/128 entries, x the frame.
    template <class Sample, class LeftTap, class RightTap>
    void forEachTap(const Sample* frames, int channels, double t, int step, LeftTap left, RightTap right) const;
    // The same taps, the wings walked side by side while both have taps left:
    // both(hLeft, xLeft, hRight, xRight), then left or right for the rest of
    // the longer wing. Each wing still visits its taps in the same order.
    template <class Sample, class LeftTap, class RightTap, class BothTaps>
    void forEachTapPair(const Sample* frames, int channels, double t, int step, LeftTap left, RightTap right,
                        BothTaps both) const;
    // Where the taps of the output at stream position t start: the frame at or
    // before t and the table positions of the first left and right taps.
    struct TapStart
    {
        std::int64_t frame;
        int left;
        int right;
    };
    TapStart tapStart(double t, int step) const
    {
        const std::int64_t position = static_cast<std::int64_t>(t * kPhaseOne);
        const int phase = static_cast<int>(position & 32767);
        // The centre tap belongs to the left wing, so the right wing starts one
        // step further when the phase is exact.
        const int mirrored = static_cast<int>((-position) & 32767);
        const int right = (mirrored * step) >> kPhaseBits;
        return {position >> kPhaseBits, (phase * step) >> kPhaseBits, mirrored == 0 ? right + step : right};
    }
    // The stored samples the taps of a planned call may read: from the history
    // in front of the origin to one reach past the call's input, as a start
    // and a count of samples of the buffer.
    void tapRegion(const CallPlan& plan, long long* start, long long* count) const;
    // Returns the time to the reach and shifts the consumed frames out,
    // keeping reach frames of history in front of the origin.
    void finishCall(const CallPlan& plan, double timeAfter);
    // The filter's sinc at table entry i > 0, before the window.
    float sincAt(int i) const;

    // Stream position of the next output, in frames from the origin.
    double time() const { return m_time; }

    // Start of channel 0's frame 0 (the origin) in samples of the buffer.
    long long originSample() const { return static_cast<long long>(m_origin) * m_channels; }

    const int m_quality;
    const int m_maxFrames;
    const int m_channels;
    const int m_tableLength;
    const float m_rollOff;
    const float m_beta = 9.0f;
    const int m_halfWidth;
    const int m_reserve;

private:
    void restart();
    bool acceptsCall(int channels, int frames, float outPerIn) const;
    // The filter step in 1/128 table entries: stretched below a ratio of 1.
    static int filterStep(float outPerIn);
    // Widens the reach to need frames by moving the origin into the reserve.
    void growReach(int need);
    // Copies the input behind the stored frames; returns the end position.
    int appendFrames(const void* in, int frames);
    // The frames this call may turn into output (n), or false while a first
    // call shorter than the reach is held back for the next one.
    bool takeFrameBudget(int frames, int* budget);
    // Output counts from the budget: up (outPerIn >= 1) and down.
    static int countUp(int budget, float outPerIn);
    template <class Real>
    static int countDown(int budget, Real inPerOut);

    const int m_sampleBytes;
    const int m_initialReach;
    void* m_buffer = nullptr;
    int m_origin;
    int m_reach;
    double m_time;
    int m_writePos;
    int m_carry = 0;
    bool m_firstCall = true;
    int m_outputCount = 0;
};

template <class Sample, class LeftTap, class RightTap>
void CResampleBase::forEachTap(const Sample* frames, int channels, double t, int step, LeftTap left, RightTap right) const
{
    const TapStart start = tapStart(t, step);
    const int tableEnd = 128 * m_tableLength;
    const Sample* x = frames + originSample() + start.frame * channels;
    for (int h = start.left; h < tableEnd; h += step, x -= channels)
        left(h, x);
    x = frames + originSample() + (start.frame + 1) * channels;
    for (int h = start.right; h < tableEnd - 128; h += step, x += channels)
        right(h, x);
}

template <class Sample, class LeftTap, class RightTap, class BothTaps>
void CResampleBase::forEachTapPair(const Sample* frames, int channels, double t, int step, LeftTap left,
                                   RightTap right, BothTaps both) const
{
    const TapStart start = tapStart(t, step);
    const int tableEnd = 128 * m_tableLength;
    const Sample* xLeft = frames + originSample() + start.frame * channels;
    const Sample* xRight = xLeft + channels;
    int hLeft = start.left;
    int hRight = start.right;
    // The wings step alike, so the one with less of the table left ends first
    // and alone decides how long they run together.
    if (tableEnd - hLeft <= tableEnd - 128 - hRight)
        for (; hLeft < tableEnd; hLeft += step, hRight += step)
        {
            both(hLeft, xLeft, hRight, xRight);
            xLeft -= channels;
            xRight += channels;
        }
    else
        for (; hRight < tableEnd - 128; hLeft += step, hRight += step)
        {
            both(hLeft, xLeft, hRight, xRight);
            xLeft -= channels;
            xRight += channels;
        }
    for (; hLeft < tableEnd; hLeft += step, xLeft -= channels)
        left(hLeft, xLeft);
    for (; hRight < tableEnd - 128; hRight += step, xRight += channels)
        right(hRight, xRight);
}

// createResampler's kinds.
constexpr int kResampleFloat = 0;
constexpr int kResampleInt16 = 1;
// flag: the engine passes kResamplerVectorFlag (the orchestrator only on the
// SSE levels); no flag has an effect.
constexpr int kResamplerVectorFlag = 1;

// Quality 1..120; kind kResampleFloat makes the float converter, kResampleInt16
// the 16-bit one. The caller's pointer is written only on success.
VnlStatus createResampler(CResampleBase** out, int quality, int maxFrames, int channels, int kind, int flag);
// Deletes *p and clears it; a null pointer is not an error.
VnlStatus destroyResampler(CResampleBase** p);
int resampleProcess(CResampleBase* r, const void* in, void* out, float inRate, float outRate, int channels, int frames);
int resampleInputFramesFor(CResampleBase* r, int outFrames, float inRate, float outRate);
