/*
 * Checks generic-level FFT objects: the factory's argument checks, stored sizes, destruction
 * rules, window tables and the windowed forward transform. ScopedFFT and createExpecting come from
 * the shared support header, and ReferenceDFT gives the expected packed spectrum. DerivedFFT is a
 * class derived from CvnlfFFTGen. The generic destroyer must refuse it, while the templated
 * creator and destroyer for that class accept it.
 */
#include "FFTTestSupport.h"

#include "foundation/CvnlfFFTGen.h"
#include "tests/support/HookFailureInjector.h"
#include "tests/support/ReferenceDFT.h"
#include "tests/support/SignalGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

class FFTObject : public ::testing::Test
{
protected:
    void SetUp() override { vnlfInit(kLevelGen); }
};

// A class derived from the generic one: not the generic level's own class.
class DerivedFFT : public CvnlfFFTGen
{
public:
    using CvnlfFFTGen::CvnlfFFTGen;
};

TEST_F(FFTObject, FactoryRefusesBadArgumentsWithANullObject)
{
    // Lengths 2, 12, 0 and -4 are refused, as are factors 0, 3 and -1 and windows -1 and 8, while
    // window 7 is accepted. Products above 2^30 are refused: 2^28 * 8 and 2^30 * 2 are 2^31, and 4
    // * 2^30 is 2^32. 4 * 2^28 = 2^30 passes the checks, but its memory cannot be had.
    struct Case
    {
        int length, factor, window;
        VnlStatus expected;
    } const cases[] = {
        {2, 1, 0, kStatusInvalidArgument},
        {12, 1, 0, kStatusInvalidArgument},
        {0, 1, 0, kStatusInvalidArgument},
        {-4, 1, 0, kStatusInvalidArgument},
        {4, 0, 0, kStatusInvalidArgument},
        {4, 3, 0, kStatusInvalidArgument},
        {4, -1, 0, kStatusInvalidArgument},
        {4, 1, -1, kStatusInvalidArgument},
        {4, 1, 8, kStatusInvalidArgument},
        {1 << 28, 8, 0, kStatusInvalidArgument},
        {1 << 30, 2, 0, kStatusInvalidArgument},
        {4, 1 << 30, 0, kStatusInvalidArgument},
        {4, 1 << 28, 0, kStatusOutOfMemory},
        {4, 1, 0, kStatusOk},
        {4, 4, 7, kStatusOk},
    };
    for (const Case& c : cases)
    {
        CvnlfFFT_If* fft = createExpecting(c.length, c.factor, c.window, c.expected);
        if (fft != nullptr)
        {
            EXPECT_EQ(vnlfFunctionTable.vnlfDestroyFFT(&fft), kStatusOk);
        }
    }
}

TEST_F(FFTObject, LargestTransformSizeIsTwoToTheThirty)
{
    // A length times factor of 2^30 is accepted, and 2^31 is refused.
    EXPECT_EQ(vnlfCheckFFTArguments(1 << 30, 1, 0), kStatusOk);
    EXPECT_EQ(vnlfCheckFFTArguments(1 << 29, 2, 0), kStatusOk);
    EXPECT_EQ(vnlfCheckFFTArguments(1 << 29, 4, 0), kStatusInvalidArgument);
}

TEST_F(FFTObject, ObjectKeepsItsSizes)
{
    ScopedFFT fft(16, 4, kWindowHann);
    ASSERT_EQ(fft.status, kStatusOk);
    // The FFT size is length times factor: 16 * 4 = 64.
    EXPECT_EQ(fft->getFFTSize(), 64);
    EXPECT_EQ(fft->getLength(), 16);
    EXPECT_EQ(fft->getWindowType(), kWindowHann);
    EXPECT_EQ(fft->createPlan(), kStatusOk);
}

TEST_F(FFTObject, DestroyTwiceThenRefused)
{
    CvnlfFFT_If* fft = nullptr;
    ASSERT_EQ(vnlfFunctionTable.vnlfCreateFFT(&fft, 4, 1, 0), kStatusOk);
    EXPECT_EQ(vnlfFunctionTable.vnlfDestroyFFT(&fft), kStatusOk);
    EXPECT_EQ(fft, nullptr);
    EXPECT_EQ(vnlfFunctionTable.vnlfDestroyFFT(&fft), kStatusInvalidArgument);
    EXPECT_EQ(vnlfFunctionTable.vnlfDestroyFFT(nullptr), kStatusInvalidArgument);
}

TEST_F(FFTObject, DestroyerRefusesAnObjectOfAnotherClass)
{
    CvnlfFFT_If* derived = nullptr;
    ASSERT_EQ(vnlfCreateFFTOf<DerivedFFT>(&derived, 8, 1, 0), kStatusOk);
    CvnlfFFT_If* const kept = derived;
    EXPECT_EQ(vnlfFunctionTable.vnlfDestroyFFT(&derived), kStatusInvalidArgument);
    // The refused pointer is left unchanged, so the matching destroyer can still free it.
    EXPECT_EQ(derived, kept);
    EXPECT_EQ(vnlfDestroyFFTOf<DerivedFFT>(&derived), kStatusOk);
    EXPECT_EQ(derived, nullptr);
}

TEST_F(FFTObject, EveryFailedAllocationLeavesNothingBehind)
{
    for (long failAt = 1;; ++failAt)
    {
        HookFailureInjector injector(failAt);
        CvnlfFFT_If* fft = nullptr;
        const VnlStatus status = vnlfFunctionTable.vnlfCreateFFT(&fft, 64, 2, kWindowBlackman);
        if (!injector.failed())
        {
            ASSERT_EQ(status, kStatusOk);
            EXPECT_EQ(vnlfFunctionTable.vnlfDestroyFFT(&fft), kStatusOk);
            EXPECT_EQ(injector.liveBlocks(), 0);
            // Success needs a failAt above 3, so creating this object makes at least three
            // allocations.
            EXPECT_GT(failAt, 3);
            break;
        }
        EXPECT_EQ(status, kStatusOutOfMemory) << "allocation " << failAt;
        EXPECT_EQ(fft, nullptr);
        EXPECT_EQ(injector.liveBlocks(), 0) << "allocation " << failAt;
    }
}

TEST_F(FFTObject, OrderOfCountsBits)
{
    // orderOf gives the exponent of the smallest power of two not below its argument, and -1 for
    // 0: 5 gives 3 and 1025 gives 11.
    const int cases[][2] = {{0, -1}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {1024, 10}, {1025, 11}, {1 << 30, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(CvnlfFFT_If::orderOf(c[0]), c[1]) << c[0];
}

std::vector<float> windowOf(int type, int length)
{
    // Factor 1 makes the window exactly as long as the signal.
    ScopedFFT fft(length, 1, type);
    return std::vector<float>(fft->getWindow(), fft->getWindow() + length);
}

TEST_F(FFTObject, WindowsOfLengthFour)
{
    const float third = 2.0f / 3.0f;
    // For n = 4, sine is sin((i + 1)π/5), so index 0 is sin 36° = 0.587785. Hann is 0.5 -
    // 0.5cos(2π(i + 1)/5), which gives 0.345492. Hamming at index 1 is 0.54 + 0.46 * 0.5 = 0.77.
    // Blackman at index 1 is 0.42 + 0.25 - 0.04 = 0.63. The triangle at index 1 is 1 - 0.5/1.5 =
    // 2/3.
    struct Case
    {
        int type;
        std::vector<float> expected;
    } const cases[] = {
        {kWindowRect, {1, 1, 1, 1}},
        {kWindowSine, {0.587785f, 0.951057f, 0.951057f, 0.587785f}},
        {kWindowHann, {0.345492f, 0.904508f, 0.904508f, 0.345492f}},
        {kWindowHamming, {0.08f, 0.77f, 0.77f, 0.08f}},
        {kWindowBlackman, {0.0f, 0.63f, 0.63f, 0.0f}},
        {kWindowTriangle, {0.0f, third, third, 0.0f}},
        {kWindowTriangleSquared, {0.0f, third * third, third * third, 0.0f}},
        {kWindowZero, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const std::vector<float> w = windowOf(c.type, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(w[i], c.expected[i], 2e-6f) << "type " << c.type << " index " << i;
    }
}

TEST_F(FFTObject, LongWindowsFollowTheirShapes)
{
    const int n = 64;
    // Sine and Hann divide by n + 1 and never reach zero at the ends. Hamming, Blackman and the
    // triangles divide by n - 1 and take their end values at indices 0 and n - 1.
    struct Case
    {
        int type;
        double (*value)(int i, int n);
    } const cases[] = {
        {kWindowSine, [](int i, int n) { return std::sin((i + 1) * pi / (n + 1)); }},
        {kWindowHann, [](int i, int n) { return 0.5 - 0.5 * std::cos((i + 1) * 2 * pi / (n + 1)); }},
        {kWindowHamming, [](int i, int n) { return 0.54 - 0.46 * std::cos(i * 2 * pi / (n - 1)); }},
        {kWindowBlackman,
         [](int i, int n) { return 0.42 - 0.5 * std::cos(i * 2 * pi / (n - 1)) + 0.08 * std::cos(i * 4 * pi / (n - 1)); }},
        {kWindowTriangle, [](int i, int n) { return 1.0 - std::fabs(i - (n - 1) / 2.0) / ((n - 1) / 2.0); }},
        {kWindowTriangleSquared,
         [](int i, int n) { return std::pow(1.0 - std::fabs(i - (n - 1) / 2.0) / ((n - 1) / 2.0), 2.0); }},
    };
    for (const Case& c : cases)
    {
        const std::vector<float> w = windowOf(c.type, n);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(w[i], c.value(i, n), 2e-6) << "type " << c.type << " index " << i;
    }
    // The triangles must be exactly symmetric. With even n the centre falls between two samples,
    // so the middle pair stays below 1: for n = 64, index 31 gives 1 - 0.5/31.5.
    for (const int mirrored : {kWindowTriangle, kWindowTriangleSquared})
    {
        const std::vector<float> w = windowOf(mirrored, n);
        for (int i = 0; i < n / 2; ++i)
            EXPECT_EQ(w[i], w[n - 1 - i]) << "type " << mirrored << " index " << i;
        EXPECT_LT(w[n / 2 - 1], 1.0f);
    }
}

TEST_F(FFTObject, ForwardAppliesTheWindowToTheInputOnly)
{
    const std::vector<float> in = SignalGenerator::uniformNoise(32, 5, 1.0f);
    ScopedFFT windowed(32, 2, kWindowHann);
    // The reference windows the 32 inputs, zero-pads them to the FFT size of 64 and transforms the
    // result.
    std::vector<float> block(in);
    for (int i = 0; i < 32; ++i)
        block[i] *= windowed->getWindow()[i];
    block.resize(64, 0.0f);
    const std::vector<float> expected = ReferenceDFT::packed(ReferenceDFT::spectrum(block));

    std::vector<float> out(64, 99.0f);
    // forward receives the unwindowed input, which must come back unchanged.
    windowed->forward(out.data(), in.data());
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-5f) << i;
    EXPECT_EQ(in, SignalGenerator::uniformNoise(32, 5, 1.0f));

    // A zero window must make the first 32 outputs zero whatever the input.
    ScopedFFT silent(32, 1, kWindowZero);
    silent->forward(out.data(), in.data());
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(out[i], 0.0f);
}
} // namespace
