#pragma once

#include <cstdint>

enum VnlfCpuFlag : int
{
    kCpuFlagSSE = 1,
    kCpuFlagSSE2 = 2,
    kCpuFlagSSE3 = 4,
    kCpuFlagSSE42 = 8,
    kCpuFlagAVX = 16,
};

// What the probe saw: the leaf-1 registers and the primitive layer's feature word.
struct VnlfCpuProbe
{
    std::uint32_t ecx;
    std::uint32_t edx;
    std::uint64_t featureMask;
};

// The processor flags for what the probe saw; readXcr0 runs only once the
// feature word, AVX and OSXSAVE have all passed.
int vnlfCpuFlagsFrom(const VnlfCpuProbe& probe, std::uint64_t (*readXcr0)());

// The flags of this processor: CPUID leaf 1, the feature word, XGETBV.
int vnlfGetCpuFlags();
