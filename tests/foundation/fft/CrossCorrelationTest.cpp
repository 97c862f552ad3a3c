/*
 * Checks the cross-correlation object that the operation table's factory makes at the generic
 * level. ScopedCcf creates the object, keeps the factory's status and destroys the object on scope
 * exit. directCorrelation gives the expected output as a direct sum in double precision with the
 * same layout. correlate runs the object over an output that is pre-filled so unwritten entries
 * stay at 99. Further tests cover the choice of FFT size, refused arguments, calls that write
 * nothing, and cleanup after every failed allocation.
 */
#include "FFTTestSupport.h"

#include "foundation/CvnlfCcf_If.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HookFailureInjector.h"
#include "tests/support/SignalGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
class CrossCorrelation : public ::testing::Test
{
protected:
    void SetUp() override { vnlfInit(kLevelGen); }
};

class ScopedCcf
{
public:
    ScopedCcf(int length, int normalise) { status = vnlfFunctionTable.vnlfCreateCcf(&ccf, length, normalise); }
    ~ScopedCcf()
    {
        // The factory may leave a null object, so only a created one is destroyed.
        if (ccf != nullptr)
            vnlfFunctionTable.vnlfDestroyCcf(&ccf);
    }
    ScopedCcf(const ScopedCcf&) = delete;
    ScopedCcf& operator=(const ScopedCcf&) = delete;

    CvnlfCcf_If* operator->() const { return ccf; }

    CvnlfCcf_If* ccf = nullptr;
    VnlStatus status = kStatusOk;
};

// out[j] = r[j - (min(L0, L1) - 1)], r[k] = sum x[n+k]·y[n], in double.
std::vector<double> directCorrelation(const std::vector<float>& x, const std::vector<float>& y)
{
    const int l0 = static_cast<int>(x.size()), l1 = static_cast<int>(y.size());
    // For {1, 2, 3} with itself, first = -2, and lags -2 to 2 give 3, 8, 14, 8, 3.
    const int first = -(std::min(l0, l1) - 1);
    std::vector<double> out(static_cast<std::size_t>(l0 + l1 - 1));
    for (int j = 0; j < l0 + l1 - 1; ++j)
    {
        const int lag = first + j;
        double sum = 0;
        // Terms whose x index falls outside 0 to L0 - 1 are skipped, which acts as zero padding.
        for (int n = 0; n < l1; ++n)
            if (n + lag >= 0 && n + lag < l0)
                sum += static_cast<double>(x[n + lag]) * y[n];
        out[j] = sum;
    }
    return out;
}

std::vector<float> correlate(ScopedCcf& ccf, const std::vector<float>& x, const std::vector<float>& y)
{
    const int lengths[2] = {static_cast<int>(x.size()), static_cast<int>(y.size())};
    // 99 marks the entries that the object never wrote.
    std::vector<float> out(x.size() + y.size() - 1, 99.0f);
    ccf->calcCcf(out.data(), x.data(), y.data(), lengths);
    return out;
}

TEST_F(CrossCorrelation, SmallExamples)
{
    // With x = {1, 0} and y = {0, 1}, lags -1, 0 and 1 give 1, 0, 0. With x = {2} and y = {1, 2,
    // 3}, the shorter length of 1 puts the first lag at 0, so lags 0, 1 and 2 give 2 and then
    // zeros, since x has nothing past index 0.
    struct Case
    {
        int length;
        std::vector<float> x, y, expected;
    } const cases[] = {
        {3, {1, 2, 3}, {1, 2, 3}, {3, 8, 14, 8, 3}},
        {2, {1, 0}, {0, 1}, {1, 0, 0}},
        {4, {1, 2, 3}, {2}, {2, 4, 6}},
        // The output runs from lag -(min - 1) to max - 1 whichever signal is longer.
        {4, {2}, {1, 2, 3}, {2, 0, 0}},
    };
    for (const Case& c : cases)
    {
        ScopedCcf ccf(c.length, 0);
        ASSERT_EQ(ccf.status, kStatusOk);
        const std::vector<float> out = correlate(ccf, c.x, c.y);
        ASSERT_EQ(out.size(), c.expected.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-5f) << "length " << c.length << " index " << i;
    }
}

TEST_F(CrossCorrelation, SizesAndRefusals)
{
    // The FFT size is the smallest power of two at least twice the length: 2 gives 4, 4 gives 8, 5
    // gives 16 and 1000 gives 2048. Lengths of 0 or below are refused, and length 1 reports out of
    // memory. (1 << 29) + 1 is refused, since its transform would need 2^31 points.
    struct Case
    {
        int length;
        VnlStatus status;
        int fftSize;
    } const cases[] = {
        {0, kStatusInvalidArgument, 0},
        {-3, kStatusInvalidArgument, 0},
        {1, kStatusOutOfMemory, 0},
        {2, kStatusOk, 4},
        {4, kStatusOk, 8},
        {5, kStatusOk, 16},
        {1000, kStatusOk, 2048},
        {(1 << 29) + 1, kStatusInvalidArgument, 0},
    };
    for (const Case& c : cases)
    {
        ScopedCcf ccf(c.length, 0);
        EXPECT_EQ(ccf.status, c.status) << c.length;
        EXPECT_EQ(ccf.ccf != nullptr, c.status == kStatusOk) << c.length;
        if (ccf.ccf != nullptr)
        {
            EXPECT_EQ(ccf->getFFTSize(), c.fftSize) << c.length;
        }
    }
    // A null output pointer and a null object are both refused.
    EXPECT_EQ(vnlfFunctionTable.vnlfCreateCcf(nullptr, 4, 0), kStatusInvalidArgument);
    CvnlfCcf_If* none = nullptr;
    EXPECT_EQ(vnlfFunctionTable.vnlfDestroyCcf(&none), kStatusInvalidArgument);
}

TEST_F(CrossCorrelation, MatchesTheDirectSumForUnequalLengths)
{
    const int length = 300;
    // Created for 300 samples, the object also serves the shorter 170-sample signal in either
    // order.
    ScopedCcf ccf(length, 0);
    const std::vector<float> x = SignalGenerator::uniformNoise(300, 1, 1.0f);
    const std::vector<float> y = SignalGenerator::uniformNoise(170, 2, 1.0f);
    // The swapped pair exercises the shorter-first layout, and the equal pair exercises
    // self-correlation.
    for (const auto& pair : {std::make_pair(x, y), std::make_pair(y, x), std::make_pair(x, x)})
    {
        const std::vector<float> out = correlate(ccf, pair.first, pair.second);
        const std::vector<double> expected = directCorrelation(pair.first, pair.second);
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], expected[i], 2e-4) << i;
    }
}

TEST_F(CrossCorrelation, DelayShowsAsThePeakLag)
{
    const int length = 256, delay = 23;
    const std::vector<float> y = SignalGenerator::uniformNoise(length, 9, 1.0f);
    std::vector<float> x(length, 0.0f);
    // x[n + 23] = y[n], so the sum peaks at lag 23.
    for (int i = delay; i < length; ++i)
        x[i] = y[i - delay];
    ScopedCcf ccf(length, 1);
    const std::vector<float> out = correlate(ccf, x, y);
    // With equal lengths, index j is lag j - (length - 1).
    const auto peak = std::max_element(out.begin(), out.end()) - out.begin();
    EXPECT_EQ(peak - (length - 1), delay);
}

TEST_F(CrossCorrelation, NormalisedSelfCorrelationOfZeroMeanSignalIsOneAtLagZero)
{
    const std::vector<float> x = {1, -1, 2, -2, 3, -3, 0.5f, -0.5f};
    ScopedCcf ccf(8, 1);
    // For two length-8 signals, index 7 is lag 0.
    const std::vector<float> out = correlate(ccf, x, x);
    // Sum of squares / (8 · sample variance) = 7/8 for a zero-mean signal.
    EXPECT_NEAR(out[7], 7.0f / 8.0f, 1e-5f);
}

TEST_F(CrossCorrelation, BadLengthsWriteNothingAndNullOutComputesQuietly)
{
    ScopedCcf ccf(4, 0);
    const std::vector<float> x(8, 1.0f), y(8, 1.0f);
    std::vector<float> out(16, 99.0f);
    // Each pair has a length beyond the created 4 or one that is not positive, and all 16 outputs
    // must stay at 99.
    const int cases[][2] = {{5, 4}, {4, 5}, {0, 3}, {3, -1}};
    for (const auto& lengths : cases)
        ccf->calcCcf(out.data(), x.data(), y.data(), lengths);
    EXPECT_EQ(out, std::vector<float>(16, 99.0f));

    const int lengths[2] = {4, 4};
    // Counts the allocations of both calls below, and there must be none.
    AllocationCounter counter;
    ccf->calcCcf(nullptr, x.data(), y.data(), lengths);
    ccf->calcCcf(out.data(), x.data(), y.data(), lengths);
    EXPECT_EQ(counter.total(), 0);
    // Lengths 4 and 4 give 7 outputs. Index 3 is lag 0 of two all-ones signals, which is 4, and
    // index 7 is never written.
    EXPECT_NEAR(out[3], 4.0f, 1e-5f);
    EXPECT_EQ(out[7], 99.0f);
}

TEST_F(CrossCorrelation, EveryFailedAllocationLeavesNothingBehind)
{
    // The same failure loop as in the buffer test, run on the correlation factory.
    for (long failAt = 1;; ++failAt)
    {
        HookFailureInjector injector(failAt);
        CvnlfCcf_If* ccf = nullptr;
        const VnlStatus status = vnlfFunctionTable.vnlfCreateCcf(&ccf, 100, 0);
        if (!injector.failed())
        {
            ASSERT_EQ(status, kStatusOk);
            EXPECT_EQ(vnlfFunctionTable.vnlfDestroyCcf(&ccf), kStatusOk);
            EXPECT_EQ(injector.liveBlocks(), 0);
            break;
        }
        EXPECT_EQ(status, kStatusOutOfMemory) << "allocation " << failAt;
        EXPECT_EQ(ccf, nullptr);
        EXPECT_EQ(injector.liveBlocks(), 0) << "allocation " << failAt;
    }
}
} // namespace
