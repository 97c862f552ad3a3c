#pragma once

#include "foundation/CvnlfFFT_If.h"
#include "foundation/VnlfFunctionTable.h"

#include <gtest/gtest.h>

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

// An object asked of the installed level's factory through a stale pointer: the
// status is the expected one, and the pointer is set exactly when that is success.
inline CvnlfFFT_If* createExpecting(int length, int factor, int window, VnlStatus expected)
{
    CvnlfFFT_If* fft = reinterpret_cast<CvnlfFFT_If*>(&fft);
    EXPECT_EQ(vnlfFunctionTable.vnlfCreateFFT(&fft, length, factor, window), expected)
        << length << " x " << factor << ", window " << window;
    EXPECT_EQ(fft != nullptr, expected == kStatusOk) << length << " x " << factor << ", window " << window;
    return fft;
}
