#pragma once

// Fused passes of the spectral envelope's smoothing, built once per processor
// level with that level's instruction-set flags. Each step rounds as the
// operation table's separate kernels round, so the envelope is the same bit for
// bit; they save the table's separate walks over the arrays.
struct SmoothingKernels
{
    // cepstrum = previous + lifter × (cepstrum − previous), into both arrays.
    void (*blendCepstrum)(float* cepstrum, float* previous, const float* lifter, int count);
    // smoothed ×= scale, logSpectrum = max(logSpectrum, smoothed); returns the
    // largest logSpectrum − smoothed, or -1e37 when none is larger.
    float (*raiseToCurve)(float* logSpectrum, float* smoothed, float scale, int count);
    // Entry k of the first count entries to entries 2k and 2k+1, in place.
    void (*spreadToPairs)(float* values, int count);
};

extern const SmoothingKernels smoothingKernelsSSE; // -msse2 (32-bit build: -msse -mfpmath=sse)
extern const SmoothingKernels smoothingKernelsAVX; // -mavx

// The set for the operation table's level, or null at the 32-bit build's x87
// levels, whose kernels round in their own way.
const SmoothingKernels* smoothingKernelsFor(int level);
