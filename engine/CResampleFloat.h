#pragma once

#include "engine/CResampleBase.h"

// The sinc converter for 32-bit float samples.
class CResampleFloat final : public CResampleBase
{
public:
    CResampleFloat(int quality, int maxFrames, int channels);
    ~CResampleFloat() override;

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
    float coefficient(int h) const;

    float* m_imp = nullptr;
    float* m_impD = nullptr;
    float* m_frames = nullptr;
    // Per-channel sums of the two wings, so that the coefficients of one
    // output are computed once for all channels.
    float* m_left = nullptr;
    float* m_right = nullptr;
};
