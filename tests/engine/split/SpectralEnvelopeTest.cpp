/*
 * Checks the spectral-envelope estimator through Envelope, a small owning wrapper. Envelope builds
 * one estimator per length, pads N/2 magnitudes to the estimator's length, runs compute and keeps
 * the packed output, so tests can inspect both the per-bin values and the raw pairs. magnitudesOf
 * turns a test signal into those magnitudes with the library FFT. The tests cover factory limits,
 * order clamping, allocation failure, flat and random spectra, formant tracking and the pass
 * counts from getLastIterations, and confirm that setOrder and compute allocate nothing. SetUp
 * calls vnlfInit before each test builds anything.
 */
#include "engine/split/CSpectralEnvelope.h"
#include "foundation/CvnlfFFT_If.h"
#include "foundation/VnlfFunctionTable.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HookFailureInjector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

class Envelope
{
public:
    // status keeps the factory's result so tests can check refused lengths. estimator is then
    // expected to be null, and the destructor still passes its address to destroyObject.
    explicit Envelope(int length) { status = createSpectralEnvelope(&estimator, length); }
    ~Envelope() { destroyObject(&estimator); }
    // Copying is deleted so two wrappers never destroy the same estimator.
    Envelope(const Envelope&) = delete;
    Envelope& operator=(const Envelope&) = delete;

    CSpectralEnvelope* operator->() const { return estimator; }

    // The envelope of bins 0 .. N/2-1 of the given magnitudes, one value per bin.
    std::vector<float> of(std::vector<float> magnitudes)
    {
        const int n = estimator->getLength();
        // The estimator is handed a buffer of getLength() floats, so the N/2 magnitudes are
        // zero-padded up to N before compute.
        magnitudes.resize(static_cast<std::size_t>(n));
        std::vector<float> packed(static_cast<std::size_t>(n));
        estimator->compute(magnitudes.data(), packed.data());
        // The packed output holds two floats per bin. lastPacked keeps it whole for tests that
        // check both floats, while perBin takes the even entry of each pair. For N = 512, bins 0
        // to 255 come from packed[0], packed[2] and so on up to packed[510].
        lastPacked = packed;
        std::vector<float> perBin(static_cast<std::size_t>(n / 2));
        for (int k = 0; k < n / 2; ++k)
            perBin[k] = packed[2 * k];
        return perBin;
    }

    CSpectralEnvelope* estimator = nullptr;
    VnlStatus status;
    std::vector<float> lastPacked;
};

// Magnitudes of bins 0 .. N/2-1 of a sine-windowed frame of the signal.
std::vector<float> magnitudesOf(int n, const std::function<double(int)>& signal)
{
    CvnlfFFT_If* fft = nullptr;
    // A rectangular-window FFT is requested because the sine window is applied by hand below, and
    // the transform runs in place on frame.
    EXPECT_EQ(vnlfFunctionTable.vnlfCreateFFT(&fft, n, 1, kWindowRect), kStatusOk);
    std::vector<float> frame(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j)
        frame[j] = static_cast<float>(signal(j) * std::sin(kPi * j / n));
    fft->forward(frame.data(), frame.data());
    std::vector<float> magnitudes(static_cast<std::size_t>(n / 2));
    // Bin 0 is taken from frame[0] alone. From bin 1 on, each bin is the hypot of the pair at 2k
    // and 2k+1.
    magnitudes[0] = std::fabs(frame[0]);
    for (int k = 1; k < n / 2; ++k)
        magnitudes[k] = std::hypot(frame[2 * k], frame[2 * k + 1]);
    vnlfFunctionTable.vnlfDestroyFFT(&fft);
    return magnitudes;
}

// A unit sine at cyclesPerSample of the sample rate; for example, 0.0227 completes one cycle about
// every 44 samples.
std::function<double(int)> tone(double cyclesPerSample)
{
    return [cyclesPerSample](int j) { return std::sin(2.0 * kPi * cyclesPerSample * j); };
}

class SpectralEnvelope : public ::testing::Test
{
protected:
    void SetUp() override { vnlfInit(-1); }
};

TEST_F(SpectralEnvelope, FactoryRefusesBadLengthsAndStartsAtOrderNOver32)
{
    // Each of these lengths must be refused with a null estimator. The lengths accepted below are
    // 4, 64 and 1024.
    for (int length : {0, -4, 2, 3, 12, 1000})
    {
        Envelope envelope(length);
        EXPECT_EQ(envelope.status, kStatusInvalidArgument) << length;
        EXPECT_EQ(envelope.estimator, nullptr) << length;
    }
    EXPECT_EQ(createSpectralEnvelope(nullptr, 64), kStatusInvalidArgument);
    for (int length : {4, 64, 1024})
    {
        Envelope envelope(length);
        ASSERT_EQ(envelope.status, kStatusOk) << length;
        EXPECT_EQ(envelope->getLength(), length);
        // getOrder counts entries, twice the initial order of N/32: length 4 gives 0, 64 gives 4
        // and 1024 gives 64.
        EXPECT_EQ(envelope->getOrder(), 2 * (length / 32));
    }
}

TEST_F(SpectralEnvelope, EveryFailedAllocationIsReportedAndLeavesNothing)
{
    bool built = false;
    // failAt picks which allocation the injector fails. The loop raises it until one construction
    // runs with no injected failure, so every allocation in createSpectralEnvelope is made to fail
    // once. Each failure must report out of memory, leave the pointer null and free all earlier
    // blocks.
    for (long failAt = 1; !built; ++failAt)
    {
        HookFailureInjector injector(failAt);
        CSpectralEnvelope* estimator = nullptr;
        const VnlStatus status = createSpectralEnvelope(&estimator, 256);
        built = !injector.failed();
        if (built)
        {
            EXPECT_EQ(status, kStatusOk);
            destroyObject(&estimator);
        }
        else
        {
            EXPECT_EQ(status, kStatusOutOfMemory) << failAt;
            EXPECT_EQ(estimator, nullptr);
        }
        EXPECT_EQ(injector.liveBlocks(), 0) << failAt;
        // Stops the loop if construction kept failing at every index.
        ASSERT_LT(failAt, 100);
    }
}

TEST_F(SpectralEnvelope, OrderIsClampedToHalfTheLength)
{
    Envelope envelope(64);
    const struct
    {
        int requested;
        int entries;
    } cases[] = {{1, 2}, {16, 32}, {32, 64}, {33, 64}, {1000, 64}, {0, 0}, {-7, 0}};
    for (const auto& c : cases)
    {
        envelope->setOrder(c.requested);
        EXPECT_EQ(envelope->getOrder(), c.entries) << c.requested;
    }
}

TEST_F(SpectralEnvelope, ZeroAndFlatSpectraGiveTheirLevelInOnePass)
{
    for (float level : {0.0f, 1.0e-3f, 1.0f, 250.0f})
    {
        Envelope envelope(512);
        envelope->setOrder(32);
        const std::vector<float> bins = envelope.of(std::vector<float>(256, level));
        EXPECT_EQ(envelope->getLastIterations(), 1) << level;
        // A flat input comes back as its own level in every packed value after one pass. Zero is
        // floored at 1e-24, so level 0 expects 1e-24 with a tolerance of 1e-28.
        const float expected = std::max(level, 1.0e-24f);
        for (float value : envelope.lastPacked)
            ASSERT_NEAR(value, expected, expected * 1.0e-4f) << level;
    }
}

TEST_F(SpectralEnvelope, LiesWithinTheMarginBelowRandomSpectra)
{
    std::mt19937 random(2026);
    // Log-uniform magnitudes from e^-12 to e^3, with a fixed seed so that failures repeat.
    std::uniform_real_distribution<float> logLevel(-12.0f, 3.0f);
    const int n = 1024;
    for (int order : {16, 128, 256})
    {
        Envelope envelope(n);
        envelope->setOrder(order);
        for (int trial = 0; trial < 4; ++trial)
        {
            std::vector<float> magnitudes(n / 2);
            for (float& m : magnitudes)
                m = std::exp(logLevel(random));
            const std::vector<float> bins = envelope.of(magnitudes);
            ASSERT_LT(envelope->getLastIterations(), envelope->getMaxIterations()) << order;
            for (int k = 0; k < n / 2; ++k)
                ASSERT_GE(std::log(bins[k]), std::log(magnitudes[k]) - 1.0f - 1.0e-4f) << order << " bin " << k;
            for (int k = 0; k < n / 2; ++k)
                ASSERT_EQ(envelope.lastPacked[2 * k + 1], envelope.lastPacked[2 * k]) << k;
        }
    }
}

TEST_F(SpectralEnvelope, FollowsTheFormantOfAHarmonicSpectrum)
{
    // 150 Hz harmonics at 44100 Hz, shaped by one resonance at 900 Hz.
    const double rate = 44100.0;
    // Each harmonic's gain falls off as 1/(1+((f-900)/150)^2), and its phase is offset by h.
    const auto vowel = [rate](int j) {
        double sum = 0.0;
        for (int h = 1; h * 150.0 < rate / 2.0; ++h)
        {
            const double f = h * 150.0;
            const double gain = 1.0 / (1.0 + std::pow((f - 900.0) / 150.0, 2.0));
            sum += gain * std::sin(2.0 * kPi * f * j / rate + h);
        }
        return sum;
    };
    const int n = 2048;
    Envelope envelope(n);
    envelope->setOrder(48);
    const std::vector<float> bins = envelope.of(magnitudesOf(n, vowel));
    const auto peak = std::max_element(bins.begin(), bins.end()) - bins.begin();
    // Bins are rate/n, about 21.5 Hz, apart, so the 150 Hz tolerance spans about seven bins.
    const double peakHz = static_cast<double>(peak) * rate / n;
    EXPECT_NEAR(peakHz, 900.0, 150.0);
    const double formantBin = 900.0 * n / rate;
    // formantBin is about 41.8 and truncates to bin 41. Four times it gives bin 167, near 3.6 kHz,
    // where the resonance gain is 1/(1+18^2) = 1/325, so the envelope there must be at least 30
    // times lower.
    EXPECT_GT(bins[static_cast<std::size_t>(formantBin)], 30.0f * bins[static_cast<std::size_t>(4 * formantBin)]);
}

TEST_F(SpectralEnvelope, RealSpectraConvergeWellBeforeThePassLimit)
{
    // The sharpest spectra real signals make: lone tones at the edges of the
    // band and a constant, each without a noise floor.
    const struct
    {
        const char* name;
        std::function<double(int)> signal;
    } signals[] = {
        {"tone near Nyquist", tone(0.4535)},
        {"tone near DC", tone(0.0007)},
        {"mid tone", tone(0.0227)},
        {"constant", [](int) { return 0.25; }},
        {"noise", [](int j) { return std::sin(j * 12.9898) * 43758.5453 - std::floor(std::sin(j * 12.9898) * 43758.5453) - 0.5; }},
    };
    // Every signal must finish in at most half the pass limit for both lengths and both orders.
    // One Envelope per length and order is reused across the signals.
    for (int n : {512, 2048})
        for (int order : {16, 64})
        {
            Envelope envelope(n);
            envelope->setOrder(order);
            for (const auto& s : signals)
            {
                envelope.of(magnitudesOf(n, s.signal));
                EXPECT_LE(2 * envelope->getLastIterations(), envelope->getMaxIterations())
                    << s.name << " N " << n << " order " << order;
            }
        }
}

TEST_F(SpectralEnvelope, PathologicalSpectraEndAtThePassLimit)
{
    const int n = 1024;
    // Single spikes of 1e30 among zero bins: one spike at bin 128, one at bin 0, and a comb every
    // 64 bins giving 8 spikes. Each must run to getMaxIterations and still give finite values.
    const float huge = 1.0e30f;
    std::vector<float> spike(n / 2, 0.0f);
    spike[n / 8] = huge;
    std::vector<float> edge(n / 2, 0.0f);
    edge[0] = huge;
    std::vector<float> sparseComb(n / 2, 0.0f);
    for (int k = 0; k < n / 2; k += n / 16)
        sparseComb[k] = huge;
    for (const std::vector<float>* spectrum : {&spike, &edge, &sparseComb})
    {
        Envelope envelope(n);
        envelope->setOrder(16);
        const std::vector<float> bins = envelope.of(*spectrum);
        EXPECT_EQ(envelope->getLastIterations(), envelope->getMaxIterations());
        for (float value : bins)
            ASSERT_TRUE(std::isfinite(value));
    }

    // An all-zero lifter never moves the curve: one pass, envelope 1.0.
    Envelope envelope(n);
    envelope->setOrder(0);
    const std::vector<float> bins = envelope.of(std::vector<float>(n / 2, 1.0e6f));
    EXPECT_EQ(envelope->getLastIterations(), 1);
    for (float value : bins)
        ASSERT_EQ(value, 1.0f);
}

TEST_F(SpectralEnvelope, ComputeAndSetOrderAllocateNothing)
{
    const int n = 1024;
    Envelope envelope(n);
    std::vector<float> magnitudes = magnitudesOf(n, tone(0.01));
    magnitudes.resize(n);
    std::vector<float> packed(n);
    // The counter starts after magnitudesOf and the buffers are built, so only setOrder and
    // compute are counted.
    AllocationCounter counter;
    envelope->setOrder(64);
    envelope->compute(magnitudes.data(), packed.data());
    EXPECT_EQ(counter.total(), 0);
}
} // namespace
