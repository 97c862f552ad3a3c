#include "tests/engine/psola_synthesis/SynthesisRig.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr int kHop = 64;

// Marks 40 to 300 samples apart, the same sequence on every run.
std::vector<int> irregularMarks(int end)
{
    std::vector<int> positions;
    unsigned state = 777u;
    for (int p = 0; p < end;)
    {
        positions.push_back(p);
        state = state * 1103515245u + 12345u;
        p += 40 + static_cast<int>((state >> 16) % 261u);
    }
    return positions;
}

Signal harmonicTone(int frames, double cyclesPerSample)
{
    Signal tone(1, std::vector<float>(static_cast<std::size_t>(frames)));
    for (int i = 0; i < frames; ++i)
    {
        const double phase = 6.283185307179586 * cyclesPerSample * i;
        tone[0][i] = static_cast<float>(0.5 * std::sin(phase) + 0.25 * std::sin(2 * phase + 0.3) +
                                        0.125 * std::sin(3 * phase + 0.7));
    }
    return tone;
}

// Groups of samples above 0.3 in magnitude, a new group after 20 quiet samples
// (an interpolated click spreads over a few samples, a repeated one lies a
// mark distance away).
int countOnsets(const std::vector<float>& x)
{
    int onsets = 0;
    long last = -100000;
    for (long i = 0; i < static_cast<long>(x.size()); ++i)
    {
        if (std::fabs(x[i]) <= 0.3f)
            continue;
        if (i - last > 20)
            ++onsets;
        last = i;
    }
    return onsets;
}

double middleFrequency(const std::vector<float>& x, double guess)
{
    constexpr int kSpan = 8192;
    const std::size_t start = x.size() / 2 - kSpan / 2;
    return SineFit::frequency(x.data() + start, kSpan, guess);
}

TEST(PSOLASynthesis, StretchOneReproducesTheInputSampleForSample)
{
    constexpr int kFrames = 30000;
    struct Case
    {
        const char* name;
        std::vector<int> marks;
        int channels;
    } const cases[] = {
        {"regular marks, mono", regularMarks(100, kFrames), 1},
        {"irregular marks, mono", irregularMarks(kFrames), 1},
        {"irregular marks, stereo", irregularMarks(kFrames), 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SynthesisRig rig(kHop, c.channels);
        rig.addMarks(c.marks);
        const Signal input = testSignal(c.channels, kFrames);
        const Signal output = rig.streamFixed(input, 1024, kHop);
        const std::size_t checked = std::min(output[0].size(), static_cast<std::size_t>(c.marks.back() - 300));
        ASSERT_GT(checked, static_cast<std::size_t>(kFrames * 9 / 10));
        for (int ch = 0; ch < c.channels; ++ch)
            for (std::size_t i = 0; i < checked; ++i)
                ASSERT_NEAR(output[ch][i], input[ch][i], 5e-7f) << "channel " << ch << " frame " << i;
    }
}

TEST(PSOLASynthesis, ProcessWorksInPlace)
{
    constexpr int kFrames = 8192;
    SynthesisRig rig(kHop, 1);
    rig.addMarks(irregularMarks(kFrames));
    const Signal input = testSignal(1, kFrames);
    std::vector<float> buffer(1024);
    std::vector<float> output;
    for (int from = 0, frames = 1024; from + frames <= 6000; from += frames, frames = kHop)
    {
        std::copy_n(input[0].begin() + from, frames, buffer.begin());
        float* channel = buffer.data();
        ASSERT_EQ(rig.synthesis().process(&channel, frames, &channel), 0);
        output.insert(output.end(), buffer.begin(), buffer.begin() + kHop);
    }
    for (std::size_t i = 0; i < output.size(); ++i)
        ASSERT_NEAR(output[i], input[0][i], 5e-7f) << i;
}

// Silence as -0.0 is worked through like any signal; as +0.0, once nothing
// but +0.0 is held for the channel, it is skipped. The output is the same
// either way (grains of -0.0 may write -0.0 where a skipped one leaves +0.0).
TEST(PSOLASynthesis, SkippedSilenceGivesTheValuesOfComputedSilence)
{
    constexpr int kFrames = 60000;
    const Signal busy = testSignal(2, kFrames);
    Signal outputs[2];
    for (const float zero : {0.0f, -0.0f})
    {
        std::vector<float> gated(kFrames, zero);
        std::copy(busy[1].begin() + 5000, busy[1].begin() + 15000, gated.begin() + 5000);
        std::copy(busy[1].begin() + 40000, busy[1].begin() + 42000, gated.begin() + 40000);
        SynthesisRig rig(kHop, 2, kFrames);
        rig.addMarks(irregularMarks(kFrames));
        rig.synthesis().setStretchFactor(1.37f);
        outputs[std::signbit(zero) ? 1 : 0] = rig.streamFixed({busy[0], gated}, 1024, kHop);
    }
    ASSERT_GT(outputs[0][1].size(), static_cast<std::size_t>(kFrames * 9 / 10));
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(PSOLASynthesis, StretchScalesTheDurationAndKeepsThePitch)
{
    constexpr int kFrames = 88200;
    constexpr double kTone = 0.01; // 441 Hz at 44.1 kHz, marks two periods apart
    const Signal input{SineFit::tone(kFrames, kTone)};
    const std::vector<int> marks = regularMarks(200, kFrames);
    for (float stretch : {2.0f, 0.5f, 1.37f})
    {
        SCOPED_TRACE(stretch);
        SynthesisRig rig(kHop, 1, kFrames);
        rig.addMarks(marks);
        rig.synthesis().setStretchFactor(stretch);
        const Signal output = rig.runUpFront(input);
        const double ratio = static_cast<double>(output[0].size()) / marks.back();
        EXPECT_NEAR(ratio / stretch, 1.0, 0.02);
        EXPECT_NEAR(middleFrequency(output[0], kTone) / kTone, 1.0, 0.001);
    }
}

TEST(PSOLASynthesis, InterpolatedGrainsShiftThePitchAtUnchangedDuration)
{
    constexpr int kFrames = 88200;
    constexpr double kF0 = 0.005; // period 200, one mark per period
    const Signal input = harmonicTone(kFrames, kF0);
    const std::vector<int> marks = regularMarks(200, kFrames);
    for (float pitch : {0.8f, 1.25f, 1.5f, 2.0f})
    {
        SCOPED_TRACE(pitch);
        SynthesisRig rig(kHop, 1, kFrames);
        rig.addMarks(marks);
        rig.synthesis().setIntegerPlacement(0);
        rig.synthesis().setPitchFactor(pitch);
        const Signal output = rig.runUpFront(input);
        EXPECT_NEAR(static_cast<double>(output[0].size()) / marks.back(), 1.0, 0.02);
        const double f0 = middleFrequency(output[0], kF0 * pitch);
        EXPECT_NEAR(f0 / (kF0 * pitch), 1.0, 0.005);
        const std::size_t start = output[0].size() / 2 - 4096;
        EXPECT_NEAR(SineFit::amplitude(output[0].data() + start, 8192, f0), 0.5, 0.05);
    }
}

// Clicks every 2000 samples, each on a mark with onset 1; marks every 100 samples.
struct ClickTrain
{
    static constexpr int kFrames = 30000;
    Signal signal{std::vector<float>(kFrames, 0.0f)};
    std::vector<int> clicks;
    ClickTrain()
    {
        for (int p = 1000; p < kFrames - 3000; p += 2000)
        {
            signal[0][p] = 1.0f;
            clicks.push_back(p);
        }
    }
};

TEST(PSOLASynthesis, TransientGrainsKeepClicksSingleWhenStretched)
{
    const ClickTrain train;
    struct Case
    {
        float stretch;
        float pitch; // interpolated grains when not 1
        int skip;    // a short skip brings the read position back to the transient mark
    } const cases[] = {{2.0f, 1.0f, 1024}, {1.5f, 1.0f, 1024}, {3.0f, 1.0f, 1024}, {0.7f, 1.0f, 1024},
                       {4.0f, 1.0f, 150},  {2.0f, 1.25f, 1024}, {1.5f, 0.8f, 1024}, {4.0f, 1.25f, 150}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "stretch " << c.stretch << " pitch " << c.pitch << " skip " << c.skip);
        SynthesisRig rig(kHop, 1);
        rig.addMarks(regularMarks(100, ClickTrain::kFrames), train.clicks);
        rig.synthesis().setTransientHandling(1);
        rig.synthesis().setTransientSkip(c.skip);
        rig.synthesis().setStretchFactor(c.stretch);
        if (c.pitch != 1.0f)
        {
            rig.synthesis().setIntegerPlacement(0);
            rig.synthesis().setPitchFactor(c.pitch);
        }
        const Signal output = rig.runUpFront(train.signal);
        EXPECT_EQ(countOnsets(output[0]), static_cast<int>(train.clicks.size()));
    }

    // The same stretch without transient grains, its grains cut at their marks, repeats every click.
    SynthesisRig rig(kHop, 1);
    rig.addMarks(regularMarks(100, ClickTrain::kFrames), train.clicks);
    rig.synthesis().setStretchFactor(2.0f);
    rig.synthesis().setIntegerPlacement(0);
    rig.synthesis().setPitchFactor(1.25f);
    EXPECT_GE(countOnsets(rig.runUpFront(train.signal)[0]), 2 * static_cast<int>(train.clicks.size()) - 1);
}

TEST(PSOLASynthesis, PlainTransientGrainPassesTheSignalThroughAtStretchOne)
{
    constexpr int kFrames = 20000;
    SynthesisRig rig(kHop, 1);
    const std::vector<int> marks = irregularMarks(kFrames);
    const std::vector<int> transients{marks[20], marks[45], marks[46]};
    rig.addMarks(marks, transients);
    rig.synthesis().setTransientHandling(1);
    const Signal input = testSignal(1, kFrames);
    const Signal output = rig.streamFixed(input, 2048, kHop);
    const std::size_t checked = std::min(output[0].size(), static_cast<std::size_t>(marks.back() - 2048));
    ASSERT_GT(checked, static_cast<std::size_t>(kFrames / 2));
    // Only the short cross-fade into each transient (within a grain before its
    // mark) meets the unfinished tail of the grain before.
    const auto inCrossfade = [&transients](std::size_t i) {
        return std::any_of(transients.begin(), transients.end(), [i](int mark) {
            return static_cast<int>(i) >= mark - 300 && static_cast<int>(i) < mark;
        });
    };
    for (std::size_t i = 0; i < checked; ++i)
        ASSERT_NEAR(output[0][i], input[0][i], inCrossfade(i) ? 0.5f : 5e-7f) << i;
}

// Where a stretch skips or repeats marks, a click comes out once, whole and
// where the stretch maps it (input x at output x times the stretch, to a
// fraction of a sample: read between samples, its samples add up to it and
// centre there), whatever its place between the marks; its grain no longer
// keeps the mark's time.
TEST(PSOLASynthesis, ClicksKeepTheirTimeWhenAStretchSkipsOrRepeatsMarks)
{
    constexpr int kStep = 256;
    constexpr int kClicks = 8;
    constexpr int kFrames = 2000 + kClicks * 2731 + 2000;
    const struct
    {
        float stretch;
        int channels;
    } cases[] = {{0.5f, 1}, {0.6674f, 1}, {0.7492f, 1}, {0.6674f, 2}, {1.1892f, 1}, {1.4983f, 1}, {2.0f, 1}, {1.4983f, 2}};
    // The mark after each click is flagged, or the mark at or before it.
    for (const auto& c : cases)
        for (const int flaggedAfter : {1, 0})
        {
            SCOPED_TRACE(::testing::Message() << "stretch " << c.stretch << ", " << c.channels << " channels, mark "
                                              << (flaggedAfter ? "after" : "before") << " the click flagged");
            Signal input(static_cast<std::size_t>(c.channels), std::vector<float>(kFrames, 0.0f));
            std::vector<int> clicks, flagged;
            for (int k = 0; k < kClicks; ++k)
            {
                // Every click at another place between the marks.
                clicks.push_back(2000 + k * 2731);
                input.back()[static_cast<std::size_t>(clicks.back())] = 1.0f;
                flagged.push_back((clicks.back() / kStep + flaggedAfter) * kStep);
            }
            SynthesisRig rig(kHop, c.channels);
            rig.addMarks(regularMarks(kStep, kFrames), flagged);
            rig.synthesis().setStretchFactor(c.stretch);
            const std::vector<float> output = rig.runUpFront(input).back();
            EXPECT_EQ(countOnsets(output), kClicks);
            for (const int click : clicks)
            {
                const double mapped = click * static_cast<double>(c.stretch);
                const long at = std::lround(mapped);
                const auto peak = std::max_element(output.begin() + at - 100, output.begin() + at + 100,
                                                   [](float a, float b) { return std::fabs(a) < std::fabs(b); });
                EXPECT_NEAR(peak - output.begin(), at, 1) << "click at " << click;
                double sum = 0.0;
                double moment = 0.0;
                for (long i = at - 16; i <= at + 16; ++i)
                {
                    sum += output[static_cast<std::size_t>(i)];
                    moment += output[static_cast<std::size_t>(i)] * (static_cast<double>(i) - mapped);
                }
                EXPECT_NEAR(sum, 1.0, 0.01) << "click at " << click;
                EXPECT_NEAR(moment / sum, 0.0, 0.02) << "click at " << click;
            }
        }
}

// Energy centre of the component at cycles per sample f around sample c:
// complex demodulation smoothed over two of its periods.
double toneCentre(const std::vector<float>& y, long c, long w, double f)
{
    const long box = std::lround(2.0 / f);
    const long lo = std::max(0L, c - w);
    const long hi = std::min(static_cast<long>(y.size()), c + w);
    std::vector<double> re, im;
    double sumRe = 0.0, sumIm = 0.0, total = 0.0, moment = 0.0;
    for (long i = lo; i < hi; ++i)
    {
        const double phase = 6.283185307179586 * f * i;
        re.push_back(y[static_cast<std::size_t>(i)] * std::cos(phase));
        im.push_back(y[static_cast<std::size_t>(i)] * std::sin(phase));
        sumRe += re.back();
        sumIm += im.back();
        if (static_cast<long>(re.size()) > box)
        {
            sumRe -= re[re.size() - 1 - static_cast<std::size_t>(box)];
            sumIm -= im[im.size() - 1 - static_cast<std::size_t>(box)];
        }
        const double energy = sumRe * sumRe + sumIm * sumIm;
        total += energy;
        moment += energy * (i - (box - 1) / 2.0);
    }
    return moment / total;
}

// Where a stretch skips marks, a tone burst lands where the stretch maps its
// centre, although its marks lie at a distance unrelated to its period: its
// grains are cut at the tone's own period near the read position instead of
// up to half a mark distance away.
TEST(PSOLASynthesis, ToneBurstsKeepTheirTimeWhenAStretchSkipsMarks)
{
    constexpr int kBursts = 12;
    constexpr int kLength = 1323;
    constexpr int kSpacing = 6037;
    constexpr int kFrames = 3000 + kBursts * kSpacing;
    for (const float stretch : {0.5f, 0.6674f, 0.7492f})
        for (const double f : {3000.0 / 44100.0, 6000.0 / 44100.0})
        {
            SCOPED_TRACE(::testing::Message() << "stretch " << stretch << ", " << f * 44100.0 << " Hz at 44.1 kHz");
            Signal input(1, std::vector<float>(kFrames, 0.0f));
            for (int b = 0; b < kBursts; ++b)
                for (int i = 0; i < kLength; ++i)
                    input[0][static_cast<std::size_t>(3000 + b * kSpacing + i)] = static_cast<float>(
                        0.5 * (0.5 - 0.5 * std::cos(6.283185307179586 * i / kLength)) * std::sin(6.283185307179586 * f * i));
            SynthesisRig rig(kHop, 1);
            rig.addMarks(regularMarks(250, kFrames));
            rig.synthesis().setStretchFactor(stretch);
            const std::vector<float> output = rig.runUpFront(input)[0];
            // In input samples; half the mark distance before.
            for (int b = 0; b < kBursts; ++b)
            {
                const double centre = 3000 + b * kSpacing + kLength / 2;
                const double out = toneCentre(output, std::lround(centre * stretch), 1500, f);
                EXPECT_NEAR(out / stretch, centre, 24.0) << "burst " << b;
            }
        }
}

// Where a stretch repeats marks, single tone bursts still land up to half a
// mark distance off, but on average where the stretch maps them: the marks
// are chosen about the read position less the lag of the grains' crossfades.
TEST(PSOLASynthesis, ToneBurstsLandOnTimeOnAverageWhereAStretchRepeatsMarks)
{
    constexpr int kBursts = 32;
    constexpr int kLength = 1323;
    constexpr int kSpacing = 5037;
    constexpr int kFrames = 3000 + kBursts * kSpacing;
    constexpr double kCyclesPerSample = 3000.0 / 44100.0;
    Signal input(1, std::vector<float>(kFrames, 0.0f));
    for (int b = 0; b < kBursts; ++b)
        for (int i = 0; i < kLength; ++i)
            input[0][static_cast<std::size_t>(3000 + b * kSpacing + i)] = static_cast<float>(
                0.5 * (0.5 - 0.5 * std::cos(6.283185307179586 * i / kLength)) *
                std::sin(6.283185307179586 * kCyclesPerSample * i));
    for (const float stretch : {1.1892f, 1.4983f, 2.0f})
    {
        SynthesisRig rig(kHop, 1);
        rig.addMarks(regularMarks(250, kFrames));
        rig.synthesis().setStretchFactor(stretch);
        const std::vector<float> output = rig.runUpFront(input)[0];
        double error = 0.0;
        for (int b = 0; b < kBursts; ++b)
        {
            const double centre = 3000 + b * kSpacing + kLength / 2;
            error += toneCentre(output, std::lround(centre * stretch), 2500, kCyclesPerSample) / stretch - centre;
        }
        // In input samples; up to 10 early before.
        EXPECT_NEAR(error / kBursts, 0.0, 5.0) << "stretch " << stretch;
    }
}

// A swell, and a faint click in grains that all hold louder sound, have no
// single place in time: their grains stay at the marks, as if no mark were flagged.
TEST(PSOLASynthesis, SwellsAndFaintClicksKeepTheirGrainsAtTheMarks)
{
    constexpr int kFrames = 12000;
    // A sine of amplitude 0.5 over from .. to, rising over `rise` samples.
    const auto tone = [](int from, int to, int rise) {
        std::vector<float> x(kFrames, 0.0f);
        for (int i = from; i < to; ++i)
            x[static_cast<std::size_t>(i)] =
                static_cast<float>(0.5 * std::min(1.0, (i - from + 1.0) / rise) * std::sin(0.2 * i));
        return x;
    };
    // Marks every 128 samples: every grain (two mark distances) that holds the
    // click at 5000 reaches into the tone before 4968 or after 5120.
    std::vector<float> faint = tone(0, kFrames, 1);
    std::fill(faint.begin() + 4968, faint.begin() + 5120, 0.0f);
    faint[5000] = 0.05f;
    const std::vector<int> wide = regularMarks(256, kFrames);
    const struct
    {
        const char* name;
        std::vector<float> signal;
        std::vector<int> marks;
        std::vector<int> flagged;
    } cases[] = {{"a tone swelling over 2000 samples", tone(4000, kFrames, 2000), wide,
                  std::vector<int>(wide.begin() + 15, wide.begin() + 28)},
                 {"a faint click between tones", faint, regularMarks(128, kFrames), {5120}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Signal outputs[2];
        for (const bool flag : {false, true})
        {
            SynthesisRig rig(kHop, 1);
            rig.addMarks(c.marks, flag ? c.flagged : std::vector<int>{});
            rig.synthesis().setStretchFactor(0.6674f);
            outputs[flag ? 1 : 0] = rig.runUpFront({c.signal});
        }
        ASSERT_GT(outputs[0][0].size(), static_cast<std::size_t>(kFrames / 2));
        EXPECT_EQ(outputs[0], outputs[1]);
    }
}

// A tone's period is rarely a whole number of samples. Where a stretch skips
// or repeats the marks of a high tone, each grain is cut where it continues
// the one before, to a fraction of a sample: the tone comes out as one clean
// tone, without sidebands at the grains' rate.
TEST(PSOLASynthesis, AStretchedHighToneStaysOneCleanTone)
{
    constexpr int kFrames = 40000;
    constexpr int kWindow = 8192;
    for (const double hz : {1500.0, 3500.0, 5000.0})
        for (const float stretch : {0.75f, 1.5f})
        {
            SCOPED_TRACE(::testing::Message() << hz << " Hz, stretch " << stretch);
            const double period = 44100.0 / hz;
            // Marks a whole number of periods apart, at least 32 samples.
            const double distance = std::ceil(32.0 / period) * period;
            std::vector<int> marks;
            for (int k = 0; k * distance < kFrames; ++k)
                marks.push_back(static_cast<int>(std::lround(k * distance)));
            Signal input(1, std::vector<float>(kFrames));
            for (int i = 0; i < kFrames; ++i)
                input[0][static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * i / period));
            SynthesisRig rig(kHop, 1);
            rig.addMarks(marks);
            rig.synthesis().setStretchFactor(stretch);
            const Signal output = rig.runUpFront(input);
            ASSERT_GT(output[0].size(), static_cast<std::size_t>(kWindow + 8192));
            EXPECT_GT(SineFit::toneOverResidual(output[0].data() + 8192, kWindow, hz / 44100.0), 40.0);
        }
}

TEST(PSOLASynthesis, InputEstimateChangesNothing)
{
    const ClickTrain train;
    const auto run = [&train](int extraCalls) {
        SynthesisRig rig(kHop, 1);
        rig.addMarks(regularMarks(100, ClickTrain::kFrames), train.clicks);
        rig.synthesis().setTransientHandling(1);
        rig.synthesis().setIntegerPlacement(0);
        rig.synthesis().setPitchFactor(1.25f);
        rig.synthesis().setStretchFactor(1.37f);
        Signal output(1);
        std::vector<float> block(kHop);
        float* out = block.data();
        for (int from = 0, frames = 2048; from + frames <= ClickTrain::kFrames; from += frames, frames = kHop / 2)
        {
            for (int i = 0; i < extraCalls; ++i)
                rig.synthesis().getInputFramesNeeded();
            const float* in = train.signal[0].data() + from;
            if (rig.synthesis().process(&in, frames, &out) != 0)
                break;
            output[0].insert(output[0].end(), block.begin(), block.end());
        }
        return output[0];
    };
    const std::vector<float> plain = run(0);
    const std::vector<float> asked = run(3);
    ASSERT_EQ(plain.size(), asked.size());
    EXPECT_EQ(plain, asked);
}

TEST(PSOLASynthesis, FeedingTheEstimateGivesTheSameOutputAsFeedingEverything)
{
    const ClickTrain train;
    struct Case
    {
        float stretch;
        bool transients;
    } const cases[] = {{1.0f, false}, {0.5f, false}, {1.37f, false}, {2.0f, false}, {2.0f, true}, {0.7f, true}};
    const Signal input = testSignal(1, ClickTrain::kFrames);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "stretch " << c.stretch << " transients " << c.transients);
        const auto run = [&](bool byEstimate) {
            SynthesisRig rig(kHop, 1);
            rig.addMarks(irregularMarks(ClickTrain::kFrames), c.transients ? train.clicks : std::vector<int>{});
            rig.synthesis().setStretchFactor(c.stretch);
            rig.synthesis().setTransientHandling(c.transients ? 1 : 0);
            return byEstimate ? rig.runByEstimate(input) : rig.runUpFront(input);
        };
        const Signal expected = run(false);
        const Signal estimated = run(true);
        ASSERT_EQ(estimated[0].size(), expected[0].size());
        EXPECT_EQ(estimated[0], expected[0]);
    }
}

// Fed before every call exactly the frames the estimate asks for, the loop
// holds every frame its grains read and its cuts look at: the output is bit
// for bit that of all the input at once, where marks repeat (stretch above 1)
// or are skipped, cuts move to sharp onsets, transient grains pass the input
// through, and grains are interpolated.
TEST(PSOLASynthesis, InputEstimateHoldsEveryFrameTheLoopReads)
{
    constexpr int kFrames = 20000;
    const std::vector<int> marks = irregularMarks(kFrames);
    Signal input = testSignal(1, kFrames);
    // A click 20 samples before every ninth mark, flagged on that mark.
    std::vector<int> flagged;
    for (std::size_t i = 5; i < marks.size(); i += 9)
    {
        input[0][static_cast<std::size_t>(marks[i] - 20)] = 8.0f;
        flagged.push_back(marks[i]);
    }
    const struct
    {
        const char* name;
        bool flagged, transientGrains;
        float pitch; // interpolated grains when not 1
    } kinds[] = {
        {"grains at the marks", false, false, 1.0f},
        {"grains cut at the onsets", true, false, 1.0f},
        {"transient grains", true, true, 1.0f},
        {"interpolated transient grains", true, true, 1.25f},
    };
    for (const float stretch : {0.5f, 0.7f, 1.0f, 1.37f, 2.0f})
        for (const auto& kind : kinds)
        {
            SCOPED_TRACE(::testing::Message() << "stretch " << stretch << ", " << kind.name);
            const auto run = [&](bool byEstimate) {
                SynthesisRig rig(kHop, 1);
                rig.addMarks(marks, kind.flagged ? flagged : std::vector<int>{});
                rig.synthesis().setStretchFactor(stretch);
                rig.synthesis().setTransientHandling(kind.transientGrains ? 1 : 0);
                if (kind.pitch != 1.0f)
                {
                    rig.synthesis().setIntegerPlacement(0);
                    rig.synthesis().setPitchFactor(kind.pitch);
                }
                return byEstimate ? rig.runByEstimate(input) : rig.runUpFront(input);
            };
            const Signal expected = run(false);
            const Signal estimated = run(true);
            ASSERT_GT(expected[0].size(), static_cast<std::size_t>(kFrames * stretch / 2));
            EXPECT_EQ(estimated[0], expected[0]);
        }
}

// Streams by the estimate up to call `call`, feeding it the frames the
// estimate asks for with a NaN at the last of them (offset 0) or just past
// them (offset 1). Then holds the read position on a mark 2500 frames back,
// so that later grains read no frame near the NaN, and delivers every grain
// written so far: whether the NaN reached the output. -1 where the call asks
// for nothing, -2 where the stream has ended.
int readsTheProbe(const Signal& input, const std::vector<int>& marks, float stretch, bool transientGrains, int call,
                  int offset)
{
    constexpr int kBack = 2500;
    const int total = static_cast<int>(input[0].size());
    // Every ninth mark flagged as a transient.
    std::vector<int> flagged;
    for (std::size_t i = 5; transientGrains && i < marks.size(); i += 9)
        flagged.push_back(marks[i]);
    SynthesisRig rig(kHop, 1);
    rig.addMarks(marks, flagged);
    PSOLASynthForLumoraPro::CPSOLASynthesisIf& synthesis = rig.synthesis();
    synthesis.setStretchFactor(stretch);
    synthesis.setTransientHandling(transientGrains ? 1 : 0);
    std::vector<float> block(4096);
    float* out = block.data();
    int fed = 0;
    for (int k = 0; k <= call; ++k)
    {
        const int needed = synthesis.requestOutput(kHop);
        if (needed < 0 || fed + needed + 1 > total)
            return -2;
        if (k == call && (needed == 0 || fed + needed < kBack + 1000))
            return -1;
        std::vector<float> chunk(input[0].begin() + fed, input[0].begin() + fed + needed + 1);
        if (k == call)
            chunk[static_cast<std::size_t>(needed - 1 + offset)] = std::numeric_limits<float>::quiet_NaN();
        const float* in = chunk.data();
        const int count = k == call ? needed + offset : needed;
        if (synthesis.process(count > 0 ? &in : nullptr, count, &out) != 0)
            return -2;
        fed += needed;
    }
    int back = 0;
    while (marks[static_cast<std::size_t>(back + 1)] < fed - kBack)
        ++back;
    synthesis.shiftMarkIndices(back - synthesis.getCurrentMarkIndex());
    synthesis.setHold(1);
    synthesis.setReadPosition(marks[static_cast<std::size_t>(back)]);
    synthesis.setOutputFrames(static_cast<int>(block.size()));
    EXPECT_EQ(synthesis.process(nullptr, 0, &out), 0);
    return std::all_of(block.begin(), block.end(), [](float x) { return std::isfinite(x); }) ? 0 : 1;
}

// Where the grains' cuts do not depend on the input, the estimate is exactly
// the input the loop reads: the last frame it asks for reaches the output
// (even at the zero-weighted end of a fade-out), the frame after it does not,
// in every call, where marks repeat, are skipped and pass transients through.
// Where marks repeat without transient grains, a grain's cut may move to
// continue the grain before it: the estimate holds the farthest it may move
// to and the taps that read it between samples, so only the frame after it
// is checked there.
TEST(PSOLASynthesis, InputEstimateEndsAtTheLastFrameTheGrainsRead)
{
    const Signal input = testSignal(1, 9000);
    const std::vector<int> marks = irregularMarks(9000);
    const struct
    {
        float stretch;
        bool transientGrains;
        bool cutsFollowTheInput;
    } cases[] = {{1.0f, false, false}, {1.37f, false, true}, {2.0f, false, true}, {0.5f, true, false},
                 {0.7f, true, false},  {1.0f, true, false},  {1.37f, true, false}, {2.0f, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "stretch " << c.stretch << (c.transientGrains ? ", transient grains" : ""));
        int probed = 0;
        for (int call = 0;; ++call)
        {
            const int last = readsTheProbe(input, marks, c.stretch, c.transientGrains, call, 0);
            if (last == -2)
                break;
            if (last == -1)
                continue;
            ++probed;
            if (!c.cutsFollowTheInput)
            {
                EXPECT_EQ(last, 1) << "call " << call;
            }
            EXPECT_EQ(readsTheProbe(input, marks, c.stretch, c.transientGrains, call, 1), 0) << "call " << call;
        }
        EXPECT_GT(probed, 5);
    }
}

TEST(PSOLASynthesis, InputEstimateAtTheEdges)
{
    SynthesisRig rig(kHop, 1);
    EXPECT_EQ(rig.synthesis().getInputFramesNeeded(), -1) << "no marks";

    rig.addMarks(regularMarks(100, 2000));
    EXPECT_EQ(rig.synthesis().requestOutput(0), 0) << "nothing requested";
    EXPECT_EQ(rig.synthesis().requestOutput(kHop), 200) << "two grains, the second one's tail ending at the third mark";

    const Signal input = testSignal(1, 2000);
    const float* in = input[0].data();
    std::vector<float> block(kHop);
    float* out = block.data();
    ASSERT_EQ(rig.synthesis().process(&in, 1000, &out), 0);
    EXPECT_EQ(rig.synthesis().getInputFramesNeeded(), 0) << "every grain within the held input";

    rig.synthesis().setStretchFactor(0.01f);
    EXPECT_EQ(rig.synthesis().requestOutput(4 * kHop), -1) << "the marks run out";
}
} // namespace
