#include "tests/metering/core/MeterFixture.h"
#include "tests/support/SignalGenerator.h"

#include <algorithm>
#include <cmath>

namespace
{
const double kPi = 3.141592653589793;

// A sine of fs / divisor whose crest falls halfway between two samples, so
// that its samples miss the peak by the most.
std::vector<float> offGridSine(int sampleRate, int divisor, double amplitude, int frames)
{
    const double phase = kPi / 2.0 - kPi / divisor;
    return SignalGenerator::sine(static_cast<double>(sampleRate) / divisor, amplitude, sampleRate, frames, phase);
}

float samplePeak(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const float x : samples)
        peak = std::max(peak, std::fabs(x));
    return peak;
}

// A meter that has read the first half of a sine, forgotten the overshoot of
// its abrupt start, and then read the second half.
MeterPtr steadyMeter(MeterType type, int sampleRate, const std::vector<float>& sine, bool outputInDb = false)
{
    MeterPtr meter = makeMeter(sampleRate, 1, type, outputInDb);
    const auto half = sine.begin() + static_cast<long>(sine.size() / 2);
    run(*meter, std::vector<float>(sine.begin(), half));
    run(*meter, std::vector<float>(half, sine.end()));
    return meter;
}

double db(double x)
{
    return 20.0 * std::log10(x);
}

// Oversampled by k, the grid of the FIR meter misses a crest halfway between
// two input samples by half an oversampled step, and its pass band is flat to
// 0.1 dB; Hermite interpolation halfway between two equal samples a, with -a
// on both sides, gives 1.25 a.
TEST(TruePeak, ReadsTheCrestBetweenTheSamples)
{
    struct Case
    {
        MeterType type;
        int rate;
        int divisor;
        double reading;
        double toleranceDb;
    } const cases[] = {
        {kMeterTypeTruePeak, 44100, 4, std::cos(kPi / 16.0), 0.1},
        {kMeterTypeTruePeak, 48000, 4, std::cos(kPi / 16.0), 0.1},
        {kMeterTypeTruePeak, 32000, 4, std::cos(kPi / 24.0), 0.1},
        {kMeterTypeTruePeak, 48000, 8, std::cos(kPi / 32.0), 0.1},
        {kMeterTypeFastTruePeak, 48000, 4, 1.25 * std::sqrt(0.5), 0.03},
        {kMeterTypeFastTruePeak, 44100, 8, 0.9915, 0.03},
    };
    for (const Case& c : cases)
    {
        MeterPtr meter = steadyMeter(c.type, c.rate, offGridSine(c.rate, c.divisor, 1.0, c.rate));
        EXPECT_NEAR(db(peaks(*meter, 0)[0] / c.reading), 0.0, c.toleranceDb)
            << "type " << c.type << " at " << c.rate << " Hz, fs/" << c.divisor;
    }
}

// The samples of a sine at a quarter of the rate with a 45 degree phase lie
// 3 dB below its crest.
TEST(TruePeak, AQuarterRateSineReadsAbout3DbAboveItsSamplePeak)
{
    const std::vector<float> sine = offGridSine(48000, 4, 0.5, 48000);
    MeterPtr meter = steadyMeter(kMeterTypeTruePeak, 48000, sine, true);
    EXPECT_NEAR(peaks(*meter, 0)[0] - db(samplePeak(sine)), 3.01, 0.3);
}

TEST(TruePeak, ChannelsAreMeasuredApart)
{
    const std::vector<float> loud = offGridSine(48000, 4, 1.0, 24000);
    const std::vector<float> quiet = offGridSine(48000, 8, 0.25, 24000);
    for (const MeterType type : {kMeterTypeFastTruePeak, kMeterTypeTruePeak})
    {
        MeterPtr stereo = makeMeter(48000, 2, type);
        run(*stereo, SignalGenerator::interleave({loud, quiet}), 2);
        MeterPtr left = makeMeter(48000, 1, type);
        MeterPtr right = makeMeter(48000, 1, type);
        run(*left, loud);
        run(*right, quiet);
        const std::vector<float> both = peaks(*stereo, 0, 2);
        EXPECT_NEAR(both[0], peaks(*left, 0)[0], 1e-6) << "type " << type;
        EXPECT_NEAR(both[1], peaks(*right, 0)[0], 1e-6) << "type " << type;
    }
}

// Factor 4 withholds 12 frames, factor 6 below 44100 Hz 8: a first call that
// short reads nothing, one frame more reads the input.
TEST(TruePeak, TheFirMetersFirstFramesFillTheFilterDelay)
{
    struct Case
    {
        int rate;
        int delay;
    } const cases[] = {{44100, 12}, {96000, 12}, {32000, 8}, {22050, 8}};
    for (const Case& c : cases)
    {
        for (const int frames : {c.delay - 1, c.delay})
        {
            MeterPtr meter = makeMeter(c.rate, 1, kMeterTypeTruePeak, false, false);
            EXPECT_EQ(run(*meter, std::vector<float>(frames, 0.5f)), std::vector<float>(frames, 0.0f)) << c.rate;
        }
        MeterPtr meter = makeMeter(c.rate, 1, kMeterTypeTruePeak, false, false);
        EXPECT_GT(run(*meter, std::vector<float>(c.delay + 1, 0.5f)).back(), 0.4f) << c.rate;
    }
}

// Split anywhere, the stream is oversampled without a gap: a steady sine
// reads the same crest as in one call.
TEST(TruePeak, AStreamSplitIntoCallsReadsAsAWhole)
{
    const std::vector<float> sine = offGridSine(44100, 6, 0.8, 8820);
    for (const MeterType type : {kMeterTypeFastTruePeak, kMeterTypeTruePeak})
    {
        MeterPtr whole = makeMeter(44100, 1, type, true);
        run(*whole, sine);
        MeterPtr split = makeMeter(44100, 1, type, true);
        for (std::size_t start = 0, size = 11; start < sine.size(); start += size, size = size * 3 % 1031 + 1)
        {
            const std::size_t end = std::min(sine.size(), start + size);
            run(*split, std::vector<float>(sine.begin() + static_cast<long>(start), sine.begin() + static_cast<long>(end)));
        }
        EXPECT_NEAR(peaks(*split, 1)[0], peaks(*whole, 1)[0], 0.01) << "type " << type;
    }
}

// The reading takes the first crest of a 1 kHz burst (frame 12) at once and
// falls to e^-2.2 of it (about -19 dB) in 300 ms of silence.
TEST(TruePeak, RisesAtOnceAndReleasesIn300Milliseconds)
{
    const int rate = 48000;
    std::vector<float> burst = SignalGenerator::sine(1000.0, 0.5, rate, rate / 10);
    burst.resize(burst.size() + static_cast<std::size_t>(rate) * 3 / 10, 0.0f);
    for (const MeterType type : {kMeterTypeFastTruePeak, kMeterTypeTruePeak})
    {
        MeterPtr meter = makeMeter(rate, 1, type);
        EXPECT_EQ(meter->getTimeConstant(0), 0.0f);
        EXPECT_EQ(meter->getTimeConstant(1), 300.0f);
        const std::vector<float> out = run(*meter, burst);
        EXPECT_GT(out[14], 0.49f) << "type " << type;
        const float crest = out[rate / 10 - 1];
        EXPECT_NEAR(crest, 0.5f, 0.005f);
        EXPECT_NEAR(db(out.back() / crest), -2.2 * 20.0 / std::log(10.0), 0.1) << "type " << type;
    }
}

// The detectors take at most 32768 frames at once; a longer call is measured
// a block at a time, exactly as the same blocks in separate calls.
TEST(TruePeak, CallsLongerThanTheDetectorBlockAreMeasuredWhole)
{
    const std::vector<float> sine = offGridSine(48000, 4, 1.0, 3 * 32768 + 1000);
    for (const MeterType type : {kMeterTypeFastTruePeak, kMeterTypeTruePeak})
    {
        MeterPtr whole = makeMeter(48000, 2, type, false, false);
        const std::vector<float> stereo = SignalGenerator::interleave({sine, sine});
        const std::vector<float> out = run(*whole, stereo, 2);
        MeterPtr blocks = makeMeter(48000, 2, type, false, false);
        std::vector<float> joined;
        for (std::size_t start = 0; start < stereo.size(); start += 2 * 32768)
        {
            const std::size_t end = std::min(stereo.size(), start + 2 * 32768);
            const std::vector<float> part = run(*blocks, std::vector<float>(stereo.begin() + static_cast<long>(start), stereo.begin() + static_cast<long>(end)), 2);
            joined.insert(joined.end(), part.begin(), part.end());
        }
        EXPECT_EQ(out, joined) << "type " << type;
        EXPECT_GT(out.back(), 0.85f);
    }
}
} // namespace
