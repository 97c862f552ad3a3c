// The FFT classes and allocations of the processor levels.
#include "foundation/CvnlfFFT_If.h"
#include "foundation/VnlfFunctionTable.h"
#include "foundation/VnlfMemHooks.h"
#include "tests/foundation/LevelFFTFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HookFailureInjector.h"
#include "tests/support/ReferenceDFT.h"
#include "tests/support/SignalGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The four processor levels the parameterised tests run at; the generic level is not among them
// and appears below only as a comparison.
constexpr int kLevels[] = {kLevelSSE2, kLevelSSE3, kLevelSSE4, kLevelAVX};

using LevelFFT = LevelFFTFixture;

TEST_P(LevelFFT, FactoryAcceptsPowersOfTwoOnly)
{
    // The cases accept lengths 4 and 4096 with factors 1, 2 and 4 and windows up to 7, and reject
    // length 2, 12, 0 or −4, factor 0, 3 or −1, and window 8 or −1.
    struct Case
    {
        int length, factor, window;
        VnlStatus status;
    } const cases[] = {
        {4, 1, 0, kStatusOk},
        {4, 2, 2, kStatusOk},
        {4096, 4, 7, kStatusOk},
        {2, 1, 0, kStatusInvalidArgument},
        {12, 1, 0, kStatusInvalidArgument},
        {0, 1, 0, kStatusInvalidArgument},
        {-4, 1, 0, kStatusInvalidArgument},
        {4, 0, 0, kStatusInvalidArgument},
        {4, 3, 0, kStatusInvalidArgument},
        {4, -1, 0, kStatusInvalidArgument},
        {4, 1, 8, kStatusInvalidArgument},
        {4, 1, -1, kStatusInvalidArgument},
    };
    for (const Case& c : cases)
    {
        // createExpecting starts from a pointer aimed at itself, so a failed create is seen to
        // reset it to null.
        CvnlfFFT_If* fft = createExpecting(c.length, c.factor, c.window, c.status);
        if (fft != nullptr)
        {
            // The reported size is the padded block, length × factor.
            EXPECT_EQ(fft->getFFTSize(), c.length * c.factor);
            EXPECT_EQ(vnlfFunctionTable.vnlfDestroyFFT(&fft), kStatusOk);
            EXPECT_EQ(fft, nullptr);
            // Destroy nulls the caller's pointer, and a second destroy of that null pointer is
            // rejected.
            EXPECT_EQ(vnlfFunctionTable.vnlfDestroyFFT(&fft), kStatusInvalidArgument);
        }
    }
}

TEST_P(LevelFFT, SmallestTransformsAreExact)
{
    const float x[4] = {0, 1, 0, -1};
    CvnlfFFT_If* fft = create(4, 1, kWindowRect);
    float spectrum[4];
    // The same hand-worked case as the generic tests; each level must match it exactly, and the
    // unscaled inverse gives 4 × x.
    fft->forward(spectrum, x);
    EXPECT_EQ(std::vector<float>(spectrum, spectrum + 4), (std::vector<float>{0, 0, 0, -2}));
    float signal[4];
    fft->inverse(signal, spectrum);
    EXPECT_EQ(std::vector<float>(signal, signal + 4), (std::vector<float>{0, 4, 0, -4}));
    vnlfFunctionTable.vnlfDestroyFFT(&fft);

    // Padded to 8: the inverse holds 8 × the four samples.
    fft = create(4, 2, kWindowRect);
    const float y[4] = {1, -2, 3, 0.5f};
    float padded[8];
    fft->forward(padded, y);
    // Preset to 9 to show which outputs the inverse writes.
    float back[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    fft->inverse(back, padded);
    // 8 × {1, −2, 3, 0.5}: the inverse scales by the padded size.
    const float expected[4] = {8, -16, 24, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(back[i], expected[i], 1e-5f);
    // The library classes leave the rest of out alone.
    EXPECT_EQ(std::vector<float>(back + 4, back + 8), (std::vector<float>(4, 9.0f)));
    vnlfFunctionTable.vnlfDestroyFFT(&fft);
}

// Within a few float roundings of a long-double reference, relative to the
// largest bin: the spectrum of every window type, sizes 4 to 2^14.
TEST_P(LevelFFT, ForwardMatchesTheReferenceSpectrum)
{
    for (int order : {2, 5, 9, 13})
    {
        const int length = 1 << order;
        // Windows 0, 3, 6 and so on below the count, stepping by 3.
        for (int window = 0; window < kVnlfWindowTypeCount; window += 3)
        {
            for (int factor : {1, 2})
            {
                CvnlfFFT_If* fft = create(length, factor, window);
                // The seed combines order and window so each pairing gets its own noise.
                const std::vector<float> x =
                    SignalGenerator::uniformNoise(length, static_cast<unsigned>(order * 10 + window), 1.0f);
                // The reference input is the windowed signal followed by zeros out to length ×
                // factor; the rectangular case uses 1 instead of reading getWindow.
                std::vector<float> windowed(static_cast<std::size_t>(length * factor), 0.0f);
                for (int i = 0; i < length; ++i)
                    windowed[i] = x[i] * (window == kWindowRect ? 1.0f : fft->getWindow()[i]);
                const std::vector<float> expected = ReferenceDFT::packed(ReferenceDFT::spectrum(windowed));
                std::vector<float> spectrum(static_cast<std::size_t>(length * factor));
                fft->forward(spectrum.data(), x.data());
                // Starts at 1e-30 so an all-zero spectrum still gives a positive tolerance.
                float peak = 1e-30f;
                for (float v : expected)
                    peak = std::fmax(peak, std::fabs(v));
                // The tolerance grows with the number of stages, e.g. at order 13 it is 2e-6 × 14
                // = 2.8e-5 of the peak; the ASSERT ends the test at the first bad float.
                for (std::size_t k = 0; k < spectrum.size(); ++k)
                    ASSERT_NEAR(spectrum[k], expected[k], 2e-6f * peak * (order + 1))
                        << "size " << length * factor << ", window " << window << ", float " << k;
                vnlfFunctionTable.vnlfDestroyFFT(&fft);
            }
        }
    }
}

TEST_P(LevelFFT, InPlaceEqualsOutOfPlaceAndTheInverseKeepsItsInput)
{
    for (int length : {4, 64, 1024, 4096})
    {
        for (int factor : {1, 4})
        {
            // Hann, so the window shows in the inverse check below.
            CvnlfFFT_If* fft = create(length, factor, kWindowHann);
            const int size = length * factor;
            const std::vector<float> x =
                SignalGenerator::uniformNoise(length, static_cast<unsigned>(length + factor), 1.0f);
            std::vector<float> separate(static_cast<std::size_t>(size));
            fft->forward(separate.data(), x.data());
            // The copy is resized to the block size, the new floats zero, so the in-place buffer
            // can hold the whole spectrum.
            std::vector<float> inPlace(x);
            inPlace.resize(static_cast<std::size_t>(size));
            fft->forward(inPlace.data(), inPlace.data());
            EXPECT_EQ(inPlace, separate) << "forward, size " << size;

            // A copy of the spectrum lets the next check detect whether inverse wrote to its
            // input.
            const std::vector<float> spectrum = separate;
            std::vector<float> signal(static_cast<std::size_t>(size));
            fft->inverse(signal.data(), spectrum.data());
            EXPECT_EQ(separate, spectrum) << "inverse changed its input, size " << size;
            fft->inverse(inPlace.data(), inPlace.data());
            // Only the first length samples are compared, since the inverse may leave the later
            // floats alone.
            EXPECT_EQ(std::vector<float>(inPlace.begin(), inPlace.begin() + length),
                      std::vector<float>(signal.begin(), signal.begin() + length))
                << "inverse, size " << size;
            // Inverse of forward gives size × the windowed input; with length 4 and factor 4 each
            // sample is divided by 16.
            for (int i = 0; i < length; ++i)
                ASSERT_NEAR(signal[i] / static_cast<float>(size), x[i] * fft->getWindow()[i], 1e-5f);
            vnlfFunctionTable.vnlfDestroyFFT(&fft);
        }
    }
}

// Arrays with two spare entries let the transforms skip a copy where the
// alignment allows it; at either alignment the results are those of forward
// and inverse, bit for bit, and nothing is allocated.
TEST_P(LevelFFT, PaddedTransformsEqualTheOrdinaryOnes)
{
    for (int length : {4, 64, 1024, 4096})
        for (int factor : {1, 4})
            for (int window : {kWindowRect, kWindowHann})
                for (int offset : {0, 1})
                {
                    CvnlfFFT_If* fft = create(length, factor, window);
                    const int size = length * factor;
                    // Built before the counter exists so the string's allocations are not counted.
                    const std::string label = "size " + std::to_string(size) + ", window " + std::to_string(window) +
                                              ", offset " + std::to_string(offset);
                    const std::vector<float> x = SignalGenerator::uniformNoise(length, static_cast<unsigned>(size), 1.0f);
                    std::vector<float> spectrum(static_cast<std::size_t>(size));
                    fft->forward(spectrum.data(), x.data());
                    std::vector<float> signal(static_cast<std::size_t>(size));
                    fft->inverse(signal.data(), spectrum.data());

                    // Offset 1 shifts every buffer by one float, changing the alignment the padded
                    // paths see.
                    std::vector<float> input(static_cast<std::size_t>(length + offset));
                    std::copy(x.begin(), x.end(), input.begin() + offset);
                    // The padded spectrum buffer has two floats beyond the block size.
                    std::vector<float> padded(static_cast<std::size_t>(size + 2 + offset));
                    std::vector<float> result(static_cast<std::size_t>(size + offset));
                    std::vector<float> paddedResult(static_cast<std::size_t>(size));
                    float* const paddedSpectrum = padded.data() + offset;
                    {
                        const AllocationCounter counter;
                        fft->forwardIntoPadded(paddedSpectrum, input.data() + offset);
                        // Copied before inverseConsuming, which takes this buffer as its input, so
                        // the comparison sees forwardIntoPadded's own output.
                        std::copy(paddedSpectrum, paddedSpectrum + size, paddedResult.begin());
                        fft->inverseConsuming(result.data() + offset, paddedSpectrum);
                        EXPECT_EQ(counter.total(), 0) << label;
                    }
                    EXPECT_EQ(paddedResult, spectrum) << label;
                    // The padded results must equal those of forward and inverse bit for bit over
                    // the first length samples.
                    for (int i = 0; i < length; ++i)
                        ASSERT_EQ(result[static_cast<std::size_t>(i + offset)], signal[static_cast<std::size_t>(i)])
                            << label << ", sample " << i;
                    vnlfFunctionTable.vnlfDestroyFFT(&fft);
                }
}

TEST_P(LevelFFT, TransformsAllocateNothing)
{
    // Created before the counter, so only the transforms are counted; 4096 × 2 matches the
    // 8192-float buffer used in place.
    CvnlfFFT_If* fft = create(4096, 2, kWindowBlackman);
    std::vector<float> buffer = SignalGenerator::uniformNoise(8192, 7, 1.0f);
    const AllocationCounter counter;
    fft->forward(buffer.data(), buffer.data());
    fft->inverse(buffer.data(), buffer.data());
    // Both calls ran in place on one buffer, and neither may allocate.
    EXPECT_EQ(counter.total(), 0);
    vnlfFunctionTable.vnlfDestroyFFT(&fft);
}

TEST_P(LevelFFT, EveryFailedAllocationLeavesNothingBehind)
{
    int failAt = 1;
    // Each round fails the failAt-th hook allocation; the loop ends at the first failAt the create
    // never reaches.
    for (;; ++failAt)
    {
        const HookFailureInjector injector(failAt);
        // Points at itself so the test can see a failed create set it to null.
        CvnlfFFT_If* fft = reinterpret_cast<CvnlfFFT_If*>(&fft);
        const VnlStatus status = vnlfFunctionTable.vnlfCreateFFT(&fft, 256, 2, kWindowHamming);
        if (!injector.failed())
        {
            EXPECT_EQ(status, kStatusOk);
            vnlfFunctionTable.vnlfDestroyFFT(&fft);
            // After a successful create and destroy no hook block is left.
            EXPECT_EQ(injector.liveBlocks(), 0);
            break;
        }
        // Each injected failure must report out of memory, null the pointer and leave no block
        // live.
        EXPECT_EQ(status, kStatusOutOfMemory) << "allocation " << failAt;
        EXPECT_EQ(fft, nullptr);
        EXPECT_EQ(injector.liveBlocks(), 0) << "allocation " << failAt;
    }
    // The object, its window and its scratch.
    EXPECT_EQ(failAt, 4);
}

// Objects planned on several threads at once: the planner runs under one lock.
TEST_P(LevelFFT, ObjectsMadeOnManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    // Preset to 1.0, above the 1e-5 bound, so a thread whose create fails and returns early makes
    // the test fail.
    std::vector<float> errors(8, 1.0f);
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([t, &errors] {
            // Thread t uses length 16 << t, from 16 to 2048, so the threads plan different sizes
            // at the same time.
            const int length = 16 << t;
            for (int round = 0; round < 4; ++round)
            {
                CvnlfFFT_If* fft = nullptr;
                if (vnlfFunctionTable.vnlfCreateFFT(&fft, length, 1, kWindowRect) != kStatusOk)
                    return;
                std::vector<float> x = SignalGenerator::uniformNoise(length, static_cast<unsigned>(t), 1.0f);
                std::vector<float> y(x);
                fft->forward(y.data(), y.data());
                fft->inverse(y.data(), y.data());
                float error = 0.0f;
                for (int i = 0; i < length; ++i)
                    error = std::fmax(error, std::fabs(y[i] / static_cast<float>(length) - x[i]));
                errors[static_cast<std::size_t>(t)] = error;
                vnlfFunctionTable.vnlfDestroyFFT(&fft);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Each entry holds the error of its thread's last round.
    for (float error : errors)
        EXPECT_LT(error, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelFFT, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

// An object belongs to the level whose factory made it.
TEST(LevelFFTOwnership, OnlyTheMakingLevelDestroysAnObject)
{
    // If the processor lacks this level, the installed level differs and the test is skipped.
    vnlfInit(kLevelSSE3);
    if (vnlfGetLevel() != kLevelSSE3)
        GTEST_SKIP() << "the processor does not support level 4";
    CvnlfFFT_If* fft = nullptr;
    ASSERT_EQ(vnlfFunctionTable.vnlfCreateFFT(&fft, 8, 1, kWindowRect), kStatusOk);
    CvnlfFFT_If* const made = fft;

    // Every other level, generic included, must reject the object and leave the caller's pointer
    // as it was.
    for (int other : {kLevelGen, kLevelSSE2, kLevelSSE4, kLevelAVX})
    {
        vnlfInit(other);
        EXPECT_EQ(vnlfFunctionTable.vnlfDestroyFFT(&fft), kStatusInvalidArgument) << "level " << other;
        EXPECT_EQ(fft, made);
    }
    // With another level installed the object still transforms correctly: an impulse gives DC 1,
    // Nyquist 1 and bins (1, 0).
    vnlfInit(kLevelSSE2);
    const float x[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    float spectrum[8];
    fft->forward(spectrum, x);
    EXPECT_EQ(std::vector<float>(spectrum, spectrum + 8), (std::vector<float>{1, 1, 1, 0, 1, 0, 1, 0}));

    CvnlfFFT_If* generic = nullptr;
    vnlfInit(kLevelGen);
    ASSERT_EQ(vnlfFunctionTable.vnlfCreateFFT(&generic, 8, 1, kWindowRect), kStatusOk);
    vnlfInit(kLevelSSE3);
    // The rule runs both ways: the SSE3 level also rejects an object the generic level made.
    EXPECT_EQ(vnlfFunctionTable.vnlfDestroyFFT(&generic), kStatusInvalidArgument);
    EXPECT_EQ(vnlfFunctionTable.vnlfDestroyFFT(&fft), kStatusOk);
    vnlfInit(kLevelGen);
    EXPECT_EQ(vnlfFunctionTable.vnlfDestroyFFT(&generic), kStatusOk);
    // −1 lets the library pick the level, as in the other tests, so later tests do not inherit
    // this one's choice.
    vnlfInit(-1);
}

// The alignment each level asks of the hooks for float arrays.
int lastAlignment = 0;
// Records the alignment argument, then passes the request to the default hooks unchanged.
void* recordingAlloc(int bytes, int alignment)
{
    lastAlignment = alignment;
    return vnlfDefaultMemHooks.allocHook(bytes, alignment);
}

TEST(LevelAllocation, FloatArraysCarryTheLevelsAlignment)
{
    struct Case
    {
        int level, alignment;
    } const cases[] = {{kLevelSSE2, 16}, {kLevelSSE3, 16}, {kLevelSSE4, 16}, {kLevelAVX, 32}};
    // The hooks are global, so they are saved here and restored after the loop.
    const VnlfMemHooks saved = vnlfMemHooks;
    vnlfMemHooks.allocHook = recordingAlloc;
    for (const Case& c : cases)
    {
        vnlfInit(c.level);
        if (vnlfGetLevel() != c.level)
            continue;
        // Even a single float gets the level's full alignment.
        for (int count : {1, 3, 1000})
        {
            float* array = vnlfFunctionTable.vnlfAllocFloats(count);
            ASSERT_NE(array, nullptr);
            EXPECT_EQ(lastAlignment, c.alignment) << "level " << c.level;
            // The address check confirms the hooks honoured the alignment asked for.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array) % static_cast<std::uintptr_t>(c.alignment), 0u);
            vnlfFunctionTable.vnlfFreeFloats(&array);
            // vnlfFreeFloats nulls the caller's pointer.
            EXPECT_EQ(array, nullptr);
        }
    }
    vnlfMemHooks = saved;
    vnlfInit(-1);
}

TEST(LevelTable, LevelsShareTheGenericEntriesWhereTheyMust)
{
    vnlfInit(kLevelGen);
    // Copied by value, since vnlfInit rewrites the global table for each level.
    const VnlfFunctionTable generic = vnlfFunctionTable;
    for (int level : kLevels)
    {
        vnlfInit(level);
        // Levels the processor lacks are skipped.
        if (vnlfGetLevel() != level)
            continue;
        EXPECT_EQ(vnlfFunctionTable.vnlfFreeFloats, generic.vnlfFreeFloats);
        EXPECT_EQ(vnlfFunctionTable.vnlfSplitToPacked, generic.vnlfSplitToPacked);
        EXPECT_EQ(vnlfFunctionTable.vnlfPackedToSplit, generic.vnlfPackedToSplit);
        EXPECT_EQ(vnlfFunctionTable.vnlfAddComplex, generic.vnlfAddComplex);
        EXPECT_EQ(vnlfFunctionTable.vnlfNoOp, generic.vnlfNoOp);
        EXPECT_EQ(vnlfFunctionTable.vnlfConjugate, generic.vnlfConjugate);
        EXPECT_EQ(vnlfFunctionTable.vnlfCreateCcf, generic.vnlfCreateCcf);
        EXPECT_EQ(vnlfFunctionTable.vnlfDestroyCcf, generic.vnlfDestroyCcf);
        // vnlfAdd and vnlfCreateFFT must have level-specific entries, unlike the shared ones
        // above.
        EXPECT_NE(vnlfFunctionTable.vnlfAdd, generic.vnlfAdd);
        EXPECT_NE(vnlfFunctionTable.vnlfCreateFFT, generic.vnlfCreateFFT);
    }
    vnlfInit(-1);
}
} // namespace
