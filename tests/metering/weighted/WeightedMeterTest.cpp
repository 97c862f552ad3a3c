/*
 * Checks the A-weighted (LEQA) and K-weighted (Leq1770) meters against their reference curves. The
 * A-weighting curve is computed from its closed-form formula; the K-weighting reference is the
 * frequency response of the published 48 kHz biquads. settledReading runs a two-second sine and
 * averages the output of the last half second, so the ripple of the running average does not
 * affect the comparison. From these settled readings the tests derive the gain at reference
 * frequencies and sample rates, the -3.01 LKFS loudness of a full-scale 997 Hz sine, and the
 * channel, reset and preProcess behaviour.
 */
#include "tests/metering/core/MeterFixture.h"
#include "tests/support/SignalGenerator.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>

namespace
{
const double kPi = 3.141592653589793;
// The loudness offset of the standard; a 997 Hz full-scale sine reads -3.01 LKFS.
const double kLoudnessOffsetDb = -0.691;
// 10·log10(0.5): the level of a sine's mean square relative to its squared amplitude.
const double kSineRmsDb = -3.0103;

double powerDb(double meanSquare)
{
    // Power ratio in dB, for readings that are mean squares rather than root mean squares.
    return 10.0 * std::log10(meanSquare);
}

// A-weighting of the sound level meter standard, 0 dB at 1 kHz.
double aWeightingDb(double f)
{
    const double f2 = f * f;
    const double ra = 12194.0 * 12194.0 * f2 * f2
                      / ((f2 + 20.6 * 20.6) * std::sqrt((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9)) * (f2 + 12194.0 * 12194.0));
    // The added 2.0 dB brings the curve close to 0 dB at 1 kHz. At 125 Hz it gives about -16.2 dB,
    // the figure the next test expects.
    return 20.0 * std::log10(ra) + 2.0;
}

std::complex<double> biquad(const double (&b)[3], const double (&a)[2], double f, double sampleRate)
{
    // z stands for e^-jω, so the numerator and denominator below are polynomials in the unit
    // delay.
    const std::complex<double> z = std::polar(1.0, -2.0 * kPi * f / sampleRate);
    return (b[0] + b[1] * z + b[2] * z * z) / (1.0 + a[0] * z + a[1] * z * z);
}

// The K-weighting as the loudness standard publishes it for 48 kHz.
double kWeightingDb(double f)
{
    const double shelfB[3] = {1.53512485958697, -2.69169618940638, 1.19839281085285};
    const double shelfA[2] = {-1.69065929318241, 0.73248077421585};
    const double highPassB[3] = {1.0, -2.0, 1.0};
    const double highPassA[2] = {-1.99004745483398, 0.99007225036621};
    // The shelf and high-pass magnitudes multiply. These coefficients are for 48 kHz, yet the test
    // compares them with meters running at other rates too.
    return 20.0 * std::log10(std::abs(biquad(shelfB, shelfA, f, 48000.0) * biquad(highPassB, highPassA, f, 48000.0)));
}

// The mean of channel 0's output over the last half second of a two-second
// sine, long after the 300 ms average has settled.
double settledReading(CMeteringIf& meter, double frequency, double amplitude, int sampleRate)
{
    const std::vector<float> out = run(meter, SignalGenerator::sine(frequency, amplitude, sampleRate, 2 * sampleRate));
    // The tail is sampleRate / 2 frames, for example 24000 at 48 kHz.
    const auto tail = out.end() - sampleRate / 2;
    return std::accumulate(tail, out.end(), 0.0) / static_cast<double>(out.end() - tail);
}

// Octave steps from 125 Hz to 8 kHz.
const double kReferenceFrequencies[] = {125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0};

TEST(AWeighting, FollowsTheStandardCurveFrom125HzTo8kHz)
{
    for (const int rate : {32000, 44100, 48000})
    {
        for (const double f : kReferenceFrequencies)
        {
            MeterPtr meter = makeMeter(rate, 1, kMeterTypeLEQA);
            const double rms = settledReading(*meter, f, 0.5, rate);
            // Gain relative to the unweighted root mean square 0.5·√0.5 ≈ 0.354 of the 0.5 sine.
            // The tolerance is 0.05 dB at 1 kHz and 0.7 dB elsewhere.
            const double gainDb = 20.0 * std::log10(rms / (0.5 * std::sqrt(0.5)));
            EXPECT_NEAR(gainDb, aWeightingDb(f), f == 1000.0 ? 0.05 : 0.7) << f << " Hz at " << rate << " Hz";
        }
    }
}

TEST(AWeighting, A125HzSineReads16DbBelowOneAt1kHz)
{
    MeterPtr low = makeMeter(48000, 1, kMeterTypeLEQA, true);
    MeterPtr reference = makeMeter(48000, 1, kMeterTypeLEQA, true);
    const double difference = settledReading(*low, 125.0, 0.8, 48000) - settledReading(*reference, 1000.0, 0.8, 48000);
    // Both meters read in dB, so their difference is the A-weighting gain at 125 Hz relative to 1
    // kHz.
    EXPECT_NEAR(difference, -16.2, 0.1);
}

// The computed filters of other rates match the published ones at 48 kHz.
TEST(KWeighting, FollowsThePublishedFiltersAtEveryRate)
{
    const double frequencies[] = {30.0, 50.0, 100.0, 500.0, 997.0, 2000.0, 4000.0, 10000.0};
    for (const int rate : {44100, 48000, 96000})
    {
        for (const double f : frequencies)
        {
            MeterPtr meter = makeMeter(rate, 1, kMeterTypeLeq1770);
            const double meanSquare = settledReading(*meter, f, 0.5, rate);
            // The linear Leq1770 reading is treated as a mean square. A 0.5 sine has mean square
            // 0.25 / 2 = 0.125, so the ratio gives the K-weighting gain as power in dB.
            EXPECT_NEAR(powerDb(meanSquare / 0.125), kWeightingDb(f), 0.05) << f << " Hz at " << rate << " Hz";
        }
    }
}

TEST(Leq, ASteadyOneKilohertzSineReadsItsRootMeanSquare)
{
    for (const double amplitude : {1.0, 0.1})
    {
        MeterPtr linear = makeMeter(48000, 1, kMeterTypeLEQA);
        // The LEQA linear reading is a root mean square, so dividing it by the amplitude must give
        // √0.5 for both 1.0 and 0.1.
        EXPECT_NEAR(settledReading(*linear, 1000.0, amplitude, 48000) / amplitude, std::sqrt(0.5), 0.002);
        MeterPtr db = makeMeter(48000, 1, kMeterTypeLEQA, true);
        run(*db, SignalGenerator::sine(1000.0, amplitude, 48000, 2 * 48000));
        // For amplitude 0.1 the expected reading is -20 - 3.01 = -23.01 dB.
        EXPECT_NEAR(peaks(*db, 0)[0], 20.0 * std::log10(amplitude) + kSineRmsDb, 0.02) << amplitude;
    }
}

TEST(Loudness, AFullScale997HzSineReadsMinus3Lkfs)
{
    for (const int rate : {44100, 48000})
    {
        MeterPtr db = makeMeter(rate, 1, kMeterTypeLeq1770, true);
        // The decibel reading is about -2.32, and adding -0.691 gives -3.01.
        EXPECT_NEAR(settledReading(*db, 997.0, 1.0, rate) + kLoudnessOffsetDb, kSineRmsDb, 0.02) << rate;
        MeterPtr linear = makeMeter(rate, 1, kMeterTypeLeq1770);
        // Linear mean square: 0.5 × 10^0.0691 ≈ 0.586, which is 0.5 raised by the K-weighting gain
        // at 997 Hz.
        EXPECT_NEAR(settledReading(*linear, 997.0, 1.0, rate), 0.5 * std::pow(10.0, -kLoudnessOffsetDb / 10.0), 0.002);
    }
}

// Each channel has its own filters and average.
TEST(WeightedMeters, ChannelsAreMeasuredApart)
{
    const int rate = 48000;
    const std::vector<float> loud = SignalGenerator::sine(997.0, 1.0, rate, rate);
    const std::vector<float> quiet = SignalGenerator::sine(125.0, 0.25, rate, rate);
    for (const MeterType type : {kMeterTypeLEQA, kMeterTypeLeq1770})
    {
        MeterPtr stereo = makeMeter(rate, 2, type, true);
        run(*stereo, SignalGenerator::interleave({loud, quiet}), 2);
        MeterPtr left = makeMeter(rate, 1, type, true);
        MeterPtr right = makeMeter(rate, 1, type, true);
        run(*left, loud);
        run(*right, quiet);
        const std::vector<float> both = peaks(*stereo, 0, 2);
        // Each stereo channel must match its own mono meter within 1e-3.
        EXPECT_NEAR(both[0], peaks(*left, 0)[0], 1e-3) << "type " << type;
        EXPECT_NEAR(both[1], peaks(*right, 0)[0], 1e-3) << "type " << type;
    }
}

TEST(WeightedMeters, SilenceReadsNoLowerThanMinus340Db)
{
    for (const MeterType type : {kMeterTypeLEQA, kMeterTypeLeq1770})
    {
        for (const bool noise : {false, true})
        {
            MeterPtr meter = makeMeter(48000, 2, type, true, noise);
            const std::vector<float> out = run(*meter, std::vector<float>(2 * 8192, 0.0f), 2);
            EXPECT_GE(*std::min_element(out.begin(), out.end()), -340.0f) << "type " << type;
            // Both noise settings must fall below -300 dB within 8192 stereo frames of silence.
            EXPECT_LT(out.back(), -300.0f);
        }
    }
}

// Restarting a measurement clears the filters, so a following call reads as
// on a fresh meter; keeping the state continues the filters and the average.
TEST(WeightedMeters, ResetRestartsOrContinuesTheFilters)
{
    const std::vector<float> first = SignalGenerator::sine(3000.0, 0.9, 44100.0, 4410);
    const std::vector<float> second = SignalGenerator::sine(60.0, 0.3, 44100.0, 4410);
    for (const MeterType type : {kMeterTypeLEQA, kMeterTypeLeq1770})
    {
        MeterPtr restarted = makeMeter(44100, 1, type, false, false);
        run(*restarted, first);
        restarted->reset(false);
        // The comparison is exact: after reset(false), the output must equal that of a freshly
        // made meter.
        EXPECT_EQ(run(*restarted, second), run(*makeMeter(44100, 1, type, false, false), second)) << "type " << type;

        MeterPtr kept = makeMeter(44100, 1, type, false, false);
        MeterPtr continued = makeMeter(44100, 1, type, false, false);
        run(*kept, first);
        run(*continued, first);
        kept->reset(true);
        // reset(true) clears the stored overall peak, but the outputs that follow must match a
        // meter that was never reset.
        EXPECT_EQ(peaks(*kept, 1)[0], kNoPeak);
        EXPECT_EQ(run(*kept, second), run(*continued, second)) << "type " << type;
    }
}

// preProcess yields the weighted signal and runs on the filters of process.
TEST(WeightedMeters, PreProcessWeightsWithTheMetersOwnFilters)
{
    const int rate = 48000;
    const std::vector<float> lead = SignalGenerator::sine(125.0, 0.5, rate, rate / 10);
    const std::vector<float> whole = SignalGenerator::sine(125.0, 0.5, rate, rate / 5);
    const std::vector<float> tail(whole.begin() + rate / 10, whole.end());
    for (const MeterType type : {kMeterTypeLEQA, kMeterTypeLeq1770})
    {
        MeterPtr reference = makeMeter(rate, 1, type, false, false);
        std::vector<float> weighted(whole.size());
        reference->preProcess(whole.data(), weighted.data(), static_cast<int>(whole.size()));

        MeterPtr meter = makeMeter(rate, 1, type, false, false);
        // process runs the first 100 ms through the filters, then preProcess continues with the
        // rest. Matching the reference shows that both calls advance the same filter state.
        run(*meter, lead);
        std::vector<float> out(tail.size());
        meter->preProcess(tail.data(), out.data(), static_cast<int>(tail.size()));
        EXPECT_TRUE(std::equal(out.begin(), out.end(), weighted.begin() + rate / 10)) << "type " << type;

        // At 125 Hz the weighting gain is about -16.23 dB for A and -0.728 dB for K, which gives
        // about 0.077 and 0.460 as the expected peak for a 0.5 sine.
        const float expected = 0.5f * static_cast<float>(std::pow(10.0, (type == kMeterTypeLEQA ? -16.23 : -0.728) / 20.0));
        EXPECT_NEAR(*std::max_element(out.begin(), out.end()), expected, 0.01f) << "type " << type;
    }
}
} // namespace
