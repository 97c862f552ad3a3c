// The real FFT classes of the 32-bit build's levels 1 to 4.
#include "foundation/CvnlfFFT_If.h"
#include "foundation/VnlfFunctionTable.h"
#include "foundation/VnlfMemHooks.h"
#include "tests/foundation/LevelFFTFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HookFailureInjector.h"
#include "tests/support/ReferenceDFT.h"
#include "tests/support/SignalGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The 32-bit build's levels; each becomes one instance of the parameterized tests.
constexpr int kLevels[] = {kLevelIntel, kLevelSSE, kLevelSSE2, kLevelSSE3};

using LevelFFT32 = LevelFFTFixture;

// Only powers of two from 4 are accepted, with factors 1, 2 or 4 and a known window: 2, 12,
// factors 0 and 3, and window 8 are refused.
TEST_P(LevelFFT32, FactoryAcceptsPowersOfTwoFromLengthFour)
{
    struct Case
    {
        int length, factor, window;
        VnlStatus status;
    } const cases[] = {
        {4, 1, kWindowRect, kStatusOk},           {1024, 4, kWindowHann, kStatusOk},
        {2, 1, kWindowRect, kStatusInvalidArgument}, {12, 1, kWindowRect, kStatusInvalidArgument},
        {4, 0, kWindowRect, kStatusInvalidArgument}, {4, 3, kWindowRect, kStatusInvalidArgument},
        {4, 1, 8, kStatusInvalidArgument},
    };
    for (const Case& c : cases)
    {
        CvnlfFFT_If* fft = createExpecting(c.length, c.factor, c.window, c.status);
        // Destroyed only when the fixture's helper handed back an object.
        if (fft != nullptr)
        {
            EXPECT_EQ(vnlfFunctionTable.vnlfDestroyFFT(&fft), kStatusOk);
        }
    }
}

// Within a few float roundings of a long-double reference, relative to the
// largest bin; the inverse brings back fftSize × the signal.
TEST_P(LevelFFT32, TransformsMatchTheReferenceSpectrumBothWays)
{
    // Lengths 4, 64 and 2048.
    for (int order : {2, 6, 11})
    {
        const int length = 1 << order;
        for (int window : {kWindowRect, kWindowHann, kWindowBlackman})
            for (int factor : {1, 2})
            {
                CvnlfFFT_If* fft = create(length, factor, window);
                const int size = length * factor;
                const std::vector<float> x =
                    SignalGenerator::uniformNoise(length, static_cast<unsigned>(order * 10 + window), 1.0f);
                std::vector<float> windowed(static_cast<std::size_t>(size), 0.0f);
                // Zero-padded to size and windowed with the object's own window, so the reference
                // checks the transform rather than the window's values.
                for (int i = 0; i < length; ++i)
                    windowed[i] = x[i] * (window == kWindowRect ? 1.0f : fft->getWindow()[i]);
                const std::vector<float> expected = ReferenceDFT::packed(ReferenceDFT::spectrum(windowed));
                std::vector<float> spectrum(static_cast<std::size_t>(size));
                fft->forward(spectrum.data(), x.data());
                // The floor keeps the tolerance above zero for a silent spectrum.
                float peak = 1e-30f;
                for (float v : expected)
                    peak = std::fmax(peak, std::fabs(v));
                for (int k = 0; k < size; ++k)
                    ASSERT_NEAR(spectrum[k], expected[k], 2e-6f * peak * (order + 1)) << size << ", window " << window << ", float " << k;

                std::vector<float> back(static_cast<std::size_t>(size));
                fft->inverse(back.data(), spectrum.data());
                for (int i = 0; i < length; ++i)
                    ASSERT_NEAR(back[i], windowed[i] * size, 4e-6f * size * (order + 1)) << size << ", sample " << i;
                vnlfFunctionTable.vnlfDestroyFFT(&fft);
            }
    }
}

TEST_P(LevelFFT32, InPlaceTransformsEqualSeparateOnesAndAllocateNothing)
{
    CvnlfFFT_If* fft = create(512, 2, kWindowHann);
    const std::vector<float> x = SignalGenerator::uniformNoise(512, 7, 1.0f);
    // inPlace starts as the signal and is zero-padded to the 1024 floats the spectrum needs.
    std::vector<float> separate(1024), inPlace(x), back(1024);
    inPlace.resize(1024);
    AllocationCounter counter;
    fft->forward(separate.data(), x.data());
    fft->forward(inPlace.data(), inPlace.data());
    fft->inverse(back.data(), separate.data());
    fft->inverse(inPlace.data(), inPlace.data());
    EXPECT_EQ(counter.total(), 0);
    // Bit-for-bit equality of the first 512 samples: an in-place round trip must give exactly what
    // the separate buffers give.
    EXPECT_EQ(std::vector<float>(inPlace.begin(), inPlace.begin() + 512), std::vector<float>(back.begin(), back.begin() + 512));
    vnlfFunctionTable.vnlfDestroyFFT(&fft);
}

TEST_P(LevelFFT32, EveryFailedAllocationIsReportedAndLeavesNothingBehind)
{
    // Fails the first allocation, then the second, and so on, until creation needs no failure;
    // failAt > 1 shows that creation allocates at all.
    for (long failAt = 1;; ++failAt)
    {
        HookFailureInjector injector(failAt);
        // A non-null value, so the check below shows that a failing create sets the pointer to
        // nullptr.
        CvnlfFFT_If* fft = reinterpret_cast<CvnlfFFT_If*>(&fft);
        const VnlStatus status = vnlfFunctionTable.vnlfCreateFFT(&fft, 256, 2, kWindowHamming);
        if (!injector.failed())
        {
            ASSERT_EQ(status, kStatusOk);
            EXPECT_EQ(vnlfFunctionTable.vnlfDestroyFFT(&fft), kStatusOk);
            EXPECT_EQ(injector.liveBlocks(), 0);
            EXPECT_GT(failAt, 1);
            break;
        }
        EXPECT_EQ(status, kStatusOutOfMemory) << failAt;
        EXPECT_EQ(fft, nullptr) << failAt;
        EXPECT_EQ(injector.liveBlocks(), 0) << failAt;
    }
}

std::vector<int> alignments;
void* recordingAlloc(int bytes, int alignment)
{
    alignments.push_back(alignment);
    // Records each requested alignment, then allocates through the default hooks.
    return vnlfDefaultMemHooks.allocHook(bytes, alignment);
}

// The object itself at this build's object alignment, its window and scratch
// at the level's 16 bytes.
TEST_P(LevelFFT32, ObjectIsAlignedToFourBytesAndItsArraysToSixteen)
{
    alignments.clear();
    const VnlfMemHooks saved = vnlfMemHooks;
    vnlfMemHooks.allocHook = recordingAlloc;
    CvnlfFFT_If* fft = nullptr;
    const VnlStatus status = vnlfFunctionTable.vnlfCreateFFT(&fft, 64, 2, kWindowHann);
    // Restored right after creation, so the destroy and later tests use the saved hooks.
    vnlfMemHooks = saved;
    ASSERT_EQ(status, kStatusOk);
    // Exactly three allocations, in this order: the object, then two arrays.
    EXPECT_EQ(alignments, (std::vector<int>{4, 16, 16}));
    EXPECT_EQ(vnlfFunctionTable.vnlfDestroyFFT(&fft), kStatusOk);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelFFT32, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

// An object belongs to the level that made it: every other level's destroyer,
// and the generic one, refuse it and leave it working.
TEST(LevelFFT32Ownership, OnlyTheCreatingLevelDestroysAnObject)
{
    vnlfInit(kLevelSSE);
    if (vnlfGetLevel() != kLevelSSE)
        GTEST_SKIP() << "the processor has no SSE";
    CvnlfFFT_If* fft = nullptr;
    ASSERT_EQ(vnlfFunctionTable.vnlfCreateFFT(&fft, 16, 1, kWindowRect), kStatusOk);
    // A copy of the creating level's table, so its destroyer can still be called after other
    // levels are selected.
    const VnlfFunctionTable own = vnlfFunctionTable;
    for (int other : {kLevelIntel, kLevelGen, kLevelSSE2, kLevelSSE3})
    {
        vnlfInit(other);
        EXPECT_EQ(vnlfFunctionTable.vnlfDestroyFFT(&fft), kStatusInvalidArgument) << other;
        // A refused destroy leaves the caller's pointer set.
        ASSERT_NE(fft, nullptr);
    }
    vnlfInit(kLevelSSE);
    std::vector<float> impulse(16, 0.0f), spectrum(16);
    impulse[0] = 1.0f;
    fft->forward(spectrum.data(), impulse.data());
    // A unit impulse at sample 0 gives a real part of 1 in every bin, so both floats checked must
    // be 1, showing that the refused destroys left the object working.
    EXPECT_EQ(spectrum[0], 1.0f);
    EXPECT_EQ(spectrum[1], 1.0f);
    EXPECT_EQ(own.vnlfDestroyFFT(&fft), kStatusOk);
    // A successful destroy clears the caller's pointer.
    EXPECT_EQ(fft, nullptr);
    vnlfInit(-1);
}
} // namespace
