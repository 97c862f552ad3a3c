/*
 * Checks how processor capability becomes a kernel level. This covers building flags from raw
 * register words plus a feature word, building that feature word, choosing a level from flags and
 * an optional cap, and repeated installs through vnlfInit. The xcr0 readers are stubs that count
 * their calls, so the tests can require that the register is read only when the other bits make
 * AVX possible.
 */
#include "foundation/VnlfCpuProbe.h"
#include "foundation/VnlfFunctionTable.h"
#include "platform/primitives/PrimitiveCpuFeatures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr std::uint32_t kSse = 1u << 25, kSse2 = 1u << 26;
constexpr std::uint32_t kSse3 = 1u << 0, kSse42 = 1u << 20, kOsxsave = 1u << 27, kAvx = 1u << 28;
constexpr std::uint64_t kBothAvxBits = kPrimFeatureAVX | kPrimFeatureAVXEnabledBySystem;

// Shared by both probe tests, each of which resets it before the calls it checks.
int xcr0Reads = 0;
// The cases show that this value lets AVX be reported and that the value below does not.
std::uint64_t xcr0AvxEnabled()
{
    ++xcr0Reads;
    return 0x7;
}
std::uint64_t xcr0AvxDisabled()
{
    ++xcr0Reads;
    return 0x3;
}

TEST(CpuProbe, FlagsFromRegistersAndFeatureWord)
{
    // Each probe gives, in order, the word with the SSE3, SSE4.2, OSXSAVE and AVX bits, the word
    // with the SSE and SSE2 bits, and the feature word. AVX is reported with OSXSAVE, the AVX bit,
    // the feature word's processor bit and an enabling xcr0 value. It is dropped when OSXSAVE,
    // that feature bit or the enabling value is missing. The system bit of the feature word and
    // SSE4.2 are not needed, and xcr0 is read at most once.
    struct Case
    {
        const char* what;
        VnlfCpuProbe probe;
        std::uint64_t (*xcr0)();
        int flags;
        int xcr0Reads;
    } const cases[] = {
        {"nothing", {0, 0, 0}, xcr0AvxEnabled, 0, 0},
        {"sse only", {0, kSse, 0}, xcr0AvxEnabled, kCpuFlagSSE, 0},
        {"sse2", {0, kSse | kSse2, 0}, xcr0AvxEnabled, kCpuFlagSSE | kCpuFlagSSE2, 0},
        {"sse4.2", {kSse3 | kSse42, kSse | kSse2, 0}, xcr0AvxEnabled, 15, 0},
        {"avx", {kSse3 | kSse42 | kOsxsave | kAvx, kSse | kSse2, kBothAvxBits}, xcr0AvxEnabled, 31, 1},
        {"avx, only the processor bit in the word", {kSse3 | kOsxsave | kAvx, kSse | kSse2, kPrimFeatureAVX}, xcr0AvxEnabled, 7 | kCpuFlagAVX, 1},
        {"avx not enabled by the system", {kSse3 | kSse42 | kOsxsave | kAvx, kSse | kSse2, kPrimFeatureAVX}, xcr0AvxDisabled, 15, 1},
        {"avx without osxsave never reads xcr0", {kSse3 | kSse42 | kAvx, kSse | kSse2, kBothAvxBits}, xcr0AvxEnabled, 15, 0},
        {"feature word without avx never reads xcr0", {kSse3 | kSse42 | kOsxsave | kAvx, kSse | kSse2, 0}, xcr0AvxEnabled, 15, 0},
    };
    for (const Case& c : cases)
    {
        xcr0Reads = 0;
        EXPECT_EQ(vnlfCpuFlagsFrom(c.probe, c.xcr0), c.flags) << c.what;
        EXPECT_EQ(xcr0Reads, c.xcr0Reads) << c.what;
    }
}

TEST(CpuProbe, FeatureWordOfTheLayer)
{
    // Element 2 carries the AVX and OSXSAVE bits. xcr0 is read only when both are set, which gives
    // two reads over the four calls. A non-enabling xcr0 value keeps only the processor bit.
    const std::uint32_t avxOs[4] = {0, 0, kAvx | kOsxsave, 0};
    const std::uint32_t avxOnly[4] = {0, 0, kAvx, 0};
    const std::uint32_t none[4] = {0, 0, kOsxsave, 0};
    xcr0Reads = 0;
    EXPECT_EQ(primFeatureMask(avxOs, xcr0AvxEnabled), kBothAvxBits);
    EXPECT_EQ(primFeatureMask(avxOs, xcr0AvxDisabled), kPrimFeatureAVX);
    EXPECT_EQ(primFeatureMask(avxOnly, xcr0AvxEnabled), kPrimFeatureAVX);
    EXPECT_EQ(primFeatureMask(none, xcr0AvxEnabled), 0u);
    EXPECT_EQ(xcr0Reads, 2);
}

TEST(LevelSelection, FirstLevelThatTheFlagsAndTheCapAllow)
{
    const int all = kCpuFlagSSE | kCpuFlagSSE2 | kCpuFlagSSE3 | kCpuFlagSSE42 | kCpuFlagAVX;
    const int noAvx = all & ~kCpuFlagAVX;
    const int sse2 = kCpuFlagSSE | kCpuFlagSSE2;
    // A cap of -1 means no cap. Caps of 6 or more allow AVX, 5 stops at SSE4, 4 at SSE3, 3 at
    // SSE2, and 2 or less at the generic level. A lone kCpuFlagAVX or kCpuFlagSSE3 still selects
    // its level, so a level does not need the flags below it. SSE alone gives the generic level.
    struct Case
    {
        int flags;
        int cap;
        int level;
    } const cases[] = {
        {all, -1, kLevelAVX}, {all, 6, kLevelAVX}, {all, 100, kLevelAVX}, {all, 5, kLevelSSE4}, {all, 4, kLevelSSE3},
        {all, 3, kLevelSSE2}, {all, 2, kLevelGen}, {all, 1, kLevelGen}, {all, 0, kLevelGen},
        {noAvx, -1, kLevelSSE4}, {noAvx, 6, kLevelSSE4},
        {kCpuFlagSSE | kCpuFlagSSE2 | kCpuFlagSSE3, -1, kLevelSSE3}, {sse2, -1, kLevelSSE2}, {kCpuFlagSSE, -1, kLevelGen},
        {0, -1, kLevelGen}, {kCpuFlagAVX, -1, kLevelAVX}, {kCpuFlagSSE3, 6, kLevelSSE3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vnlfSelectLevel(c.flags, c.cap), c.level) << "flags " << c.flags << " cap " << c.cap;
}

TEST(LevelSelection, RepeatedInitLeavesTheTableUntouched)
{
    // Installs the default level first, so the snapshot below holds its table.
    vnlfInit(-1);
    ASSERT_GE(vnlfGetLevel(), 0);
    VnlfFunctionTable before;
    // A byte copy lets the comparison catch any function pointer that a second install rewrites.
    std::memcpy(&before, &vnlfFunctionTable, sizeof before);
    const int level = vnlfGetLevel();
    vnlfInit(-1);
    EXPECT_EQ(std::memcmp(&before, &vnlfFunctionTable, sizeof before), 0);
    EXPECT_EQ(vnlfGetLevel(), level);

    // An explicit 0 installs the generic level. The following -1 must bring back the same level
    // and exactly the same table.
    vnlfInit(0);
    EXPECT_EQ(vnlfGetLevel(), kLevelGen);
    vnlfInit(-1);
    EXPECT_EQ(vnlfGetLevel(), level);
    EXPECT_EQ(std::memcmp(&before, &vnlfFunctionTable, sizeof before), 0);
}
} // namespace
