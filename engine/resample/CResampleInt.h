#pragma once

#include "engine/resample/CResampleBase.h"

#include <cstdint>

// The sinc converter's twin for 16-bit integer samples, in fixed point.
class CResampleInt final : public CResampleBase
{
public:
    CResampleInt(int quality, int maxFrames, int channels);
    ~CResampleInt() override;

    int process(const void* in, void* out, float inRate, float outRate, int channels, int frames) override;
    VnlStatus init() override;
    void release() override;
    int buildTable(int length) override;

    const std::int16_t* impulse() const { return m_imp; }

private:
    void filterFrame(double t, int step, std::int64_t scale, std::int16_t* out);
    std::int64_t coefficient(int h) const;

    std::int16_t* m_imp = nullptr;
    std::int16_t* m_impD = nullptr;
    std::int16_t* m_frames = nullptr;
    std::int64_t* m_left = nullptr;
    std::int64_t* m_right = nullptr;
};
