#include "engine/pvoc/CWindowSpanBias.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A frame of constant magnitude.
const std::vector<float> kSteady(kLength, 0.5f);

// A frame whose magnitude swells in over its first half, negative samples
// included.
std::vector<float> swelling()
{
    std::vector<float> x(kLength);
    for (int i = 0; i < kLength; ++i)
        x[static_cast<std::size_t>(i)] = static_cast<float>(std::min(1.0, i / 1024.0) * (i % 2 == 0 ? 1.0 : -1.0));
    return x;
}

// The phase a partial `bins` above its bin centre picks up over the span,
// summed sample by sample with the frame's magnitude as its amplitude.
double directBias(const std::vector<float>& w, const std::vector<float>& x, int first, int end, double bins)
{
    const double offset = 2.0 * kPi * bins / kLength;
    double re = 0.0;
    double im = 0.0;
    for (int n = first; n < end; ++n)
    {
        const double weight = w[static_cast<std::size_t>(n)] * std::fabs(x[static_cast<std::size_t>(n)]);
        re += weight * std::cos(offset * (n - kLength / 2));
        im += weight * std::sin(offset * (n - kLength / 2));
    }
    return std::atan2(im, re);
}

double seriesBias(const std::vector<float>& w, const std::vector<float>& x, int first, int end, double bins)
{
    CWindowSpanBias bias;
    bias.measure(w.data(), x.data(), kLength, first, end);
    return bias.phase(2.0 * kPi * bins / kLength);
}
} // namespace

TEST(WindowSpanBias, AWholeWindowMeasuresWithoutBias)
{
    const std::vector<float> w = hammingSquared();
    CWindowSpanBias bias;
    bias.measure(w.data(), kSteady.data(), kLength, 0, kLength);
    EXPECT_FALSE(bias.truncated());
    EXPECT_EQ(bias.phase(0.4), 0.0);
}

// A note that starts at the centre, three quarters in, a quarter before the
// end, one that stops at the centre; partials up to a bin from their centre;
// at a steady level and swelling in.
TEST(WindowSpanBias, MatchesTheWindowSummedOverItsSpan)
{
    const std::vector<float> w = hammingSquared();
    const struct
    {
        int first;
        int end;
    } spans[] = {{1024, 2048}, {1536, 2048}, {512, 2048}, {0, 1024}, {300, 1700}};
    const std::vector<float> swell = swelling();
    for (const std::vector<float>* x : {&kSteady, &swell})
        for (const auto& span : spans)
        {
            for (const double bins : {-1.0, -0.43, 0.07, 0.5, 1.0})
            {
                SCOPED_TRACE(testing::Message() << span.first << " .. " << span.end << ", " << bins << " bins"
                                                << (x == &swell ? ", swelling" : ""));
                EXPECT_NEAR(seriesBias(w, *x, span.first, span.end, bins),
                            directBias(w, *x, span.first, span.end, bins), 1e-9);
            }
        }
}

// A single sample measures the phase of its own time: the offset times its
// distance from the centre.
TEST(WindowSpanBias, ASingleSampleLiesWhereItIs)
{
    const std::vector<float> w = hammingSquared();
    EXPECT_NEAR(seriesBias(w, kSteady, 1324, 1325, 0.5), 2.0 * kPi * 0.5 / kLength * 300.0, 1e-9);
}

// A note from the centre on, spread back over the 424 samples before it 60 dB
// down: the span then starts at the spread, but the bias stays within a
// thousandth of a radian of the note's own; taken at the note's level, the
// spread would move it by 0.26 to 0.62 radians.
TEST(WindowSpanBias, AFaintSpreadBeforeTheNoteHardlyMovesIt)
{
    const std::vector<float> w = hammingSquared();
    std::vector<float> spread(kLength, 0.0f);
    std::fill(spread.begin() + 600, spread.begin() + 1024, -1.0e-3f);
    std::fill(spread.begin() + 1024, spread.end(), 1.0f);
    for (const double bins : {-1.0, -0.43, 0.5, 1.0})
    {
        SCOPED_TRACE(testing::Message() << bins << " bins");
        const double note = seriesBias(w, kSteady, 1024, kLength, bins);
        EXPECT_NEAR(seriesBias(w, spread, 600, kLength, bins), note, 1e-3);
        EXPECT_GT(std::fabs(seriesBias(w, kSteady, 600, kLength, bins) - note), 0.25);
    }
}
