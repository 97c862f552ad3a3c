/*
 * Turns what the processor probe saw into the library's flag bits. The leaf-1 ecx and edx bits map
 * one for one to SSE through SSE4.2. AVX additionally needs the feature word, the CPUID AVX and
 * OSXSAVE bits, and both state bits in XCR0. vnlfGetCpuFlags gathers the registers and passes in
 * the real XCR0 reader.
 */
#include "foundation/VnlfCpuProbe.h"

#include "platform/primitives/PrimitiveCpuFeatures.h"

namespace
{
constexpr std::uint32_t kEdxSse = 1u << 25;
constexpr std::uint32_t kEdxSse2 = 1u << 26;
constexpr std::uint32_t kEcxSse3 = 1u << 0;
constexpr std::uint32_t kEcxSse42 = 1u << 20;
constexpr std::uint32_t kEcxOsxsave = 1u << 27;
constexpr std::uint32_t kEcxAvx = 1u << 28;
constexpr std::uint64_t kFeatureAnyAvx = kPrimFeatureAVX | kPrimFeatureAVXEnabledBySystem;
constexpr std::uint64_t kXcr0SseAndAvxState = 0x6;

bool avxUsable(const VnlfCpuProbe& probe, std::uint64_t (*readXcr0)())
{
    // readXcr0 is reached only after OSXSAVE is seen, since XGETBV is usable only once the
    // operating system has enabled it.
    if ((probe.featureMask & kFeatureAnyAvx) == 0 || (probe.ecx & kEcxAvx) == 0 || (probe.ecx & kEcxOsxsave) == 0)
        return false;
    return (readXcr0() & kXcr0SseAndAvxState) == kXcr0SseAndAvxState;
}
} // namespace

int vnlfCpuFlagsFrom(const VnlfCpuProbe& probe, std::uint64_t (*readXcr0)())
{
    int flags = 0;
    if (probe.edx & kEdxSse)
        flags |= kCpuFlagSSE;
    if (probe.edx & kEdxSse2)
        flags |= kCpuFlagSSE2;
    if (probe.ecx & kEcxSse3)
        flags |= kCpuFlagSSE3;
    if (probe.ecx & kEcxSse42)
        flags |= kCpuFlagSSE42;
    if (avxUsable(probe, readXcr0))
        flags |= kCpuFlagAVX;
    return flags;
}

int vnlfGetCpuFlags()
{
    std::uint64_t mask = 0;
    std::uint32_t regs[4] = {};
    ippGetCpuFeatures(&mask, regs);
    // regs[2] and regs[3] fill ecx and edx in the struct's member order.
    return vnlfCpuFlagsFrom(VnlfCpuProbe{regs[2], regs[3], mask}, primReadXcr0);
}
