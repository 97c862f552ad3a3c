#pragma once

#include "foundation/CvnlfFFT_If.h"

// The generic level's real FFT: a complex FFT of half the size on the
// interleaved samples (radix-4 stages over a bit-reversed order, one radix-2
// stage when the order is odd) and a split step between the half-size complex
// spectrum and the packed real one. Its tables are built at construction, so
// every transform runs without allocation.
class CvnlfFFTGen : public CvnlfFFT_If
{
public:
    CvnlfFFTGen(int length, int zeroPadFactor, int windowType);
    ~CvnlfFFTGen() override;

    void forward(float* out, const float* in) override;
    void inverse(float* out, const float* in) override;
    VnlStatus createPlan() override;
    void destroyPlan() override;

private:
    void buildTables();
    void complexFFT(float* a, bool inverse) const;
    void splitForward(float* a) const;
    void splitInverse(float* a) const;

    const int halfSize;
    // Per radix-4 stage of span L, for k below L: cos and sin of 2πk/4L,
    // 2·2πk/4L and 3·2πk/4L, six floats a k.
    float* stageTwiddles = nullptr;
    // cos and sin of 2πk/fftSize for k = 0 .. fftSize/4.
    float* splitTwiddles = nullptr;
    // Float offsets of the complex values that the bit-reversed order swaps.
    const int swapCount;
    int* bitReversalSwaps = nullptr;
};

namespace vnlfGeneric
{
VnlStatus vnlfCreateFFT(CvnlfFFT_If** out, int length, int zeroPadFactor, int windowType);
VnlStatus vnlfDestroyFFT(CvnlfFFT_If** fft);
} // namespace vnlfGeneric
