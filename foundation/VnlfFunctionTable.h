/*
 * Declares the dispatch table through which callers reach every float kernel and the FFT and
 * cross-correlation factories, and the calls that fill it. vnlfSelectLevel maps processor flags
 * and a cap to a VnlfCpuLevel. vnlfInit installs that level's entries into the one shared
 * vnlfFunctionTable, so each call site runs the installed level's kernels without knowing which
 * level is in place. Some kernels in the table also call back through it.
 */
#pragma once

#include "foundation/VnlStatus.h"

class CvnlfFFT_If;
class CvnlfCcf_If;

// Processor levels, the same numbering in both builds.
enum VnlfCpuLevel : int
{
    kLevelGen = 0,
    // Levels 1 and 2 are returned only by the 32-bit selection; the 64-bit selection falls from
    // SSE2 straight to the generic level.
    kLevelIntel = 1,
    kLevelSSE = 2,
    kLevelSSE2 = 3,
    kLevelSSE3 = 4,
    kLevelSSE4 = 5,
    kLevelAVX = 6,
};

// The 36 operation slots, in slot order. Counts are int, samples float, and
// every operation with a destination works in place on it.
struct VnlfFunctionTable
{
    // A block from slot 0 of any level is released through slot 1, which no level replaces.
    float* (*vnlfAllocFloats)(int count);                                             // 0
    void (*vnlfFreeFloats)(float** array);                                            // 1
    void (*vnlfSetZero)(float* p, int count);                                         // 2
    // On equal maxima the last index wins, and in the generic kernel an empty array reports
    // kFindMaxStart at index 0.
    void (*vnlfFindMax)(const float* src, float* maxOut, int* indexOut, int count);   // 3
    void (*vnlfMean)(const float* src, float* out, int count);                        // 4
    void (*vnlfStdDev)(const float* src, float* out, int count);                      // 5
    void (*vnlfElementMax)(float* srcDst, const float* src, int count);               // 6
    void (*vnlfAdd)(float* srcDst, const float* src, int count);                      // 7
    void (*vnlfAddScalar)(float* srcDst, float value, int count);                     // 8
    void (*vnlfSub)(float* srcDst, const float* src, int count);                      // 9
    void (*vnlfMul)(float* srcDst, const float* src, int count);                      // 10
    void (*vnlfMulScalar)(float* srcDst, float value, int count);                     // 11
    void (*vnlfDiv)(float* srcDst, const float* src, int count);                      // 12
    void (*vnlfMulAdd)(float* srcDst, const float* a, const float* b, int count);     // 13
    void (*vnlfAbs)(float* p, int count);                                             // 14
    void (*vnlfExp)(float* p, int count);                                             // 15
    void (*vnlfSqrt)(float* p, int count);                                            // 16
    void (*vnlfThresholdLog)(float* p, float level, float value, int count);          // 17
    void (*vnlfDotProduct)(const float* a, const float* b, float* out, int count);    // 18
    void (*vnlfThresholdBelow)(float* p, float level, float value, int count);        // 19
    void (*vnlfThresholdAbove)(float* p, float level, float value, int count);        // 20
    // fftSize is the real signal length: re holds fftSize/2+1 values and im fftSize/2-1, in the
    // packed layout of VnlfPackedSpectrum.h.
    void (*vnlfSplitToPacked)(float* packed, const float* re, const float* im, int fftSize); // 21
    void (*vnlfPackedToSplit)(float* re, float* im, const float* packed, int fftSize); // 22
    // Counts up to slot 28 are complex pairs, so an array of fftSize floats is fftSize/2 pairs.
    void (*vnlfAddComplex)(float* srcDst, const float* src, int pairs);               // 23
    void (*vnlfMulComplex)(float* srcDst, const float* src, int pairs);               // 24
    void (*vnlfNoOp)();                                                               // 25
    void (*vnlfPhase)(float* out, const float* packed, int pairs);                    // 26
    void (*vnlfMulAddComplex)(float* acc, const float* a, const float* b, int pairs); // 27
    void (*vnlfMagnitude)(float* out, const float* packed, int pairs);                // 28
    void (*vnlfConjugate)(float* packed, int fftSize);                                // 29
    void (*vnlfWrapPhase)(float* out, const float* in, int count);                    // 30
    void (*vnlfSinCos)(float* sinOut, float* cosOut, const float* in, int count);     // 31
    // Factories return a VnlStatus and write the new object through out; the matching destroy slot
    // takes the address of that pointer.
    VnlStatus (*vnlfCreateFFT)(CvnlfFFT_If** out, int length, int zeroPadFactor, int windowType); // 32
    VnlStatus (*vnlfDestroyFFT)(CvnlfFFT_If** fft);                                   // 33
    VnlStatus (*vnlfCreateCcf)(CvnlfCcf_If** out, int length, int normalise);         // 34
    VnlStatus (*vnlfDestroyCcf)(CvnlfCcf_If** ccf);                                   // 35
};

constexpr int kVnlfSlotCount = 36;
// Fails to compile if a slot is added or removed without updating kVnlfSlotCount, since each
// member is exactly one function pointer.
static_assert(sizeof(VnlfFunctionTable) == kVnlfSlotCount * sizeof(void (*)()), "one pointer per slot");

// Generic kernels such as vnlfAddComplex and the zero window call through this table, so it must
// hold a level's entries before they run.
extern VnlfFunctionTable vnlfFunctionTable;

// Selects the best level the processor supports up to maxLevel (-1: no cap)
// and fills the table. Only a call that selects another level writes it.
void vnlfInit(int maxLevel);

// The installed level, -1 before the first vnlfInit.
int vnlfGetLevel();

// The level that vnlfInit selects for the given processor flags and cap.
int vnlfSelectLevel(int cpuFlags, int maxLevel);
