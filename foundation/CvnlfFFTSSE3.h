#pragma once

#include "foundation/CvnlfFFTPrimitive.h"

// The real FFT of level 4 (SSE3).
class CvnlfFFTSSE3 final : public CvnlfFFTPrimitive
{
public:
    CvnlfFFTSSE3(int length, int zeroPadFactor, int windowType)
        : CvnlfFFTPrimitive(length, zeroPadFactor, windowType)
    {
    }
};
