#pragma once

// The vector kernels of one processor level, with the signatures of the
// foundation's operation slots so that they are installed without forwarders.
// Each set is built from the same kernel source with its level's
// instruction-set flags, and nothing else is visible from those builds.
struct PrimitiveKernelSet
{
    void (*setZero)(float* p, int count);
    void (*findMax)(const float* src, float* maxOut, int* indexOut, int count);
    void (*mean)(const float* src, float* out, int count);
    void (*stdDev)(const float* src, float* out, int count);
    void (*elementMax)(float* srcDst, const float* src, int count);
    void (*add)(float* srcDst, const float* src, int count);
    void (*addScalar)(float* srcDst, float value, int count);
    void (*sub)(float* srcDst, const float* src, int count);
    void (*mul)(float* srcDst, const float* src, int count);
    void (*mulScalar)(float* srcDst, float value, int count);
    void (*div)(float* srcDst, const float* src, int count);
    void (*mulAdd)(float* srcDst, const float* a, const float* b, int count);
    void (*abs)(float* p, int count);
    void (*exp)(float* p, int count);
    void (*sqrt)(float* p, int count);
    void (*thresholdLog)(float* p, float level, float value, int count);
    void (*dotProduct)(const float* a, const float* b, float* out, int count);
    void (*thresholdBelow)(float* p, float level, float value, int count);
    void (*thresholdAbove)(float* p, float level, float value, int count);
    void (*mulComplex)(float* srcDst, const float* src, int pairs);
    void (*phase)(float* out, const float* packed, int pairs);
    void (*mulAddComplex)(float* acc, const float* a, const float* b, int pairs);
    void (*magnitude)(float* out, const float* packed, int pairs);
    void (*wrapPhase)(float* out, const float* in, int count);
    void (*sinCos)(float* sinOut, float* cosOut, const float* in, int count);
};

extern const PrimitiveKernelSet primKernelsX87;   // 32-bit build: -mno-sse
extern const PrimitiveKernelSet primKernelsSSE;   // 32-bit build: -msse
extern const PrimitiveKernelSet primKernelsSSE2;  // -msse2
extern const PrimitiveKernelSet primKernelsSSE3;  // -msse3
extern const PrimitiveKernelSet primKernelsSSE42; // -msse4.2
extern const PrimitiveKernelSet primKernelsAVX;   // -mavx
