#pragma once

#include "foundation/CTBuffer.h"
#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

// Cubic interpolating resampler for planar channels with a free step that may
// change from call to call. The output at accumulated position x (input
// samples since reset) is the input interpolated at x - 2.
class CFastResample : public CvnlfObject
{
public:
    // mode 1: Hermite (Catmull-Rom); any other value: the cubic polynomial.
    CFastResample(int channels, int maxFrames, int mode);
    CFastResample(const CFastResample&) = delete;
    CFastResample& operator=(const CFastResample&) = delete;

    VnlStatus init();

    // step: input samples per output sample. Returns the outputs written to
    // every out[c] (about frames / step + 1). in and out may be the same
    // arrays. frames outside 0..maxFrames or a step that is not a positive
    // finite number consume nothing and return 0.
    int process(float** in, int frames, float** out, float step);

    void reset();

private:
    // Samples kept before each channel's sample 0: the previous call's last three.
    static constexpr int kHistory = 4;

    float interpolate(const float* p, float t) const;
    void release();

    const int m_channels;
    const int m_maxFrames;
    const bool m_hermite;
    CTBuffer<float> m_buffers;
    double m_accumulator = 0.0;
    int m_pos = 0;
    float m_fraction = 0.0f;
};
