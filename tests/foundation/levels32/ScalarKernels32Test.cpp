// The 32-bit build's own scalar kernels (level 1, and the generic level's
// phase wrap) and its generic allocation.
#include "foundation/VnlfFunctionTable.h"
#include "foundation/VnlfMemHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float kPi = 3.14159274f;

class IntelLevel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Level 1 needs SSE. Without it vnlfInit selects the generic level, and the test is
        // skipped.
        vnlfInit(kLevelIntel);
        if (vnlfGetLevel() != kLevelIntel)
            GTEST_SKIP() << "the processor has no SSE";
    }
    void TearDown() override { vnlfInit(-1); }
};

// (1 + 2^-12)² = 1 + 2^-11 + 2^-24: rounded to float on its own, the last
// term is lost before the -1 cancels the rest.
TEST_F(IntelLevel, ComplexMultiplyAddRoundsEachSumOnceFromExtendedPrecision)
{
    // x is exact in float, and so is each expected sum, so EXPECT_EQ exposes any rounding to float
    // between product and sum.
    const float x = 1.0f + std::ldexp(1.0f, -12);
    const float a[4] = {x, x, x, 0.0f};
    const float b[4] = {x, x, x, 0.0f};
    // acc[3] meets a zero on both sides, so its products vanish and it must stay 0.5.
    float acc[4] = {-1.0f, -1.0f, -1.0f, 0.5f};
    vnlfFunctionTable.vnlfMulAddComplex(acc, a, b, 2);
    const float exact = std::ldexp(1.0f, -11) + std::ldexp(1.0f, -24);
    EXPECT_EQ(acc[0], exact);
    EXPECT_EQ(acc[1], exact);
    EXPECT_EQ(acc[2], exact);
    EXPECT_EQ(acc[3], 0.5f);
}

TEST_F(IntelLevel, ComplexMultiplyAddOfOnePairOrFewerTouchesPairZeroOnly)
{
    // Judged by the expected values, pair zero takes two real products, 1 + 2×11 = 23 and 1 + 3×13
    // = 40. Later pairs take a complex product.
    const float a[4] = {2.0f, 3.0f, 5.0f, 7.0f};
    const float b[4] = {11.0f, 13.0f, 17.0f, 19.0f};
    // Counts 1, 0 and -2 all still update pair zero and nothing after it.
    for (int pairs : {1, 0, -2})
    {
        float acc[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        vnlfFunctionTable.vnlfMulAddComplex(acc, a, b, pairs);
        EXPECT_EQ(acc[0], 23.0f) << pairs;
        EXPECT_EQ(acc[1], 40.0f) << pairs;
        EXPECT_EQ(acc[2], 1.0f) << pairs;
        EXPECT_EQ(acc[3], 1.0f) << pairs;
    }
    float acc[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    vnlfFunctionTable.vnlfMulAddComplex(acc, a, b, 2);
    // Pair one: real part 1 + 85 - 133 = -47, imaginary part 1 + 95 + 119 = 215.
    EXPECT_EQ(acc[2], 1.0f + 5.0f * 17.0f - 7.0f * 19.0f);
    EXPECT_EQ(acc[3], 1.0f + 5.0f * 19.0f + 7.0f * 17.0f);
}

class GenericLevel32 : public ::testing::Test
{
protected:
    void SetUp() override { vnlfInit(kLevelGen); }
    void TearDown() override { vnlfInit(-1); }
};

TEST_F(GenericLevel32, PhaseWrapLandsInMinusPiToPiAndKeepsTheAngle)
{
    // Steps of 0.37 over [-200, 200], then pi, -pi, both zeros and ±3pi. The 2e-5 tolerance allows
    // for the float step of about 1.5e-5 near 200.
    std::vector<float> in;
    for (float x = -200.0f; x <= 200.0f; x += 0.37f)
        in.push_back(x);
    in.insert(in.end(), {kPi, -kPi, 0.0f, -0.0f, 3 * kPi, -3 * kPi});
    // One extra 99 behind the inputs must survive the call.
    std::vector<float> out(in.size() + 1, 99.0f);
    vnlfFunctionTable.vnlfWrapPhase(out.data(), in.data(), static_cast<int>(in.size()));
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        EXPECT_GT(out[i], -kPi) << in[i];
        EXPECT_LE(out[i], kPi) << in[i];
        EXPECT_NEAR(std::remainder(static_cast<double>(out[i]) - in[i], 2 * static_cast<double>(kPi)), 0.0, 2e-5) << in[i];
    }
    const std::size_t last = in.size() - 6;
    EXPECT_EQ(out[last], kPi);
    EXPECT_EQ(out[last + 1], kPi);
    EXPECT_EQ(out[last + 2], 0.0f);
    EXPECT_EQ(out.back(), 99.0f);
    // Counts 0 and -4 must leave the output alone; out[last] still holding pi checks it.
    vnlfFunctionTable.vnlfWrapPhase(out.data(), in.data(), 0);
    vnlfFunctionTable.vnlfWrapPhase(out.data(), in.data(), -4);
    EXPECT_EQ(out[last], kPi);
}

int lastAlignment = 0;
// Records the alignment asked for, then passes the request on to the default hook.
void* recordingAlloc(int bytes, int alignment)
{
    lastAlignment = alignment;
    return vnlfDefaultMemHooks.allocHook(bytes, alignment);
}

TEST_F(GenericLevel32, ArraysAreAskedForWithTheObjectAlignmentOfFourBytes)
{
    const VnlfMemHooks saved = vnlfMemHooks;
    vnlfMemHooks.allocHook = recordingAlloc;
    float* array = vnlfFunctionTable.vnlfAllocFloats(5);
    // Hooks are restored before any ASSERT can return early, so a failure does not leave
    // recordingAlloc installed.
    vnlfMemHooks = saved;
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(lastAlignment, 4);
    EXPECT_EQ(kVnlfObjectAlignment, 4);
    vnlfFunctionTable.vnlfFreeFloats(&array);
}
} // namespace
