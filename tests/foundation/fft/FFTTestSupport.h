#pragma once

#include "foundation/CvnlfFFT_If.h"
#include "foundation/VnlfFunctionTable.h"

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
