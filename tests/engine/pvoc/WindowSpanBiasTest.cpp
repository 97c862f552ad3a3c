#include "engine/pvoc/CWindowSpanBias.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kLength = 2048;
constexpr double kPi = 3.141592653589793;

std::vector<float> hammingSquared()
{
    std::vector<float> w(kLength);
    for (int i = 0; i < kLength; ++i)
    {
        const double v = 0.53836 - 0.46164 * std::cos(2.0 * kPi * i / (kLength - 1));
        w[static_cast<std::size_t>(i)] = static_cast<float>(v * v);
    }
    return w;
}

// The phase a partial `bins` above its bin centre picks up over the span,
// summed sample by sample.
double directBias(const std::vector<float>& w, int first, int end, double bins)
{
    const double offset = 2.0 * kPi * bins / kLength;
    double re = 0.0;
    double im = 0.0;
    for (int n = first; n < end; ++n)
    {
        re += w[static_cast<std::size_t>(n)] * std::cos(offset * (n - kLength / 2));
        im += w[static_cast<std::size_t>(n)] * std::sin(offset * (n - kLength / 2));
    }
    return std::atan2(im, re);
}

double seriesBias(const std::vector<float>& w, int first, int end, double bins)
{
    CWindowSpanBias bias;
    bias.measure(w.data(), kLength, first, end);
    return bias.phase(2.0 * kPi * bins / kLength);
}
} // namespace

TEST(WindowSpanBias, AWholeWindowMeasuresWithoutBias)
{
    const std::vector<float> w = hammingSquared();
    CWindowSpanBias bias;
    bias.measure(w.data(), kLength, 0, kLength);
    EXPECT_FALSE(bias.truncated());
    EXPECT_EQ(bias.phase(0.4), 0.0);
}

// A note that starts at the centre, three quarters in, a quarter before the
// end, one that stops at the centre; partials up to a bin from their centre.
TEST(WindowSpanBias, MatchesTheWindowSummedOverItsSpan)
{
    const std::vector<float> w = hammingSquared();
    const struct
    {
        int first;
        int end;
    } spans[] = {{1024, 2048}, {1536, 2048}, {512, 2048}, {0, 1024}, {300, 1700}};
    for (const auto& span : spans)
    {
        for (const double bins : {-1.0, -0.43, 0.07, 0.5, 1.0})
        {
            SCOPED_TRACE(testing::Message() << span.first << " .. " << span.end << ", " << bins << " bins");
            EXPECT_NEAR(seriesBias(w, span.first, span.end, bins), directBias(w, span.first, span.end, bins), 1e-9);
        }
    }
}

// A single sample measures the phase of its own time: the offset times its
// distance from the centre.
TEST(WindowSpanBias, ASingleSampleLiesWhereItIs)
{
    const std::vector<float> w = hammingSquared();
    EXPECT_NEAR(seriesBias(w, 1324, 1325, 0.5), 2.0 * kPi * 0.5 / kLength * 300.0, 1e-9);
}
