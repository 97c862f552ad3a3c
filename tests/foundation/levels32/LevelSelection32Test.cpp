// The 32-bit build's processor flags and level selection.
#include "foundation/VnlfCpuProbe.h"
#include "foundation/VnlfFunctionTable.h"
#include "foundation/ia32/VnlfCpuProbe32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
// CPUID leaf 1 feature bits: SSE and SSE2 in EDX; SSE3, SSE4.2, OSXSAVE and AVX in ECX.
constexpr std::uint32_t kEdxSse = 1u << 25, kEdxSse2 = 1u << 26;
constexpr std::uint32_t kEcxSse3 = 1u << 0, kEcxSse42 = 1u << 20, kEcxOsxsave = 1u << 27, kEcxAvx = 1u << 28;
// Flag sets as a processor offering each level reports them, every lower flag included.
constexpr int kSse = kCpuFlagSSE;
constexpr int kSse2 = kCpuFlagSSE | kCpuFlagSSE2;
constexpr int kSse3 = kCpuFlagSSE | kCpuFlagSSE2 | kCpuFlagSSE3;

// Other bits are ignored, and all ones gives only the three flags. The SSE3 bit alone is reported
// on its own; requiring the lower flags is left to vnlfSelectLevel.
TEST(CpuProbe32, FlagsComeFromTheLeaf1RegistersAlone)
{
    struct Case
    {
        std::uint32_t ecx, edx;
        int flags;
    } const cases[] = {
        {0, 0, 0},
        {0, kEdxSse, kSse},
        {0, kEdxSse | kEdxSse2, kSse2},
        {kEcxSse3, kEdxSse | kEdxSse2, kSse3},
        // SSE4.2 and AVX are not levels of this build.
        {kEcxSse3 | kEcxSse42 | kEcxOsxsave | kEcxAvx, kEdxSse | kEdxSse2, kSse3},
        {~0u, ~0u, kSse3},
        {kEcxSse3, 0, kCpuFlagSSE3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vnlfCpuFlags32From(c.ecx, c.edx), c.flags) << std::hex << c.ecx << " " << c.edx;
}

// Cap -1, or any cap from 4 up, means no limit. Caps 3, 2, 1 and 0 give SSE2, SSE, the Intel level
// and generic. The flags then cut the choice at the first missing flag.
TEST(LevelSelection32, FirstLevelThatTheFlagsAndTheCapAllow)
{
    struct Case
    {
        int flags, cap, level;
    } const cases[] = {
        {kSse3, -1, kLevelSSE3}, {kSse3, 100, kLevelSSE3}, {kSse3, 6, kLevelSSE3}, {kSse3, 5, kLevelSSE3},
        {kSse3, 4, kLevelSSE3},  {kSse3, 3, kLevelSSE2},   {kSse3, 2, kLevelSSE},   {kSse3, 1, kLevelIntel},
        {kSse3, 0, kLevelGen},   {kSse2, -1, kLevelSSE2},  {kSse2, 2, kLevelSSE},   {kSse2, 1, kLevelIntel},
        {kSse, -1, kLevelSSE},   {kSse, 100, kLevelSSE},   {kSse, 1, kLevelIntel},  {kSse, 0, kLevelGen},
        {0, -1, kLevelGen},      {0, 1, kLevelGen},        {0, 100, kLevelGen},
        // The 64-bit build's flags select nothing here.
        {kSse3 | kCpuFlagSSE42 | kCpuFlagAVX, -1, kLevelSSE3}, {kCpuFlagSSE42 | kCpuFlagAVX, -1, kLevelGen},
        // A level needs every flag below its own: its code uses their instructions.
        {kCpuFlagSSE3, -1, kLevelGen}, {kCpuFlagSSE | kCpuFlagSSE3, -1, kLevelSSE}, {kCpuFlagSSE2, -1, kLevelGen},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vnlfSelectLevel(c.flags, c.cap), c.level) << "flags " << c.flags << " cap " << c.cap;
}

class LevelTable32 : public ::testing::Test
{
protected:
    void TearDown() override { vnlfInit(-1); }

    // Copies the table, because the next vnlfInit overwrites the global one.
    static VnlfFunctionTable tableAt(int cap)
    {
        vnlfInit(cap);
        return vnlfFunctionTable;
    }
};

TEST_F(LevelTable32, EachCapInstallsTheLevelTheSelectionGivesForThisProcessor)
{
    const int flags = vnlfGetCpuFlags();
    // 0 and -1 come twice, so stepping down to generic and back up is checked after each higher
    // cap.
    for (int cap : {-1, 0, 1, 2, 3, 4, 5, 6, 100, 0, -1})
    {
        vnlfInit(cap);
        EXPECT_EQ(vnlfGetLevel(), vnlfSelectLevel(flags, cap)) << cap;
    }
}

TEST_F(LevelTable32, SharedSlotsKeepTheirGenericEntriesAtEveryLevel)
{
    const VnlfFunctionTable generic = tableAt(0);
    ASSERT_EQ(vnlfGetLevel(), kLevelGen);
    // A cap the processor cannot reach selects a lower level and is skipped.
    for (int cap = 1; cap <= 4; ++cap)
    {
        const VnlfFunctionTable level = tableAt(cap);
        if (vnlfGetLevel() != cap)
            continue;
        // These slots point to the generic functions at every level, while the FFT factory and the
        // allocator get the level's own.
        EXPECT_EQ(level.vnlfFreeFloats, generic.vnlfFreeFloats) << cap;
        EXPECT_EQ(level.vnlfSplitToPacked, generic.vnlfSplitToPacked) << cap;
        EXPECT_EQ(level.vnlfPackedToSplit, generic.vnlfPackedToSplit) << cap;
        EXPECT_EQ(level.vnlfAddComplex, generic.vnlfAddComplex) << cap;
        EXPECT_EQ(level.vnlfNoOp, generic.vnlfNoOp) << cap;
        EXPECT_EQ(level.vnlfConjugate, generic.vnlfConjugate) << cap;
        EXPECT_EQ(level.vnlfCreateCcf, generic.vnlfCreateCcf) << cap;
        EXPECT_EQ(level.vnlfDestroyCcf, generic.vnlfDestroyCcf) << cap;
        EXPECT_NE(level.vnlfCreateFFT, generic.vnlfCreateFFT) << cap;
        EXPECT_NE(level.vnlfAllocFloats, generic.vnlfAllocFloats) << cap;
    }
}

TEST_F(LevelTable32, LevelOneAndTheGenericLevelShareTheScalarPhaseWrap)
{
    const VnlfFunctionTable generic = tableAt(0);
    const VnlfFunctionTable intel = tableAt(1);
    if (vnlfGetLevel() != kLevelIntel)
        GTEST_SKIP() << "the processor has no SSE";
    EXPECT_EQ(intel.vnlfWrapPhase, generic.vnlfWrapPhase);
    EXPECT_NE(intel.vnlfMulAddComplex, generic.vnlfMulAddComplex);
}

TEST_F(LevelTable32, RepeatedInitLeavesEverySlotUntouched)
{
    vnlfInit(-1);
    const int level = vnlfGetLevel();
    VnlfFunctionTable before;
    // Copies the bytes of the whole table, so every slot is compared at once.
    std::memcpy(&before, &vnlfFunctionTable, sizeof before);
    vnlfInit(-1);
    EXPECT_EQ(vnlfGetLevel(), level);
    EXPECT_EQ(std::memcmp(&before, &vnlfFunctionTable, sizeof before), 0);
    // Going down to cap 1 and back must reinstall the same entries, not merely the same level.
    vnlfInit(1);
    vnlfInit(-1);
    EXPECT_EQ(vnlfGetLevel(), level);
    EXPECT_EQ(std::memcmp(&before, &vnlfFunctionTable, sizeof before), 0);
}
} // namespace
