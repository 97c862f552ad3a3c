#pragma once

#include "foundation/CvnlfFFTPrimitive.h"

// The real FFT of level 6 (AVX).
class CvnlfFFTAVX final : public CvnlfFFTPrimitive
{
public:
    CvnlfFFTAVX(int length, int zeroPadFactor, int windowType)
        : CvnlfFFTPrimitive(length, zeroPadFactor, windowType)
    {
    }
};
