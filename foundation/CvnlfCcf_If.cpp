/*
 * Cross-correlates two real sequences of up to maxLength samples through an FFT of at least twice
 * that length, so the circular result holds every lag without wrapping. The inputs are copied into
 * zero-padded buffers and transformed, one spectrum is conjugated and multiplied into the other,
 * and the inverse transform lands back in the first buffer, from which copyLags reorders the lags.
 * All buffers are made once in the constructor and reused by every call.
 */
#include "foundation/CvnlfCcf_If.h"

#include "foundation/CvnlfFFT_If.h"
#include "foundation/VnlfFunctionTable.h"

#include <algorithm>

CvnlfCcf_If::CvnlfCcf_If(int length, int normalise)
    : maxLength(length), fftSize(fftSizeFor(length)), normalise(normalise)
{
    vnlfFunctionTable.vnlfCreateFFT(&fft, fftSize, 1, kWindowRect);
    buffers[0] = vnlfFunctionTable.vnlfAllocFloats(fftSize);
    buffers[1] = vnlfFunctionTable.vnlfAllocFloats(fftSize);
    spectra[0] = vnlfFunctionTable.vnlfAllocFloats(fftSize + 2);
    spectra[1] = vnlfFunctionTable.vnlfAllocFloats(fftSize + 2);
    if (fft == nullptr || buffers[0] == nullptr || buffers[1] == nullptr || spectra[0] == nullptr ||
        spectra[1] == nullptr)
        setConstructionFailed();
}

CvnlfCcf_If::~CvnlfCcf_If()
{
    if (fft != nullptr)
        vnlfFunctionTable.vnlfDestroyFFT(&fft);
    for (float** array : {&buffers[0], &buffers[1], &spectra[0], &spectra[1]})
        vnlfFunctionTable.vnlfFreeFloats(array);
}

int CvnlfCcf_If::fftSizeFor(int length)
{
    // Example: length 300 wants 600, giving 1024. A size above kVnlfMaxFFTSize gives −1, which
    // vnlfCreateCcf rejects before constructing anything.
    const long long wanted = 2LL * length;
    long long size = 1;
    while (size < wanted)
        size *= 2;
    return size > kVnlfMaxFFTSize ? -1 : static_cast<int>(size);
}

void CvnlfCcf_If::calcCcf(float* out, const float* x, const float* y, const int lengths[2])
{
    const int l0 = lengths[0];
    const int l1 = lengths[1];
    // A length outside 1 to maxLength returns without writing out.
    if (l0 < 1 || l1 < 1 || l0 > maxLength || l1 > maxLength)
        return;
    const VnlfFunctionTable& t = vnlfFunctionTable;
    float* const bx = buffers[0];
    float* const by = buffers[1];
    std::copy(x, x + l0, bx);
    std::copy(y, y + l1, by);
    t.vnlfSetZero(bx + l0, fftSize - l0);
    t.vnlfSetZero(by + l1, fftSize - l1);
    float s0 = 0.0f;
    float s1 = 0.0f;
    if (normalise != 0)
    {
        t.vnlfStdDev(bx, &s0, l0);
        t.vnlfStdDev(by, &s1, l1);
    }
    float* const sx = spectra[0];
    float* const sy = spectra[1];
    fft->forwardIntoPadded(sx, bx);
    fft->forwardIntoPadded(sy, by);
    t.vnlfConjugate(sy, fftSize);
    t.vnlfMulComplex(sx, sy, fftSize / 2);
    // The 1/fftSize factor scales the inverse transform's output.
    t.vnlfMulScalar(sx, 1.0f / static_cast<float>(fftSize), fftSize);
    const int shorter = std::min(l0, l1);
    // With normalise set, the spectrum is also divided by the shorter length times both standard
    // deviations, each taken over its unpadded samples only.
    if (normalise != 0)
        t.vnlfMulScalar(sx, 1.0f / ((static_cast<float>(shorter) * s0) * s1), fftSize);
    fft->inverseConsuming(bx, sx);
    if (out != nullptr)
        copyLags(out, l0 + l1 - 1, shorter);
}

// Negative lags sit at the end of the circular result, the others at its start.
void CvnlfCcf_If::copyLags(float* out, int lagCount, int shorter) const
{
    const float* const r = buffers[0];
    const int negative = std::min(lagCount, shorter - 1);
    // Example with both lengths 4: seven lags, so out[0..2] take r[fftSize−3..fftSize−1] and
    // out[3..6] take r[0..3].
    std::copy(r + fftSize - shorter + 1, r + fftSize - shorter + 1 + negative, out);
    std::copy(r, r + lagCount - negative, out + negative);
}

namespace vnlfGeneric
{
VnlStatus vnlfCreateCcf(CvnlfCcf_If** out, int length, int normalise)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    if (length <= 0 || CvnlfCcf_If::fftSizeFor(length) < 0)
        return kStatusInvalidArgument;
    return vnlfMakeObject<CvnlfCcf_If>(out, length, normalise);
}

VnlStatus vnlfDestroyCcf(CvnlfCcf_If** ccf)
{
    return destroyObject(ccf);
}
} // namespace vnlfGeneric
