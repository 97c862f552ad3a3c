/*
 * Declares the fixed-point 16-bit resampler: a Q15 impulse table with its deltas, a frame buffer
 * and per-channel 64-bit sums for the two filter wings.
 */
#pragma once

#include "engine/resample/CResampleBase.h"
#include "foundation/CTArray.h"

#include <cstdint>

// The sinc converter's twin for 16-bit integer samples, in fixed point.
class CResampleInt final : public CResampleBase
{
public:
    CResampleInt(int quality, int maxFrames, int channels);

    int process(const void* in, void* out, float inRate, float outRate, int channels, int frames) override;
    VnlStatus init() override;
    void release() override;
    int buildTable(int length) override;

    const std::int16_t* impulse() const { return m_imp; }

private:
    void filterFrame(double t, int step, std::int64_t scale, std::int16_t* out);
    std::int64_t coefficient(int h) const;

    CTArray<std::int16_t> m_imp;
    CTArray<std::int16_t> m_impD;
    CTArray<std::int16_t> m_frames;
    // Reset at every output frame; filterFrame truncates each wing to 32 bits before adding the
    // two.
    CTArray<std::int64_t> m_left;
    CTArray<std::int64_t> m_right;
};
