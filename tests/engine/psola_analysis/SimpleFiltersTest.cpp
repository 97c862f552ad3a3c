/*
 * Tests two small filters made by factory functions and released with destroyObject. The FIR at
 * coefficient −0.5 should output half the first difference of its input. The IIR at −0.9 should be
 * a one-pole low-pass whose impulse response is 0.1·0.9^n. Further cases check three things: the
 * IIR clears its state after a block holding NaN or infinity, splitting a signal into irregular
 * blocks gives output bit-identical to one whole call, and a failed allocation yields
 * kStatusOutOfMemory and a null pointer.
 */
#include "engine/psola_analysis/CSimpleFIRFilter.h"
#include "engine/psola_analysis/CSimpleIIRFilter.h"
#include "tests/support/HookFailureInjector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Builds an n-sample unit impulse; n must be at least 1 because element 0 is written
// unconditionally.
std::vector<float> impulse(int n)
{
    std::vector<float> x(static_cast<std::size_t>(n), 0.0f);
    x[0] = 1.0f;
    return x;
}

TEST(SimpleFilters, FirDifferentiatesAtHalfGain)
{
    CSimpleFIRFilter* fir = nullptr;
    ASSERT_EQ(createSimpleFIRFilter(&fir, -0.5f), kStatusOk);
    const std::vector<float> x = {1.0f, 1.0f, 1.0f, 0.0f, -2.0f};
    std::vector<float> y(x.size());
    fir->process(x.data(), y.data(), static_cast<int>(x.size()));
    // Each output is half the difference between the current and previous input, with the sample
    // before the first taken as 0: y[0] = 0.5·(1 − 0) = 0.5, y[3] = 0.5·(0 − 1) = −0.5, y[4] =
    // 0.5·(−2 − 0) = −1.
    EXPECT_EQ(y, (std::vector<float>{0.5f, 0.0f, 0.0f, -0.5f, -1.0f}));
    EXPECT_EQ(destroyObject(&fir), kStatusOk);
}

TEST(SimpleFilters, IirIsAOnePoleLowPassWithUnityDcGain)
{
    CSimpleIIRFilter* iir = nullptr;
    ASSERT_EQ(createSimpleIIRFilter(&iir, -0.9f), kStatusOk);
    std::vector<float> y = impulse(64);
    // Input and output are the same buffer, so the filter must work correctly in place.
    iir->process(y.data(), y.data(), 64);
    // The expected response 0.1·0.9^i is that of y[n] = 0.1·x[n] + 0.9·y[n−1], whose DC gain is
    // 0.1 / (1 − 0.9) = 1.
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(y[static_cast<std::size_t>(i)], 0.1 * std::pow(0.9, i), 1e-6) << i;

    std::vector<float> step(400, 1.0f);
    // The state left by the impulse carries into this call but decays by 0.9 per sample; after 400
    // samples of 1, both that remainder and the step's own 0.9^n transient lie far below the 1e-6
    // tolerance.
    iir->process(step.data(), step.data(), 400);
    EXPECT_NEAR(step.back(), 1.0f, 1e-6);
    EXPECT_EQ(destroyObject(&iir), kStatusOk);
}

TEST(SimpleFilters, IirForgetsANonFiniteBlockAtTheNextCall)
{
    for (const float bad : {std::nanf(""), INFINITY, -INFINITY})
    {
        CSimpleIIRFilter* iir = nullptr;
        ASSERT_EQ(createSimpleIIRFilter(&iir, -0.9f), kStatusOk);
        std::vector<float> block = {0.5f, bad, 0.5f};
        iir->process(block.data(), block.data(), 3);
        std::vector<float> y = impulse(64);
        // The expected values are those of a fresh filter, so the state after the bad block must
        // be back at zero, including whatever the finite 0.5 after the bad sample would otherwise
        // have added.
        iir->process(y.data(), y.data(), 64);
        for (int i = 0; i < 64; ++i)
            EXPECT_NEAR(y[static_cast<std::size_t>(i)], 0.1 * std::pow(0.9, i), 1e-6) << bad << " then sample " << i;
        destroyObject(&iir);
    }
}

TEST(SimpleFilters, StateCarriesOverBetweenCalls)
{
    CSimpleFIRFilter* firWhole = nullptr;
    CSimpleFIRFilter* firParts = nullptr;
    CSimpleIIRFilter* iirWhole = nullptr;
    CSimpleIIRFilter* iirParts = nullptr;
    ASSERT_EQ(createSimpleFIRFilter(&firWhole, -0.5f), kStatusOk);
    ASSERT_EQ(createSimpleFIRFilter(&firParts, -0.5f), kStatusOk);
    ASSERT_EQ(createSimpleIIRFilter(&iirWhole, -0.9f), kStatusOk);
    ASSERT_EQ(createSimpleIIRFilter(&iirParts, -0.9f), kStatusOk);

    std::vector<float> x(300);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(0.05f * static_cast<float>(i)) + (i % 7 == 0 ? 0.5f : 0.0f);
    std::vector<float> whole(x.size()), parts(x.size());
    for (int pass = 0; pass < 2; ++pass)
    {
        if (pass == 0)
            firWhole->process(x.data(), whole.data(), 300);
        else
            iirWhole->process(x.data(), whole.data(), 300);
        for (int at = 0; at < 300;)
        {
            // Block lengths follow 1 + at % 37 clipped to what remains: 1, 2, 4, 8, 16, 32, then
            // 27 at at = 63, and so on. These irregular boundaries check that state carried
            // between calls reproduces a single whole call.
            const int n = std::min(300 - at, 1 + at % 37);
            if (pass == 0)
                firParts->process(x.data() + at, parts.data() + at, n);
            else
                iirParts->process(x.data() + at, parts.data() + at, n);
            at += n;
        }
        // Exact equality, not a tolerance: split processing must be bit-identical to the whole
        // call.
        EXPECT_EQ(whole, parts) << (pass == 0 ? "FIR" : "IIR");
    }
    destroyObject(&firWhole);
    destroyObject(&firParts);
    destroyObject(&iirWhole);
    destroyObject(&iirParts);
}

TEST(SimpleFilters, FailedCreationGivesOutOfMemoryAndNull)
{
    {
        HookFailureInjector failing(1);
        // The out-pointer starts non-null so the check below shows the factory writes null on
        // failure rather than leaving it untouched.
        CSimpleFIRFilter* fir = reinterpret_cast<CSimpleFIRFilter*>(&failing);
        EXPECT_EQ(createSimpleFIRFilter(&fir, -0.5f), kStatusOutOfMemory);
        EXPECT_EQ(fir, nullptr);
    }
    HookFailureInjector failing(1);
    CSimpleIIRFilter* iir = reinterpret_cast<CSimpleIIRFilter*>(&failing);
    EXPECT_EQ(createSimpleIIRFilter(&iir, -0.9f), kStatusOutOfMemory);
    EXPECT_EQ(iir, nullptr);
}
} // namespace
