#pragma once

#include "foundation/CvnlfFFT_If.h"
#include "foundation/VnlfFunctionTable.h"

#include <complex>
#include <vector>

// An FFT object of the installed level, destroyed with the same level.
class ScopedFFT
{
public:
    ScopedFFT(int length, int zeroPadFactor, int windowType)
    {
        status = vnlfFunctionTable.vnlfCreateFFT(&fft, length, zeroPadFactor, windowType);
    }
    ~ScopedFFT()
    {
        if (fft != nullptr)
            vnlfFunctionTable.vnlfDestroyFFT(&fft);
    }
    ScopedFFT(const ScopedFFT&) = delete;
    ScopedFFT& operator=(const ScopedFFT&) = delete;

    CvnlfFFT_If* operator->() const { return fft; }

    CvnlfFFT_If* fft = nullptr;
    VnlStatus status = kStatusOk;
};

// X[k] = sum x[j]·e^(-2πi·jk/N) for k = 0 .. N/2 in long double: the direct
// sum up to N = 4096, a long-double FFT above.
std::vector<std::complex<long double>> referenceDFT(const std::vector<float>& x);

// The packed layout of a reference spectrum, rounded to float.
std::vector<float> packedOf(const std::vector<std::complex<long double>>& spectrum);

// Uniform values in [-1, 1) from a fixed seed.
std::vector<float> noise(int count, unsigned seed);
