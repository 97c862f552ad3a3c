#pragma once

#include "foundation/CvnlfFFTPrimitive.h"

// The real FFT of level 3 (SSE2).
class CvnlfFFTSSE2 final : public CvnlfFFTPrimitive
{
public:
    CvnlfFFTSSE2(int length, int zeroPadFactor, int windowType)
        : CvnlfFFTPrimitive(length, zeroPadFactor, windowType)
    {
    }
};
