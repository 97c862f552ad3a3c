/*
 * Checks the generic-level kernels that are reached through the global operation table: the
 * maximum search, the reductions, element-wise arithmetic, sine and cosine, and float-array
 * allocation. Before each test the fixture installs the generic level. It then reads the table
 * through a reference, so every call goes to whatever that install put there. Results that depend
 * on signed zero or NaN go through sameBits instead of ==, because -0.0 == 0.0 and NaN never
 * equals itself. Several cases pin down what a count of zero or below writes.
 */
#include "foundation/VnlfFunctionTable.h"
#include "foundation/VnlfGenericKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Bit-for-bit comparison, so that -0.0 and NaN payloads count.
::testing::AssertionResult sameBits(const std::vector<float>& expected, const std::vector<float>& actual)
{
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "sizes differ";
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        // Any two NaNs match whatever their bits are. Every other pair must match byte for byte,
        // so -0.0 against 0.0 fails.
        const bool bothNaN = std::isnan(expected[i]) && std::isnan(actual[i]);
        if (!bothNaN && std::memcmp(&expected[i], &actual[i], sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "element " << i << ": " << expected[i] << " vs " << actual[i];
    }
    return ::testing::AssertionSuccess();
}

class GenericKernels : public ::testing::Test
{
protected:
    // Runs before each test, so t reaches the generic kernels even if an earlier test installed
    // another level.
    void SetUp() override { vnlfInit(kLevelGen); }
    const VnlfFunctionTable& t = vnlfFunctionTable;
};

TEST_F(GenericKernels, FindMaxTakesTheLastOfEqualMaximaAndNeverNaN)
{
    // In {1, 3, 3, 2} the second 3 wins at index 2, so an equal maximum moves the index forward.
    // An empty array, -inf and values below kFindMaxStart all leave the start value at index 0. A
    // NaN is never taken: {kNaN, 1} yields 1 at index 1, and {5, kNaN, 4} keeps 5 at index 0.
    struct Case
    {
        std::vector<float> src;
        float max;
        int index;
    } const cases[] = {
        {{1, 3, 3, 2}, 3, 2},
        {{}, vnlfGeneric::kFindMaxStart, 0},
        {{-1e38f, -2e38f}, vnlfGeneric::kFindMaxStart, 0},
        {{-kInf}, vnlfGeneric::kFindMaxStart, 0},
        {{kNaN, 1}, 1, 1},
        {{vnlfGeneric::kFindMaxStart}, vnlfGeneric::kFindMaxStart, 0},
        {{5, kNaN, 4}, 5, 0},
    };
    for (const Case& c : cases)
    {
        // No case expects 0 or -1, so the kernel must write both outputs even for an empty array.
        float max = 0;
        int index = -1;
        t.vnlfFindMax(c.src.data(), &max, &index, static_cast<int>(c.src.size()));
        EXPECT_EQ(max, c.max);
        EXPECT_EQ(index, c.index);
    }
    // Pins the start value itself, so the cases that expect it cannot pass with a different start.
    EXPECT_EQ(vnlfGeneric::kFindMaxStart, -9.99999993e36f);
}

TEST_F(GenericKernels, ReductionsAndTheirEmptyResults)
{
    const std::vector<float> four = {1, 2, 3, 4};
    float out = 0;
    // 1 + 2 + 3 + 4 = 10, and 10 / 4 = 2.5.
    t.vnlfMean(four.data(), &out, 4);
    EXPECT_EQ(out, 2.5f);
    // The expected NaN for count 0 is what 0.0f / 0 gives.
    t.vnlfMean(four.data(), &out, 0);
    EXPECT_TRUE(std::isnan(out));
    // The expected -0.0 for count -3 is what 0.0f / -3 gives, and it is checked bit for bit.
    t.vnlfMean(four.data(), &out, -3);
    EXPECT_TRUE(sameBits({-0.0f}, {out}));

    // Sample deviation: deviations from 2.5 square to 2.25, 0.25, 0.25 and 2.25, which total 5,
    // divided by n - 1 = 3.
    t.vnlfStdDev(four.data(), &out, 4);
    EXPECT_EQ(out, std::sqrt(5.0f / 3.0f));
    // With one element n - 1 is 0, and the expected NaN matches 0 / 0.
    t.vnlfStdDev(four.data(), &out, 1);
    EXPECT_TRUE(std::isnan(out));
    // With count 0 the expected -0.0 matches 0.0f / -1 followed by a square root, which keeps the
    // sign of zero.
    t.vnlfStdDev(four.data(), &out, 0);
    EXPECT_TRUE(sameBits({-0.0f}, {out}));

    // 1 + 4 + 9 + 16 = 30.
    t.vnlfDotProduct(four.data(), four.data(), &out, 4);
    EXPECT_EQ(out, 30.0f);
    // Seeding 7 shows that a zero count still writes a positive zero instead of leaving the output
    // alone.
    out = 7;
    t.vnlfDotProduct(four.data(), four.data(), &out, 0);
    EXPECT_TRUE(sameBits({0.0f}, {out}));
}

TEST_F(GenericKernels, SumsRunLeftToRightInSinglePrecision)
{
    // 1e8 absorbs each 1 in float; only index order gives exactly 1e8.
    const std::vector<float> src = {1e8f, 1, 1, 1, 1, 1, 1, 1, 1, -1e8f};
    float sum = 0;
    // Left to right, each 1e8 + 1 rounds back to 1e8 and the final -1e8 leaves 0, so the mean is
    // 0. Summing the eight ones first would give 8 and a mean of 0.8.
    t.vnlfMean(src.data(), &sum, 10);
    EXPECT_EQ(sum, 0.0f);
    const std::vector<float> ones(10, 1.0f);
    // Against all ones the dot product is the plain sum, so it must follow the same order and end
    // at exactly 0.
    t.vnlfDotProduct(src.data(), ones.data(), &sum, 10);
    EXPECT_EQ(sum, 0.0f);
}

TEST_F(GenericKernels, ElementWiseOperationsWithSpecialValues)
{
    using Op = std::vector<float> (*)(const VnlfFunctionTable&);
    struct Case
    {
        const char* name;
        Op op;
        std::vector<float> expected;
    };
    // ThresholdBelow and ThresholdAbove replace only values strictly past 0, and NaN fails both
    // comparisons, so it stays. ThresholdLog raises values below its threshold to the given value
    // before the log. With threshold -1 and value 0, both 0 and -2 end as log(0) = -inf. The
    // ElementMax results match keeping the destination only when it is greater, so a NaN on either
    // side yields the source. Signed zeros follow IEEE rules: 0 * -2 is -0.0, and -0.5 + 0.5 is
    // +0.0. Exp(100) overflows to inf.
    const Case cases[] = {
        {"ThresholdBelow", [](const VnlfFunctionTable& t) { std::vector<float> p = {-1, 0, 1, kNaN}; t.vnlfThresholdBelow(p.data(), 0, 5, 4); return p; }, {5, 0, 1, kNaN}},
        {"ThresholdAbove", [](const VnlfFunctionTable& t) { std::vector<float> p = {-1, 0, 1, kNaN}; t.vnlfThresholdAbove(p.data(), 0, 5, 4); return p; }, {-1, 0, 5, kNaN}},
        {"ThresholdLog", [](const VnlfFunctionTable& t) { std::vector<float> p = {0, 1, 1e-10f, -1, kNaN}; t.vnlfThresholdLog(p.data(), 1e-10f, 1e-10f, 5); return p; },
         {std::log(1e-10f), 0, std::log(1e-10f), std::log(1e-10f), kNaN}},
        {"ThresholdLogOfZero", [](const VnlfFunctionTable& t) { std::vector<float> p = {0, -2}; t.vnlfThresholdLog(p.data(), -1, 0, 2); return p; }, {-kInf, std::log(0.0f)}},
        {"ElementMax", [](const VnlfFunctionTable& t) { std::vector<float> p = {1, kNaN, 3}; const float s[] = {2, 0, kNaN}; t.vnlfElementMax(p.data(), s, 3); return p; }, {2, 0, kNaN}},
        {"Abs", [](const VnlfFunctionTable& t) { std::vector<float> p = {-0.0f, -2, kInf * -1}; t.vnlfAbs(p.data(), 3); return p; }, {0.0f, 2, kInf}},
        {"Add", [](const VnlfFunctionTable& t) { std::vector<float> p = {1, kInf}; const float s[] = {2, -kInf}; t.vnlfAdd(p.data(), s, 2); return p; }, {3, kNaN}},
        {"AddScalar", [](const VnlfFunctionTable& t) { std::vector<float> p = {1, -0.5f}; t.vnlfAddScalar(p.data(), 0.5f, 2); return p; }, {1.5f, 0}},
        {"Sub", [](const VnlfFunctionTable& t) { std::vector<float> p = {1, 0}; const float s[] = {3, 0}; t.vnlfSub(p.data(), s, 2); return p; }, {-2, 0}},
        {"Mul", [](const VnlfFunctionTable& t) { std::vector<float> p = {3, -0.0f}; const float s[] = {2, 5}; t.vnlfMul(p.data(), s, 2); return p; }, {6, -0.0f}},
        {"MulScalar", [](const VnlfFunctionTable& t) { std::vector<float> p = {3, 0}; t.vnlfMulScalar(p.data(), -2, 2); return p; }, {-6, -0.0f}},
        {"Div", [](const VnlfFunctionTable& t) { std::vector<float> p = {1, 0, -1}; const float s[] = {0, 0, 4}; t.vnlfDiv(p.data(), s, 3); return p; }, {kInf, kNaN, -0.25f}},
        {"MulAdd", [](const VnlfFunctionTable& t) { std::vector<float> p = {1, 2}; const float a[] = {2, 3}, b[] = {4, 5}; t.vnlfMulAdd(p.data(), a, b, 2); return p; }, {9, 17}},
        {"Exp", [](const VnlfFunctionTable& t) { std::vector<float> p = {0, 1, 100}; t.vnlfExp(p.data(), 3); return p; }, {1, std::exp(1.0f), kInf}},
        {"Sqrt", [](const VnlfFunctionTable& t) { std::vector<float> p = {4, -1, -0.0f}; t.vnlfSqrt(p.data(), 3); return p; }, {2, kNaN, -0.0f}},
        {"SetZero", [](const VnlfFunctionTable& t) { std::vector<float> p = {-1, kNaN}; t.vnlfSetZero(p.data(), 2); return p; }, {0, 0}},
        {"NegativeCountWritesNothing", [](const VnlfFunctionTable& t) { std::vector<float> p = {-1, 2}; t.vnlfSetZero(p.data(), -1); t.vnlfAbs(p.data(), 0); return p; }, {-1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameBits(c.expected, c.op(t))) << c.name;
}

TEST_F(GenericKernels, SineAndCosineMayShareTheirInput)
{
    std::vector<float> values = {0.0f, 1.0f, -2.5f};
    std::vector<float> cosines(3);
    // The sine output and the input are the same array, so each element must be read before its
    // sine overwrites it. The separate cosine array shows that the cosines still came from the
    // original inputs.
    t.vnlfSinCos(values.data(), cosines.data(), values.data(), 3);
    EXPECT_TRUE(sameBits({std::sin(0.0f), std::sin(1.0f), std::sin(-2.5f)}, values));
    EXPECT_TRUE(sameBits({1.0f, std::cos(1.0f), std::cos(-2.5f)}, cosines));
}

TEST_F(GenericKernels, FloatArraysComeFromTheHooksAligned)
{
    float* array = t.vnlfAllocFloats(1000);
    ASSERT_NE(array, nullptr);
    // Only pointer-size alignment is required here, whatever stricter alignment a level picks.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array) % sizeof(void*), 0u);
    // Freeing through the pointer's address nulls it, so the second call gets a null pointer and
    // must accept it.
    t.vnlfFreeFloats(&array);
    EXPECT_EQ(array, nullptr);
    t.vnlfFreeFloats(&array);
    EXPECT_EQ(t.vnlfAllocFloats(-1), nullptr);
    // 0x40000000 floats would take 2^32 bytes, beyond the range of an int byte count. Like -1,
    // this count must give null.
    EXPECT_EQ(t.vnlfAllocFloats(0x40000000), nullptr);
}
} // namespace
