#pragma once

#include "foundation/CTArray.h"
#include "foundation/VnlStatus.h"

class CvnlfCcf_If;

namespace vnlSPAdapter
{
// Cross-correlation of two stretches of one signal through the FFT, laid out
// around the centre of a fixed-length output so that lags can be picked by index.
class CKKF
{
public:
    CKKF() = default;
    virtual ~CKKF();
    CKKF(const CKKF&) = delete;
    CKKF& operator=(const CKKF&) = delete;

    // Correlator for two stretches of up to length/2 samples each.
    virtual VnlStatus init(int length);

    int length() const { return m_length; }

    // Afterwards output(lag) = length x sum over b of x[b + lag] y[b].
    void compute(const float* x, const float* y, int lengthX, int lengthY);

    // The lag of the largest correlation around centreLag, within plus or minus
    // range and kept inside plus or minus maxLag; centreLag when nothing is positive.
    int pickLag(int maxLag, int centreLag, int range) const;
    // The fraction of a lag by which the parabola through the correlation at
    // lag and its neighbours peaks beside it, -0.5 .. 0.5; 0 at the edges.
    double peakOffset(int lag) const;

    const float* output() const { return m_output; }

private:
    int m_length = 0;
    // Samples the two inputs of the last computation overlap at lag 0.
    int m_overlap = 0;
    CvnlfCcf_If* m_ccf = nullptr;
    CTArray<float> m_inputX;
    CTArray<float> m_inputY;
    CTArray<float> m_output;
};

// Made on the ordinary heap. An object whose init failed still goes to the
// caller, who deletes it.
VnlStatus createKKF(CKKF** out, int length);
} // namespace vnlSPAdapter
