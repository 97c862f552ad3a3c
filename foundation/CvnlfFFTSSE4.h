#pragma once

#include "foundation/CvnlfFFTPrimitive.h"

// The real FFT of level 5 (SSE4.2).
class CvnlfFFTSSE4 final : public CvnlfFFTPrimitive
{
public:
    CvnlfFFTSSE4(int length, int zeroPadFactor, int windowType)
        : CvnlfFFTPrimitive(length, zeroPadFactor, windowType)
    {
    }
};
