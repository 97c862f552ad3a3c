/*
 * Checks the generic level's table entries that work on packed spectra, in which floats 0 and 1
 * form pair zero, two real values, and each later pair is a complex bin. Counts passed to the
 * phase, magnitude and multiply entries include pair zero, and a count of 0 still processes pair
 * zero, while vnlfConjugate takes a float count. Results are compared exactly except where phase
 * wrapping adds rounding.
 */
#include "foundation/VnlfFunctionTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The float nearest π; kHalfPi and the expected phases are built from it so exact comparison
// works.
constexpr float kPi = 3.14159274f;
constexpr float kHalfPi = kPi / 2.0f;

class PackedSpectrum : public ::testing::Test
{
protected:
    void SetUp() override { vnlfInit(kLevelGen); }
    // Reference to the global table, read after SetUp has installed the generic level.
    const VnlfFunctionTable& t = vnlfFunctionTable;
};

TEST_F(PackedSpectrum, PhaseOfPairs)
{
    struct Case
    {
        std::vector<float> packed;
        int pairs;
        std::vector<float> expected;
    } const cases[] = {
        {{5, 7, 0, -1, 0, 1}, 3, {kPi, -kHalfPi, kHalfPi}},
        {{-5, 7}, 0, {kPi}},
        {{1, 0, -1, 0, 0, 0, 1, 1}, 4, {kPi, kPi, 0, kPi / 4}},
    };
    // Pair (0, −1) gives −π/2 and (0, 1) gives π/2; the first output is π in each case shown
    // whatever the pair-zero values, and pairs 0 still writes that one output.
    for (const Case& c : cases)
    {
        // Preset to 99 so an unwritten output would show.
        std::vector<float> out(c.expected.size(), 99.0f);
        t.vnlfPhase(out.data(), c.packed.data(), c.pairs);
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(PackedSpectrum, MagnitudeSkipsTheNyquistValue)
{
    std::vector<float> out(2);
    // Pair zero yields |−3| = 3, ignoring the 9 in float 1; pair one (3, 4) yields 5.
    t.vnlfMagnitude(out.data(), std::vector<float>{-3, 9, 3, 4}.data(), 2);
    EXPECT_EQ(out, (std::vector<float>{3, 5}));

    std::vector<float> dcOnly = {99.0f, 99.0f};
    t.vnlfMagnitude(dcOnly.data(), std::vector<float>{-2, 9}.data(), 0);
    // With count 0 only the first output is written; the 99 after it stays.
    EXPECT_EQ(dcOnly, (std::vector<float>{2, 99}));
}

TEST_F(PackedSpectrum, MultiplicationsTreatPairZeroAsTwoReals)
{
    std::vector<float> product = {2, 3, 1, 2};
    // Pair zero multiplies elementwise (2·4, 3·5); pair one is (1 + 2i)(3 − i) = 5 + 5i.
    t.vnlfMulComplex(product.data(), std::vector<float>{4, 5, 3, -1}.data(), 2);
    EXPECT_EQ(product, (std::vector<float>{8, 15, 5, 5}));

    std::vector<float> pairZeroOnly = {2, 3, 1, 2};
    t.vnlfMulComplex(pairZeroOnly.data(), std::vector<float>{4, 5, 3, -1}.data(), 0);
    EXPECT_EQ(pairZeroOnly, (std::vector<float>{8, 15, 1, 2}));

    std::vector<float> acc = {1, 1, 10, 20};
    // Adds the same products to acc: 1 + 8, 1 + 15, 10 + 5, 20 + 5.
    t.vnlfMulAddComplex(acc.data(), std::vector<float>{2, 3, 1, 2}.data(), std::vector<float>{4, 5, 3, -1}.data(), 2);
    EXPECT_EQ(acc, (std::vector<float>{9, 16, 15, 25}));

    std::vector<float> accZero = {1, 1, 10, 20};
    t.vnlfMulAddComplex(accZero.data(), std::vector<float>{2, 3, 1, 2}.data(), std::vector<float>{4, 5, 3, -1}.data(), 0);
    EXPECT_EQ(accZero, (std::vector<float>{9, 16, 10, 20}));

    std::vector<float> sum = {1, 2, 3, 4};
    t.vnlfAddComplex(sum.data(), std::vector<float>{10, 20, 30, 40}.data(), 2);
    EXPECT_EQ(sum, (std::vector<float>{11, 22, 33, 44}));
}

TEST_F(PackedSpectrum, ConjugateNegatesImaginaryPartsOnly)
{
    std::vector<float> tiny = {1, 2};
    // The count is in floats; with 2 only pair zero is present, and its values are reals, so
    // nothing changes.
    t.vnlfConjugate(tiny.data(), 2);
    EXPECT_EQ(tiny, (std::vector<float>{1, 2}));

    std::vector<float> eight = {1, 2, 3, 4, 5, 6, 7, -8};
    t.vnlfConjugate(eight.data(), 8);
    // Floats 3, 5 and 7, the imaginary parts of bins 1 to 3, flip sign.
    EXPECT_EQ(eight, (std::vector<float>{1, 2, 3, -4, 5, -6, 7, 8}));
}

TEST_F(PackedSpectrum, SplitAndPackedRoundTripExactly)
{
    const int n = 8;
    // For n = 8, re holds bins 0 to 4 and im holds bins 1 to 3; the Nyquist real re[4] goes to
    // float 1.
    const std::vector<float> re = {1.5f, -2, 3, 4.25f, -5};
    const std::vector<float> im = {6, -7.125f, 8};
    std::vector<float> packed(n);
    t.vnlfSplitToPacked(packed.data(), re.data(), im.data(), n);
    EXPECT_EQ(packed, (std::vector<float>{1.5f, -5, -2, 6, 3, -7.125f, 4.25f, 8}));

    std::vector<float> re2(re.size()), im2(im.size());
    t.vnlfPackedToSplit(re2.data(), im2.data(), packed.data(), n);
    EXPECT_EQ(re2, re);
    EXPECT_EQ(im2, im);
}

TEST_F(PackedSpectrum, WrapPhaseLandsInMinusPiToPi)
{
    // The range is (−π, π]: −π maps to π, and 7π + 0.5 loses whole turns to −π + 0.5.
    const float in[] = {-kPi, 0.0f, kPi, 1.5f * kPi, -1.5f * kPi, 7.0f * kPi + 0.5f, 1.0f, -1.0f};
    const float expected[] = {kPi, 0.0f, kPi, -kHalfPi, kHalfPi, kPi + 0.5f - 2 * kPi, 1.0f, -1.0f};
    float out[8];
    t.vnlfWrapPhase(out, in, 8);
    // The boundary and zero cases must be exact; the rest allow rounding from subtracting turns.
    EXPECT_EQ(out[0], kPi);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], kPi);
    for (int i = 3; i < 8; ++i)
        EXPECT_NEAR(out[i], expected[i], 4e-6f) << i;
}

TEST_F(PackedSpectrum, WrapPhaseKeepsItsStepOrderBitForBit)
{
    for (float x = -40.0f; x < 40.0f; x += 0.173f)
    {
        const float shifted = x + 3.14159274f;
        // The same float steps as the entry: shift by π, subtract whole turns through the floor of
        // −shifted/2π, shift back; x = −π gives shifted 0, floor 0, result π.
        const float expected = (std::floor(shifted * -0.15915494f) * 6.2831855f + shifted) + 3.14159274f;
        float out = 0.0f;
        t.vnlfWrapPhase(&out, &x, 1);
        EXPECT_EQ(out, expected) << x;
        EXPECT_GT(out, -kPi) << x;
        EXPECT_LE(out, kPi + 4e-6f) << x;
    }
    float untouched = 99.0f;
    // A count of 0 writes nothing, even in place.
    t.vnlfWrapPhase(&untouched, &untouched, 0);
    EXPECT_EQ(untouched, 99.0f);
}
} // namespace
