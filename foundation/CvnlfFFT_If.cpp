/*
 * Holds what every level's real FFT shares and the argument checks its factories run. The base
 * constructor fixes fftSize as length × zeroPadFactor and builds the window. loadWindowedBlock
 * prepares a forward input, and creationStatus merges the class's own status with the base
 * object's.
 */
#include "foundation/CvnlfFFT_If.h"

#include "foundation/VnlfFunctionTable.h"

#include <algorithm>

CvnlfFFT_If::CvnlfFFT_If(int length, int zeroPadFactor, int windowType)
    : fftSize(length * zeroPadFactor), length(length), windowType(windowType)
{
    // The window covers only length samples; the zero padding is never windowed.
    window = vnlfFunctionTable.vnlfAllocFloats(length);
    if (window == nullptr)
        status = kStatusOutOfMemory;
    else
        vnlfComputeWindow(window, windowType, length);
}

CvnlfFFT_If::~CvnlfFFT_If()
{
    vnlfFunctionTable.vnlfFreeFloats(&window);
}

VnlStatus CvnlfFFT_If::creationStatus() const
{
    return status != kStatusOk ? status : constructionStatus();
}

int CvnlfFFT_If::orderOf(int n)
{
    int bits = 0;
    for (unsigned int rest = static_cast<unsigned int>(n); rest != 0; rest >>= 1)
        ++bits;
    // For example, 8 has 4 bits and gives 3, 12 gives 4, and 0 has 0 bits and counts as a power,
    // giving -1.
    const bool powerOfTwoOrZero = (n & (n - 1)) == 0;
    return powerOfTwoOrZero ? bits - 1 : bits;
}

void CvnlfFFT_If::loadWindowedBlock(float* dst, const float* in) const
{
    if (dst != in)
        std::copy(in, in + length, dst);
    if (fftSize > length)
        vnlfFunctionTable.vnlfSetZero(dst + length, fftSize - length);
    if (windowType != kWindowRect)
        vnlfFunctionTable.vnlfMul(dst, window, length);
}

namespace
{
bool isPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}
} // namespace

VnlStatus vnlfCheckFFTArguments(int length, int zeroPadFactor, int windowType)
{
    // The modulus rejects lengths 1 and 2, which would pass the power-of-two test.
    if (zeroPadFactor <= 0 || length <= 0 || length % 4 != 0)
        return kStatusInvalidArgument;
    if (!isPowerOfTwo(zeroPadFactor) || !isPowerOfTwo(length))
        return kStatusInvalidArgument;
    // Multiplying in long long keeps a product such as 2^20 × 2^20 from overflowing int before the
    // comparison.
    if (static_cast<long long>(length) * zeroPadFactor > kVnlfMaxFFTSize)
        return kStatusInvalidArgument;
    if (!vnlfIsWindowType(windowType))
        return kStatusInvalidArgument;
    return kStatusOk;
}
