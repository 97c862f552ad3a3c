/*
 * Checks the Kaiser window helpers. besselI0 is compared with a long-double power series of I0.
 * value is checked as a one-sided window that is 1 at index 0 and falls strictly to 1/I0(beta) at
 * the last index. NaN and infinity must pass through besselI0 as non-finite results.
 */
#include "engine/resample/CKaiserWindow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Reference values of I0 from its series in long double.
double referenceI0(double x)
{
    long double sum = 1.0L;
    long double term = 1.0L;
    for (int k = 1; k < 500; ++k)
    {
        // Each term is the previous one times (x/2k)², so term k is ((x/2)^k / k!)² with no
        // factorials. The terms peak near k = x/2 and then shrink fast, so 500 of them cover the
        // tested range up to 40.
        const long double ratio = (x / 2.0L) / k;
        term *= ratio * ratio;
        sum += term;
    }
    return static_cast<double>(sum);
}
} // namespace

TEST(KaiserWindow, BesselI0MatchesItsSeriesToSinglePrecision)
{
    for (const float x : {0.0f, 0.5f, 1.0f, 3.0f, 9.0f, 20.0f, 40.0f})
        EXPECT_NEAR(CKaiserWindow::besselI0(x), referenceI0(x), referenceI0(x) * 2e-6) << x;
    EXPECT_NEAR(CKaiserWindow::besselI0(9.0f), 1093.588354, 1e-3);
}

TEST(KaiserWindow, WindowRunsFromOneToItsEdgeValue)
{
    const int length = 768;
    EXPECT_FLOAT_EQ(CKaiserWindow::value(9.0f, 0, length), 1.0f);
    // The edge value is 1/I0(9), the same constant checked above.
    EXPECT_FLOAT_EQ(CKaiserWindow::value(9.0f, length - 1, length), 1.0f / 1093.588354f);
    // Starting above 1 lets index 0, which is exactly 1, pass the strict-decrease check.
    float previous = 2.0f;
    for (int i = 0; i < length; ++i)
    {
        const float w = CKaiserWindow::value(9.0f, i, length);
        EXPECT_LT(w, previous) << i;
        previous = w;
    }
}

TEST(KaiserWindow, NonFiniteArgumentEndsTheSeries)
{
    // A series loop that ran until its terms became small would not end on these inputs; besselI0
    // must return NaN for NaN and infinity for infinity.
    EXPECT_TRUE(std::isnan(CKaiserWindow::besselI0(NAN)));
    EXPECT_TRUE(std::isinf(CKaiserWindow::besselI0(INFINITY)));
}
