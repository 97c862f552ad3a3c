#pragma once

#include "engine/resample/CResampleBase.h"
#include "foundation/CTArray.h"

#include <cstdint>

// The sinc converter for 32-bit float samples.
class CResampleFloat final : public CResampleBase
{
public:
    CResampleFloat(int quality, int maxFrames, int channels);

    int process(const void* in, void* out, float inRate, float outRate, int channels, int frames) override;
    VnlStatus init() override;
    void release() override;
    int buildTable(int length) override;

    // The filter's right half, 256 entries per input sample, and the step from
    // each entry to the next.
    const float* impulse() const { return m_imp; }
    const float* impulseDelta() const { return m_impD; }

private:
    // Filters every channel at stream position t into out (one frame); the
    // sums live in the Sums object (registers for fixed channel counts).
    template <class Sums>
    void filterFrame(Sums& sums, double t, int step, float scale, float* out) const;
    template <class Sums>
    void filterFrames(Sums& sums, double* t, int count, double inPerOut, int step, float scale, float* out) const;
    // The table interpolated at h, in 1/128 entries.
    float coefficient(int h) const;
    // Lists the channels with a sample other than +0.0 in reach of the taps;
    // returns their count.
    int listAudibleChannels(const CallPlan& plan);
    bool isSilent(long long start, long long count) const;
    // Channel counts up to this, in multiples of four, are tested for silence together.
    static constexpr int kJointChannels = 48;
    void orChannelBits(long long start, long long count, std::uint32_t* bits) const;
    void zeroSilentChannels(float* out, int frames, int audible) const;
    void maskSilentChannels(float* out, int frames, int audible) const;

    CTArray<float> m_imp;
    CTArray<float> m_impD;
    CTArray<float> m_frames;
    // Per-channel sums of the two wings, so that the coefficients of one
    // output are computed once for all channels.
    CTArray<float> m_left;
    CTArray<float> m_right;
    // The channels the filter runs on, then the silent ones, whose output is +0.0.
    CTArray<int> m_order;
};
