#include "tests/metering/core/MeterFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
const double kPi = 3.141592653589793;

double db(double x)
{
    return 20.0 * std::log10(x);
}

float samplePeak(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (const float v : x)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// cos(2 pi f i / rate + phase): its crest, the continuous signal's peak, is 1.
std::vector<float> fullScaleCosine(double frequency, int rate, double phaseDegrees, int frames)
{
    std::vector<float> x(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        x[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(2.0 * kPi * frequency / rate * i + phaseDegrees * kPi / 180.0));
    return x;
}

// A band-limited impulse peaks at its one sample.
std::vector<float> singleSample(int frames)
{
    std::vector<float> x(static_cast<std::size_t>(frames), 0.0f);
    x[x.size() * 3 / 4] = 1.0f;
    return x;
}

// The largest true peak of the second half of x, the first half having
// filled the oversampling filter's history; a release so long that the
// reading holds the largest value.
float truePeakOfSecondHalf(MeterType type, int rate, const std::vector<float>& x)
{
    MeterPtr meter = makeMeter(rate, 1, type, false, false);
    const auto half = x.begin() + static_cast<long>(x.size() / 2);
    run(*meter, std::vector<float>(x.begin(), half));
    meter->reset(false);
    meter->setTimeConstant(1, 1e9f);
    run(*meter, std::vector<float>(half, x.end()));
    return peaks(*meter, 1)[0];
}

// Neither meter reads below the sample peak, nor above the signal's crest.
// Below the crest, the FIR meter misses by its grid half a step off the
// samples and its pass band; the fast meter by its Hermite interpolation,
// which at a quarter of the rate with the crest midway between two samples
// reads 1.07 dB low.
TEST(TruePeak, ReadsAtLeastTheSamplePeakAndAtMostTheCrest)
{
    const int rate = 48000;
    struct Case
    {
        const char* signal;
        std::vector<float> samples;
        double fastBelowCrestDb;
        double firBelowCrestDb;
    } const cases[] = {
        {"single full-scale sample", singleSample(4000), 0.0, 0.0},
        {"0 dBFS 997 Hz sine", fullScaleCosine(997.0, rate, 0.0, rate), 0.0, 0.0},
        {"fs/4, samples on the crest", fullScaleCosine(rate / 4.0, rate, 0.0, 4000), 0.0, 0.0},
        {"fs/4 at 45 degrees", fullScaleCosine(rate / 4.0, rate, 45.0, 4000), 1.08, 0.26},
        {"fs/4 at 60 degrees", fullScaleCosine(rate / 4.0, rate, 60.0, 4000), 0.73, 0.08},
        {"fs/4 at 67.5 degrees", fullScaleCosine(rate / 4.0, rate, 67.5, 4000), 0.45, 0.21},
    };
    for (const Case& c : cases)
    {
        const std::vector<float> secondHalf(c.samples.begin() + static_cast<long>(c.samples.size() / 2), c.samples.end());
        const float sample = samplePeak(secondHalf);
        for (const MeterType type : {kMeterTypeFastTruePeak, kMeterTypeTruePeak})
        {
            const float reading = truePeakOfSecondHalf(type, rate, c.samples);
            const double below = type == kMeterTypeTruePeak ? c.firBelowCrestDb : c.fastBelowCrestDb;
            EXPECT_GE(reading, sample) << c.signal << ", type " << type;
            EXPECT_GE(db(reading), -below - 0.005) << c.signal << ", type " << type;
            EXPECT_LE(db(reading), 0.01) << c.signal << ", type " << type;
        }
    }
}
} // namespace
