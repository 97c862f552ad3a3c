/*
 * Reads CPUID leaf 1 and turns its ECX into the feature word: AVX when the processor reports it,
 * and system-enabled AVX only when OSXSAVE is also set and XCR0 shows both the SSE and AVX state
 * bits.
 */
#include "platform/primitives/PrimitiveCpuFeatures.h"

#include <cpuid.h>

namespace
{
constexpr std::uint32_t kEcxOsxsave = 1u << 27;
constexpr std::uint32_t kEcxAvx = 1u << 28;
constexpr std::uint64_t kXcr0SseAndAvxState = 0x6;
} // namespace

std::uint64_t primReadXcr0()
{
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

std::uint64_t primFeatureMask(const std::uint32_t cpuidRegs[4], std::uint64_t (*readXcr0)())
{
    const std::uint32_t ecx = cpuidRegs[2];
    if ((ecx & kEcxAvx) == 0)
        return 0;
    std::uint64_t mask = kPrimFeatureAVX;
    // The OSXSAVE test comes first, so readXcr0 is not called when it fails.
    if ((ecx & kEcxOsxsave) != 0 && (readXcr0() & kXcr0SseAndAvxState) == kXcr0SseAndAvxState)
        mask |= kPrimFeatureAVXEnabledBySystem;
    return mask;
}

int ippGetCpuFeatures(std::uint64_t* mask, std::uint32_t cpuidRegs[4])
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    // When CPUID fails, the zeroed registers give a mask of 0.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        eax = ebx = ecx = edx = 0;
    cpuidRegs[0] = eax;
    cpuidRegs[1] = ebx;
    cpuidRegs[2] = ecx;
    cpuidRegs[3] = edx;
    *mask = primFeatureMask(cpuidRegs, primReadXcr0);
    return 0;
}
