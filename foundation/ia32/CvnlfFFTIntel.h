#pragma once

#include "foundation/CvnlfFFTPrimitive.h"

// The real FFT of level 1 (no SIMD instructions; 32-bit build).
class CvnlfFFTIntel final : public CvnlfFFTPrimitive
{
public:
    CvnlfFFTIntel(int length, int zeroPadFactor, int windowType)
        : CvnlfFFTPrimitive(length, zeroPadFactor, windowType)
    {
    }
};
