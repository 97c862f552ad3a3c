#pragma once

#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

class CvnlfFFT_If;

// Linear cross-correlation of two real signals through the installed level's
// FFT, zero-padded to a power of two of at least twice the creation length so
// that no lag wraps around.
class CvnlfCcf_If : public CvnlfObject
{
public:
    CvnlfCcf_If(int length, int normalise);
    ~CvnlfCcf_If() override;
    CvnlfCcf_If(const CvnlfCcf_If&) = delete;
    CvnlfCcf_If& operator=(const CvnlfCcf_If&) = delete;

    // out[j] = sum over n of x[n + j - (m-1)]·y[n] for j = 0 .. L0+L1-2, with
    // L0 = lengths[0], L1 = lengths[1] and m the smaller: out[m-1] is lag 0.
    // Normalised objects divide by m·stddev(x)·stddev(y). Lengths outside
    // 1 .. the creation length leave out untouched; a null out only computes.
    void calcCcf(float* out, const float* x, const float* y, const int lengths[2]);

    int getFFTSize() const { return fftSize; }

    // The smallest power of two of at least 2 × length, or -1 above 2^30.
    static int fftSizeFor(int length);

private:
    void copyLags(float* out, int lagCount, int shorter) const;

    const int maxLength;
    const int fftSize;
    float* buffers[2] = {nullptr, nullptr};
    // The two spectra, with the two spare entries the transforms may use.
    float* spectra[2] = {nullptr, nullptr};
    CvnlfFFT_If* fft = nullptr;
    const int normalise;
};

namespace vnlfGeneric
{
VnlStatus vnlfCreateCcf(CvnlfCcf_If** out, int length, int normalise);
VnlStatus vnlfDestroyCcf(CvnlfCcf_If** ccf);
} // namespace vnlfGeneric
