/*
 * Tests the tracker's equaliser by comparing measured responses with predicted ones; each filter
 * is built by createEQ and released by destroyEQ through the Eq owner. measuredDb runs a unit
 * impulse through the filter and evaluates its DFT at one frequency. analyticDb gives the
 * bilinear-mapped analog response of each design type. The tests check these against each other
 * and against fixed figures. They also check that cut and boost cancel, that planar and
 * interleaved processing agree, that setParams waits for the next processing call and that
 * bypassed designs copy their input. Factory refusals, allocation-failure cleanup and
 * allocation-free processing are covered too.
 */
#include "engine/tracker/CEqIf.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HookFailureInjector.h"
#include "tests/support/SignalGenerator.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
const double kPi = 3.141592653589793;
using Complex = std::complex<double>;

struct EqDeleter
{
    // destroyEQ receives the address of a local copy of the pointer, so the unique_ptr's own
    // pointer is not touched.
    void operator()(vTESSARO::CEqIf* eq) const { destroyEQ(&eq); }
};
using Eq = std::unique_ptr<vTESSARO::CEqIf, EqDeleter>;

Eq makeEq(int sampleRate, int channels, int type, float hz, float gainDb, float q)
{
    vTESSARO::CEqIf* eq = nullptr;
    EXPECT_EQ(createEQ(&eq, sampleRate, channels, type), kStatusOk);
    // Parameters set here apply only from the next processing call, and every test here processes
    // before it measures or reads them back.
    eq->setParams(hz, gainDb, q);
    return Eq(eq);
}

// The filter's response at hz from its impulse response, in dB.
double measuredDb(vTESSARO::CEqIf* eq, double sampleRate, double hz)
{
    // A unit impulse of 65536 samples is filtered in place. reset clears the state first so that
    // earlier calls on the same filter do not carry over.
    std::vector<float> h(1 << 16, 0.0f);
    h[0] = 1.0f;
    float* p = h.data();
    eq->reset();
    eq->process(&p, &p, static_cast<int>(h.size()));
    Complex sum = 0.0;
    // The DFT at hz alone, the sum of h[n]·e^(-j2π·hz·n/fs), whose magnitude in dB is the filter's
    // gain at that frequency.
    for (std::size_t n = 0; n < h.size(); ++n)
        sum += static_cast<double>(h[n]) * std::polar(1.0, -2.0 * kPi * hz / sampleRate * static_cast<double>(n));
    return 20.0 * std::log10(std::abs(sum));
}

// Analog prototypes of the designs, mapped by the bilinear transform: the
// digital response at hz is the analog one at tan(pi hz / fs) / tan(pi fc / fs).
double analyticDb(int type, double fs, double fc, double gainDb, double q, double hz)
{
    // At hz = fc omega is 1 for any fs, and each prototype is normalised at that point.
    const double omega = std::tan(kPi * hz / fs) / std::tan(kPi * fc / fs);
    const Complex s(0.0, omega);
    const double r2 = std::sqrt(2.0);
    // v is the linear gain of |gainDb|; 6 dB gives v ≈ 1.995.
    const double v = std::pow(10.0, std::fabs(gainDb) / 20.0);
    const bool boost = gainDb > 0.0;
    Complex h;
    switch (type)
    {
    case 0: // low shelf: DC gain v, unity at high frequencies
        // At omega = 1, |h| = sqrt(v²+1)/sqrt(2). For 6 dB that is 1.578, the 3.963 dB listed in
        // FiguresOfTheDesigns.
        h = (s * s + std::sqrt(2.0 * v) * s + v) / (s * s + r2 * s + 1.0);
        break;
    case 1: // high shelf
        h = (v * s * s + std::sqrt(2.0 * v) * s + 1.0) / (s * s + r2 * s + 1.0);
        break;
    case 2: // peak: gain v at the centre, bandwidth set by q
        h = (s * s + v / q * s + 1.0) / (s * s + s / q + 1.0);
        break;
    case 3:
        // Second-order low-pass with Q = 1/sqrt(2), giving -3.01 dB at fc.
        h = 1.0 / (s * s + r2 * s + 1.0);
        break;
    case 4:
        // The matching high-pass, also -3.01 dB at fc.
        h = s * s / (s * s + r2 * s + 1.0);
        break;
    default: // one pole with -3 dB at fc
    {
        const double c = std::cos(2.0 * kPi * fc / fs);
        // For y[n] = (1-α)x[n] + αy[n-1], requiring |H|² = 1/2 at fc gives α² - 2(2-c)α + 1 = 0,
        // and the root below 1 is taken. fc = 1000 at 44100 Hz gives c ≈ 0.9899 and α ≈ 0.867.
        const double alpha = (2.0 - c) - std::sqrt((c - 2.0) * (c - 2.0) - 1.0);
        return 20.0 * std::log10((1.0 - alpha) / std::abs(1.0 - alpha * std::polar(1.0, -2.0 * kPi * hz / fs)));
    }
    }
    const double db = 20.0 * std::log10(std::abs(h));
    // A cut is the exact inverse of the boost of the opposite gain.
    return (type <= 2 && !boost) ? -db : db;
}
} // namespace

TEST(Equaliser, EveryTypeFollowsItsAnalyticResponse)
{
    struct Case
    {
        int type;
        int fs;
        double fc;
        double gain;
        double q;
    };
    const Case cases[] = {{0, 44100, 200, 6, 1},   {0, 44100, 200, -6, 1}, {0, 48000, 3000, 12, 1}, {1, 44100, 5000, 6, 1},
                          {1, 44100, 5000, -9, 1}, {2, 44100, 1000, 6, 2}, {2, 44100, 1000, -6, 2}, {2, 48000, 250, 10, 0.7},
                          {3, 11025, 4000, 0, 1},  {3, 44100, 1000, 0, 1}, {4, 44100, 1000, 0, 1}, {4, 11025, 200, 0, 1},
                          {6, 44100, 1000, 0, 1},  {6, 11025, 300, 0, 1}};
    for (const Case& c : cases)
    {
        const Eq eq = makeEq(c.fs, 1, c.type, static_cast<float>(c.fc), static_cast<float>(c.gain), static_cast<float>(c.q));
        for (const double ratio : {0.05, 0.3, 0.7, 1.0, 1.4, 3.0})
        {
            const double hz = c.fc * ratio;
            // Frequencies at 0.49 fs or above are skipped, since the tan mapping grows without
            // bound toward Nyquist.
            if (hz >= c.fs * 0.49)
                continue;
            // Single-precision coefficients limit the match deep in a stopband.
            const double expected = analyticDb(c.type, c.fs, c.fc, c.gain, c.q, hz);
            EXPECT_NEAR(measuredDb(eq.get(), c.fs, hz), expected, expected > -40.0 ? 0.01 : 0.05)
                << "type " << c.type << " fc " << c.fc << " gain " << c.gain << " at " << hz;
        }
    }
}

TEST(Equaliser, FiguresOfTheDesigns)
{
    struct Case
    {
        int type;
        int fs;
        float fc;
        float gain;
        float q;
        double hz;
        double db;
    };
    // Each case fixes one design and checks one frequency to 0.015 dB: the -3.01 dB edges, shelf
    // and peak gains on their plateaus and at fc, and 0 dB far from the boost.
    const Case cases[] = {{3, 11025, 4000, 0, 1, 4000, -3.01},  {3, 11025, 4000, 0, 1, 5000, -19.85}, {0, 44100, 200, 6, 1, 20, 6.0},
                          {0, 44100, 200, 6, 1, 200, 3.963},    {0, 44100, 200, 6, 1, 10000, 0.0},    {0, 44100, 200, -6, 1, 200, -3.963},
                          {0, 44100, 200, -6, 1, 20, -6.0},     {2, 44100, 1000, 6, 2, 1000, 6.0},    {2, 44100, 1000, -6, 2, 1000, -6.0},
                          {2, 44100, 1000, 6, 2, 15000, 0.0},   {6, 44100, 1000, 0, 1, 1000, -3.01},  {1, 44100, 5000, 6, 1, 20000, 6.0}};
    for (const Case& c : cases)
    {
        const Eq eq = makeEq(c.fs, 1, c.type, c.fc, c.gain, c.q);
        EXPECT_NEAR(measuredDb(eq.get(), c.fs, c.hz), c.db, 0.015) << "type " << c.type << " at " << c.hz;
    }
}

TEST(Equaliser, CutUndoesTheBoostOfTheOppositeGain)
{
    // Half-amplitude noise with seed 7. The boost and the cut run in turn on the same buffer.
    const std::vector<float> in = SignalGenerator::uniformNoise(4096, 7, 0.5f);
    for (const int type : {0, 1, 2})
        for (const float gain : {3.0f, 12.0f})
        {
            const Eq boost = makeEq(44100, 1, type, 900.0f, gain, 1.5f);
            const Eq cut = makeEq(44100, 1, type, 900.0f, -gain, 1.5f);
            std::vector<float> x = in;
            float* p = x.data();
            boost->process(&p, &p, 4096);
            cut->process(&p, &p, 4096);
            // Because the cut's response is the exact inverse of the boost's, the cascade must
            // return the input to within 2e-5 per sample.
            for (std::size_t i = 0; i < x.size(); ++i)
                ASSERT_NEAR(x[i], in[i], 2e-5f) << type << " " << gain << " " << i;
        }
}

TEST(Equaliser, PlanarAndInterleavedPathsAgree)
{
    const int frames = 3000;
    const std::vector<float> left = SineFit::tone(frames, 0.013, 0.7, 0.3);
    const std::vector<float> right = SignalGenerator::uniformNoise(frames, 3, 0.5f);
    std::vector<float> interleaved(2 * frames);
    for (int i = 0; i < frames; ++i)
    {
        interleaved[static_cast<std::size_t>(2 * i)] = left[static_cast<std::size_t>(i)];
        interleaved[static_cast<std::size_t>(2 * i + 1)] = right[static_cast<std::size_t>(i)];
    }
    // Type 5 is left out because the factory refuses it.
    for (const int type : {0, 1, 2, 3, 4, 6})
    {
        const Eq planar = makeEq(44100, 2, type, 2500.0f, 4.0f, 0.9f);
        const Eq packed = makeEq(44100, 2, type, 2500.0f, 4.0f, 0.9f);
        std::vector<float> l(frames);
        std::vector<float> r(frames);
        const float* in[] = {left.data(), right.data()};
        float* out[] = {l.data(), r.data()};
        // process takes non-const channel pointers, so the const inputs are cast. The planar
        // filter writes to separate outputs, while the interleaved one works in place.
        planar->process(const_cast<float**>(in), out, frames);
        std::vector<float> inPlace = interleaved;
        packed->processInterleaved(inPlace.data(), inPlace.data(), frames);
        for (int i = 0; i < frames; ++i)
        {
            ASSERT_NEAR(inPlace[static_cast<std::size_t>(2 * i)], l[static_cast<std::size_t>(i)], 1e-6f) << type << " " << i;
            ASSERT_NEAR(inPlace[static_cast<std::size_t>(2 * i + 1)], r[static_cast<std::size_t>(i)], 1e-6f) << type << " " << i;
        }
    }
}

TEST(Equaliser, ParametersTakeEffectAtTheNextProcessingCall)
{
    vTESSARO::CEqIf* eq = nullptr;
    ASSERT_EQ(createEQ(&eq, 44100, 1, 2), kStatusOk);
    std::vector<float> x = SignalGenerator::uniformNoise(256, 1, 0.5f);
    const std::vector<float> original = x;
    float* p = x.data();
    // A freshly created equaliser with no setParams call copies its input unchanged.
    eq->process(&p, &p, 256);
    EXPECT_EQ(x, original) << "a new equaliser passes its input";

    float hz = -1.0f, gain = -1.0f, q = -1.0f;
    eq->setParams(1000.0f, 6.0f, 2.0f);
    // getParams still reports zeros because setParams has only staged the values.
    eq->getParams(&hz, &gain, &q);
    EXPECT_EQ(hz, 0.0f);
    EXPECT_EQ(gain, 0.0f);
    EXPECT_EQ(q, 0.0f);
    // A zero-frame call is enough to apply the staged parameters.
    eq->process(&p, &p, 0);
    eq->getParams(&hz, &gain, &q);
    EXPECT_FLOAT_EQ(hz, 1000.0f);
    EXPECT_EQ(gain, 6.0f);
    EXPECT_EQ(q, 2.0f);
    eq->setParams(2000.0f, -3.0f, 1.0f);
    // Null pointers skip unwanted outputs, and the staged -3 dB setting is not visible yet.
    eq->getParams(nullptr, &gain, nullptr);
    EXPECT_EQ(gain, 6.0f);
    EXPECT_EQ(eq->getType(), 2);
    destroyEQ(&eq);
    // destroyEQ also nulls the caller's pointer.
    EXPECT_EQ(eq, nullptr);
}

TEST(Equaliser, BypassedDesignsPassTheSignalAndReportTheirEdge)
{
    struct Case
    {
        int type;
        int fs;
        float hz;
        float reported;
    };
    // The tracker's high-pass: 30 Hz at 11025 Hz lies below 0.01 of the rate.
    const Case cases[] = {{4, 11025, 30.0f, 0.0f},        {3, 11025, 5000.0f, 5512.5f}, {7, 44100, 1000.0f, 1000.0f},
                          {-1, 44100, 1000.0f, 1000.0f},   {0, 44100, 0.0f, 0.0f},       {4, 44100, 30000.0f, 0.0f},
                          {6, 44100, 0.0f, 0.0f},          {1, 44100, NAN, NAN}};
    // Every case must copy its input bit-exactly to a separate buffer. Unknown types 7 and -1
    // report their frequency as set. A low-pass at 5000 Hz of 11025 reports the Nyquist frequency,
    // 5512.5. A high-pass at 30 Hz (0.0027 of the rate) or above Nyquist reports 0. A NaN
    // frequency reads back as NaN.
    for (const Case& c : cases)
    {
        const Eq eq = makeEq(c.fs, 1, c.type, c.hz, 3.0f, 1.0f);
        const std::vector<float> in = SignalGenerator::uniformNoise(512, 5, 0.5f);
        std::vector<float> out(512);
        const float* src = in.data();
        float* dst = out.data();
        eq->process(const_cast<float**>(&src), &dst, 512);
        EXPECT_EQ(out, in) << c.type;
        float hz = -1.0f;
        eq->getParams(&hz, nullptr, nullptr);
        if (std::isnan(c.reported))
            EXPECT_TRUE(std::isnan(hz)) << c.type;
        else
            EXPECT_FLOAT_EQ(hz, c.reported) << c.type;
    }
}

TEST(Equaliser, PeakWithoutBandwidthPassesTheSignal)
{
    // A q of 0 gives a peak with no bandwidth, which must pass the input unchanged.
    const Eq eq = makeEq(44100, 1, 2, 1000.0f, 6.0f, 0.0f);
    const std::vector<float> in = SignalGenerator::uniformNoise(256, 9, 0.5f);
    std::vector<float> x = in;
    float* p = x.data();
    eq->process(&p, &p, 256);
    EXPECT_EQ(x, in);
}

TEST(Equaliser, FactoryRefusesWhatItCannotBuildAndLeaksNothing)
{
    vTESSARO::CEqIf* eq = nullptr;
    // eq must stay null through all three refusals, and destroyEQ on a null pointer still returns
    // ok.
    EXPECT_EQ(createEQ(&eq, 44100, 1, 5), kStatusInvalidArgument);
    EXPECT_EQ(createEQ(&eq, 0, 1, 2), kStatusInvalidSampleRate);
    EXPECT_EQ(createEQ(&eq, 44100, 0, 2), kStatusInvalidChannelCount);
    EXPECT_EQ(eq, nullptr);
    EXPECT_EQ(destroyEQ(&eq), kStatusOk);
    // Fails each allocation of a four-channel low shelf in turn until one construction succeeds.
    // Each failure must leave eq null and no live blocks.
    for (long failAt = 1;; ++failAt)
    {
        HookFailureInjector injector(failAt);
        const VnlStatus status = createEQ(&eq, 44100, 4, 0);
        if (!injector.failed())
        {
            EXPECT_EQ(status, kStatusOk);
            destroyEQ(&eq);
            EXPECT_EQ(injector.liveBlocks(), 0);
            break;
        }
        EXPECT_EQ(status, kStatusOutOfMemory);
        EXPECT_EQ(eq, nullptr);
        EXPECT_EQ(injector.liveBlocks(), 0) << failAt;
    }
}

TEST(Equaliser, ProcessingAllocatesNothing)
{
    const Eq eq = makeEq(44100, 2, 2, 1000.0f, 6.0f, 2.0f);
    std::vector<float> x(1024, 0.25f);
    // The same 1024 floats serve as two planar channels of 512 samples and as 512 interleaved
    // stereo frames.
    float* p[] = {x.data(), x.data() + 512};
    // Counting starts after construction, so it covers process, setParams and processInterleaved.
    const AllocationCounter counter;
    eq->process(p, p, 512);
    eq->setParams(3000.0f, -6.0f, 1.0f);
    eq->processInterleaved(x.data(), x.data(), 512);
    EXPECT_EQ(counter.total(), 0);
}
