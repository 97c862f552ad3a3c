/*
 * Tests the correlator CKKF. compute fills an output of length values whose index length / 2 is
 * lag 0, and pickLag(maxLag, centre, range) searches an interval around the centre that is kept
 * inside ±maxLag. A reference sum checks the scaled correlation at every lag. Further cases cover
 * where the peak lies, ties, the absence of any positive correlation, shifting the search interval
 * inside the lag limit, and values too large for 32-bit integers.
 */
#include "engine/psola_analysis/CKKF.h"
#include "foundation/VnlfFunctionTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using vnlSPAdapter::CKKF;

std::unique_ptr<CKKF> makeCorrelator(int length)
{
    // Initialises the function table before each correlator is created.
    vnlfInit(-1);
    CKKF* kkf = nullptr;
    EXPECT_EQ(vnlSPAdapter::createKKF(&kkf, length), kStatusOk);
    return std::unique_ptr<CKKF>(kkf);
}

float at(const CKKF& kkf, int lag)
{
    // Shifts the lag by half the length, so negative lags index the first half of the output.
    return kkf.output()[kkf.length() / 2 + lag];
}

TEST(KKF, OutputHoldsTheScaledCorrelationAroundTheCentre)
{
    struct Case
    {
        int length;
        int lengthX;
        int lengthY;
    } const cases[] = {{16, 8, 8}, {32, 8, 8}, {32, 5, 11}, {64, 16, 16}};
    for (const Case& c : cases)
    {
        const auto kkf = makeCorrelator(c.length);
        std::vector<float> x(static_cast<std::size_t>(c.lengthX)), y(static_cast<std::size_t>(c.lengthY));
        for (int i = 0; i < c.lengthX; ++i)
            x[static_cast<std::size_t>(i)] = static_cast<float>((i * 7) % 5) - 1.5f;
        for (int i = 0; i < c.lengthY; ++i)
            y[static_cast<std::size_t>(i)] = static_cast<float>((i * 3) % 4) - 1.0f;
        kkf->compute(x.data(), y.data(), c.lengthX, c.lengthY);

        const int shorter = std::min(c.lengthX, c.lengthY);
        for (int lag = -c.length / 2; lag < c.length / 2; ++lag)
        {
            double sum = 0.0;
            for (int b = 0; b < c.lengthY; ++b)
                if (b + lag >= 0 && b + lag < c.lengthX)
                    sum += static_cast<double>(x[static_cast<std::size_t>(b + lag)]) * y[static_cast<std::size_t>(b)];
            // Only lags at which the stretches overlap are computed, and all others must read as
            // zero. With lengths 5 and 11, for example, lags -4 to 10 are computed.
            const bool computed = lag > -shorter && lag < std::max(c.lengthX, c.lengthY);
            // The output carries the plain correlation sum multiplied by the correlator's length.
            EXPECT_NEAR(at(*kkf, lag), computed ? c.length * sum : 0.0, 1e-3 * c.length)
                << c.length << "/" << c.lengthX << "/" << c.lengthY << " lag " << lag;
        }
    }
}

TEST(KKF, PeakLagTellsHowFarTheSecondStretchIsAhead)
{
    const auto kkf = makeCorrelator(64);
    std::vector<float> signal(64, 0.0f);
    signal[20] = 1.0f;
    signal[23] = 1.0f;
    // The stretch y starts 10 samples later, so x matches it 10 samples on.
    kkf->compute(signal.data(), signal.data() + 10, 32, 32);
    // The two impulses at 20 and 23 line up with y's at 10 and 13 when the lag is 10.
    EXPECT_EQ(kkf->pickLag(31, 0, 31), 10);
}

TEST(KKF, PickLagTakesTheEarliestOfEqualMaxima)
{
    const auto kkf = makeCorrelator(64);
    // Both peaks quantise to 100 (0.01005 x 10000), far from a rounding edge.
    std::vector<float> x(32, 0.0f), y(32, 0.0f);
    x[10] = 1.0f;
    x[20] = 1.0f;
    y[15] = 0.01005f / 64.0f;
    kkf->compute(x.data(), y.data(), 32, 32);
    // Here y's 0.01005 / 64 is multiplied by the length of 64, which gives 0.01005 at both lags,
    // -5 and 5.
    EXPECT_NEAR(at(*kkf, -5), 0.01005f, 1e-8);
    EXPECT_NEAR(at(*kkf, 5), 0.01005f, 1e-8);
    EXPECT_EQ(kkf->pickLag(31, 0, 20), -5);
    // With centre 10 and range 5, the lag -5 lies outside the search, so the remaining peak at 5
    // wins.
    EXPECT_EQ(kkf->pickLag(31, 10, 5), 5) << "only the lags 5 to 15 are searched";
}

TEST(KKF, NoPositiveCorrelationReturnsTheCentreLag)
{
    const auto kkf = makeCorrelator(64);
    std::vector<float> x(32, 0.0f), y(32, 0.0f);
    x[4] = 1.0f;
    y[4] = -1.0f;
    kkf->compute(x.data(), y.data(), 32, 32);
    // When every lag in range is zero or negative, the centre lag is returned unchanged. This
    // happens for a negative correlation and for silence alike.
    EXPECT_EQ(kkf->pickLag(31, 7, 10), 7);
    std::vector<float> silence(32, 0.0f);
    kkf->compute(silence.data(), silence.data(), 32, 32);
    EXPECT_EQ(kkf->pickLag(31, -3, 31), -3);
}

TEST(KKF, SearchIntervalIsShiftedInsideTheLagLimit)
{
    const auto kkf = makeCorrelator(64);
    std::vector<float> x(32, 0.0f), y(32, 0.0f);
    x[2] = 1.0f;
    y[31] = 1.0f;  // correlation at lag -29 only
    x[31] = 0.5f;  // and a smaller one at lag 0
    kkf->compute(x.data(), y.data(), 32, 32);
    // Centre -25 with range 8 reaches below -maxLag = -20: searched from -21 to -5.
    EXPECT_EQ(kkf->pickLag(20, -25, 8), -25) << "-29 lies outside, nothing positive inside";
    // With maxLag 30, the interval -33 to -17 is shifted up to start at -31, so -29 is inside.
    EXPECT_EQ(kkf->pickLag(30, -25, 8), -29);
    // Centre 25 with range 8 reaches above 20: searched from 3 to 19.
    EXPECT_EQ(kkf->pickLag(20, 25, 8), 25);
    // The interval keeps its width of 2 × range and is shifted to end at maxLag - 1. For range 13
    // that gives 19 - 26 = -7.
    EXPECT_EQ(kkf->pickLag(20, 25, 13), 0) << "searched from -7 to 19";
}

TEST(KKF, FullScaleValuesBeyondTheInt32RangeStillOrderCorrectly)
{
    const auto kkf = makeCorrelator(1024);
    std::vector<float> x(512), y(512);
    for (int i = 0; i < 512; ++i)
    {
        x[static_cast<std::size_t>(i)] = (i % 64) < 32 ? 1.0f : -1.0f;
        y[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)];
    }
    kkf->compute(x.data(), y.data(), 512, 512);
    // For a square wave of 512 samples of ±1, lag 0 gives 512 × 1024 = 524288. Times 10000 that is
    // about 5.2e9, beyond the int32 range.
    EXPECT_GT(at(*kkf, 0) * 10000.0f, 4.0e9f);
    EXPECT_EQ(kkf->pickLag(255, 0, 256), 0);
    // With centre 100 and range 50, the search covers lags 50 to 150. Of the square wave's repeats
    // at 64 and 128, the one with the larger overlap, 64, must win.
    EXPECT_EQ(kkf->pickLag(255, 100, 50), 64);
}
} // namespace
