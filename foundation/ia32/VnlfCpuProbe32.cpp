/*
 * Reads the 32-bit build's processor flags from CPUID leaf 1. EDX bit 25 maps to SSE, EDX bit 26
 * to SSE2 and ECX bit 0 to SSE3, each setting the matching kCpuFlag bit. vnlfCpuFlags32From takes
 * the register values as arguments and runs without the instruction.
 */
#include "foundation/ia32/VnlfCpuProbe32.h"

#include "foundation/VnlfCpuProbe.h"

#include <cpuid.h>

namespace
{
constexpr std::uint32_t kEdxSse = 1u << 25;
constexpr std::uint32_t kEdxSse2 = 1u << 26;
constexpr std::uint32_t kEcxSse3 = 1u << 0;
} // namespace

int vnlfCpuFlags32From(std::uint32_t ecx, std::uint32_t edx)
{
    int flags = 0;
    if (edx & kEdxSse)
        flags |= kCpuFlagSSE;
    if (edx & kEdxSse2)
        flags |= kCpuFlagSSE2;
    if (ecx & kEcxSse3)
        flags |= kCpuFlagSSE3;
    return flags;
}

// CPUID leaf 1 alone; a processor without CPUID has none of the flags.
int vnlfGetCpuFlags()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid returns 0 when leaf 1 is unavailable, giving no flags and therefore the generic
    // level.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return 0;
    return vnlfCpuFlags32From(ecx, edx);
}
