#pragma once

#include "foundation/CvnlfFFTPrimitive.h"

// The real FFT of level 2 (SSE without SSE2; 32-bit build).
class CvnlfFFTSSE final : public CvnlfFFTPrimitive
{
public:
    CvnlfFFTSSE(int length, int zeroPadFactor, int windowType)
        : CvnlfFFTPrimitive(length, zeroPadFactor, windowType)
    {
    }
};
