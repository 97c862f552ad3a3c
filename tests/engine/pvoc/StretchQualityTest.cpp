#include "tests/engine/pvoc/MCStreamRunner.h"
#include "tests/engine/pvoc/MCTestSupport.h"
#include "tests/support/SignalGenerator.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::vector<float> harmonicTone(int count, double f0, int harmonics)
{
    std::vector<float> x(static_cast<std::size_t>(count), 0.0f);
    for (int h = 1; h <= harmonics; ++h)
    {
        const std::vector<float> partial = SineFit::tone(count, f0 * h, 0.3 / h, 0.7 * h);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] += partial[i];
    }
    return x;
}

double levelDb(double amplitude, double reference)
{
    return 20.0 * std::log10(amplitude / reference);
}

double worstDifference(const std::vector<float>& output, const std::vector<float>& input, int from, int to, int delay)
{
    double worst = 0.0;
    for (int i = from; i < to; ++i)
        worst = std::max(worst, std::fabs(double(output[static_cast<std::size_t>(i)]) -
                                          input[static_cast<std::size_t>(i - delay)]));
    return worst;
}
} // namespace

// Equal hops pass every bin through, half an FFT late. Phases of up to
// hop x pi radians are carried in single precision from frame to frame, so
// the error grows slowly: faster for the high bins of noise than for a tone.
TEST(StretchQuality, RatioOneDelaysByHalfAnFft)
{
    const std::vector<float> noise = SignalGenerator::uniformNoise(20000, 11, 0.5f);
    for (const std::vector<float>& signal : {SineFit::tone(20000, 0.0123, 0.5), noise})
    {
        MCPtr mc = makeMC(1);
        const Channels output = MCStreamRunner::run(*mc, {signal}, 512, false);
        ASSERT_GE(output[0].size(), 17000u);
        const double tolerance = signal == noise ? 2e-3 : 1e-4;
        EXPECT_LT(worstDifference(output[0], signal, kTestFft, 17000, kTestFft / 2), tolerance);
    }
}

// DC passes with its own sign. Unstretched it passes exactly; stretched, the
// low bins, each its own peak, keep the phases they drifted to while the
// first window filled, which costs a few percent of level.
TEST(StretchQuality, DcOffsetKeepsItsSign)
{
    for (float stretch : {1.0f, 2.0f})
    {
        MCPtr mc = makeMC(1);
        stretchBy(*mc, stretch);
        const Channels output = MCStreamRunner::run(*mc, {std::vector<float>(20000, -0.25f)}, 512, false);
        ASSERT_GT(output[0].size(), 16000u);
        const float tolerance = stretch == 1.0f ? 1e-4f : 0.0125f;
        for (std::size_t i = 3 * kTestFft; i < 16000; ++i)
            ASSERT_NEAR(output[0][i], -0.25f, tolerance) << "stretch " << stretch << " frame " << i;
    }
}

struct StretchCase
{
    float stretch;
    bool harmonic;
};

class StretchedTone : public ::testing::TestWithParam<StretchCase>
{
};

// The frequency stays, the length follows the quantised ratio, the level
// holds; every partial of a harmonic tone below the engine's 2 kHz split
// keeps its level, the highest one included.
TEST_P(StretchedTone, KeepsFrequencyAndLevel)
{
    const StretchCase c = GetParam();
    MCPtr mc = makeMC(1);
    const float ratio = stretchBy(*mc, c.stretch);
    mc->setCutoffFrequency(2000.0f);
    const int length = 44100;
    const double f0 = (c.harmonic ? 220.0 : 440.0) / kTestRate;
    const int partials = c.harmonic ? 6 : 1;
    const Channels input{c.harmonic ? harmonicTone(length, f0, partials) : SineFit::tone(length, f0, 0.3)};
    const Channels output = MCStreamRunner::run(*mc, input, 512, true);
    const double expectedLength = length * static_cast<double>(ratio);
    EXPECT_NEAR(static_cast<double>(output[0].size()), expectedLength, mc->getOutputHop());
    const int span = 8192;
    const float* steady = output[0].data() + output[0].size() / 2 - span / 2;
    EXPECT_NEAR(SineFit::frequency(steady, span, f0) / f0, 1.0, 1e-3);
    for (int h = 1; h <= partials; ++h)
        EXPECT_NEAR(levelDb(SineFit::amplitude(steady, span, f0 * h), 0.3 / h), 0.0, 1.0) << "partial " << h;
}

INSTANTIATE_TEST_SUITE_P(Stretches, StretchedTone,
                         ::testing::Values(StretchCase{0.5f, false}, StretchCase{1.5f, false}, StretchCase{2.0f, false},
                                           StretchCase{0.5f, true}, StretchCase{1.5f, true}, StretchCase{2.0f, true}));

// A pitch factor resamples the stretched output: twice the product at pitch 2
// keeps pace with the input and doubles the frequency.
TEST(StretchQuality, PitchResamplesTheOutput)
{
    MCPtr mc = makeMC(1);
    float pitch = 2.0f;
    ASSERT_EQ(mc->setFactorsKeepStretch(1.0f, &pitch, false), kStatusOk);
    EXPECT_EQ(pitch, 2.0f);
    const int length = 44100;
    const double f = 330.0 / kTestRate;
    const Channels output = MCStreamRunner::run(*mc, {SineFit::tone(length, f, 0.3)}, 512, false);
    EXPECT_NEAR(static_cast<double>(output[0].size()), length, kTestFft);
    const int span = 8192;
    const float* steady = output[0].data() + output[0].size() / 2 - span / 2;
    EXPECT_NEAR(SineFit::frequency(steady, span, 2 * f) / (2 * f), 1.0, 1e-3);
    EXPECT_NEAR(levelDb(SineFit::amplitude(steady, span, 2 * f), 0.3), 0.0, 1.0);
}

// The position follows the handed-out frames back to input time.
TEST(StretchQuality, PositionMapsOutputToInputTime)
{
    MCPtr mc = makeMC(1);
    const float ratio = stretchBy(*mc, 1.5f);
    const Channels output = MCStreamRunner::run(*mc, {SineFit::tone(30000, 0.01, 0.3)}, 512, false);
    EXPECT_NEAR(static_cast<double>(mc->getPosition()), output[0].size() / static_cast<double>(ratio), 1.0);
}

// The samples still buffered when the input ends come out of the flush,
// and the flush stops after the tail of the last frames.
TEST(StretchQuality, FlushDeliversTheLastSamples)
{
    MCPtr mc = makeMC(1);
    stretchBy(*mc, 1.0f);
    const int length = 10000 + 300;
    std::vector<float> input(static_cast<std::size_t>(length), 0.0f);
    const std::vector<float> burst = SineFit::tone(300, 0.05, 0.5);
    std::copy(burst.begin(), burst.end(), input.end() - 300);
    const Channels output = MCStreamRunner::run(*mc, {input}, 512, true);
    ASSERT_GE(output[0].size(), static_cast<std::size_t>(length));
    EXPECT_LT(output[0].size(), static_cast<std::size_t>(length + mc->getOutputHop()));
    EXPECT_LT(worstDifference(output[0], input, length - 300, length, 0), 1e-3);
}

// -1 only while the stream has not reached its start; then whole blocks, a
// partial one, and 0 once the tail is out: (fftSize/2)(1 + ratio) frames,
// of which the first fftSize/2 precede the stream.
TEST(StretchQuality, FlushWithoutInputHandsOutTheTailOnce)
{
    MCPtr mc = makeMC(1, kEngineMode, 512);
    const float ratio = stretchBy(*mc, 1.5f);
    std::vector<float> buffer(512);
    float* out[] = {buffer.data()};
    std::vector<int> results;
    for (int call = 0; call < 40; ++call)
        results.push_back(mc->flush(out));
    int total = 0;
    std::size_t call = 0;
    for (; call < results.size() && results[call] == -1; ++call)
        EXPECT_LT(mc->getReadOffset(), 512);
    ASSERT_LT(call, results.size());
    for (; call < results.size() && results[call] > 0; ++call)
        total += results[call];
    EXPECT_EQ(total, static_cast<int>(kTestFft / 2 * ratio));
    for (; call < results.size(); ++call)
        EXPECT_EQ(results[call], 0) << call;
}

struct FactorSwitch
{
    float before;
    float after;
};

class StretchChange : public ::testing::TestWithParam<FactorSwitch>
{
};

// A factor change in mid-stream keeps the level: every output sample is
// scaled by the window energy that actually reached it, and the first frame
// after a change of input hop advances its phases by the hops it really spans.
TEST_P(StretchChange, KeepsTheLevelThroughTheChange)
{
    const FactorSwitch change = GetParam();
    MCPtr mc = makeMC(1, kEngineMode, 256);
    stretchBy(*mc, change.before);
    const std::vector<float> tone = SineFit::tone(120000, 0.01, 0.3);
    std::vector<float> block(256), output;
    float* out[] = {block.data()};
    int position = 0;
    for (int call = 0; call < 240; ++call)
    {
        if (call == 80)
            stretchBy(*mc, change.after);
        const int frames = mc->getFramesNeeded();
        float* in[] = {const_cast<float*>(tone.data()) + position};
        position += frames;
        ASSERT_LE(position, 120000);
        if (mc->process(in, frames, out) == 0)
            output.insert(output.end(), block.begin(), block.end());
    }
    ASSERT_GT(output.size(), 40000u);
    const int period = 100;
    for (std::size_t from = 3 * kTestFft; from + period < output.size(); from += period)
    {
        float peak = 0.0f;
        for (std::size_t i = from; i < from + period; ++i)
            peak = std::max(peak, std::fabs(output[i]));
        ASSERT_NEAR(levelDb(peak, 0.3), 0.0, 0.1) << "frame " << from;
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, StretchChange,
                         ::testing::Values(FactorSwitch{1.0f, 1.5f}, FactorSwitch{1.0f, 0.5f}, FactorSwitch{1.0f, 3.0f},
                                           FactorSwitch{3.0f, 1.0f}, FactorSwitch{2.0f, 0.5f}, FactorSwitch{0.5f, 5.0f}));

// A stream shorter than the first hop's frames still comes out of the flush
// (inside the fade-in of the first half window, so at a lower level).
TEST(StretchQuality, ShortStreamComesOutOfTheFlush)
{
    MCPtr mc = makeMC(1, kEngineMode, 256);
    stretchBy(*mc, 1.0f);
    const std::vector<float> tone = SineFit::tone(1000, 0.02, 0.5);
    std::vector<float> block(256), output;
    float* in[] = {const_cast<float*>(tone.data())};
    float* out[] = {block.data()};
    EXPECT_EQ(mc->process(in, 1000, out), -1);
    for (int call = 0; call < 40; ++call)
    {
        const int frames = mc->flush(out);
        if (frames > 0)
            output.insert(output.end(), block.begin(), block.begin() + frames);
    }
    ASSERT_GE(output.size(), 1000u);
    float peak = 0.0f;
    for (std::size_t i = 0; i < 1000; ++i)
        peak = std::max(peak, std::fabs(output[i]));
    EXPECT_GT(peak, 0.05f);
}
