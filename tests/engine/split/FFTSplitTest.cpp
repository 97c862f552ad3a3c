/*
 * Tests CFFTSplit, which takes each channel in frames of frameSize with a hop of half a frame and
 * writes a low and a high band that add back to the input one hop late, optionally warping the
 * spectral envelope by a formant factor. The Split fixture owns one instance and feeds it in calls
 * of chosen sizes through processCall. It checks that process writes no further than the count it
 * returns and appends each call's output per channel to low and high. Once detectOnsets has run,
 * each call's input also goes to a COnsetDetector ahead of the split. Helpers build sines, noise,
 * pulse trains, hits and voices at 44.1 kHz and measure them by sine fit, peak and the low + high
 * reconstruction error.
 */
#include "engine/onsets/COnsetDetector.h"
#include "engine/split/CFFTSplit.h"
#include "foundation/VnlfFunctionTable.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HookFailureInjector.h"
#include "tests/support/SignalGenerator.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;
constexpr float kCutoffHz = 2000.0f;

using Channels = std::vector<std::vector<float>>;

class Split
{
public:
    Split(int channels, int frameSize, int maxFrames = 0, int sampleRate = kRate)
    {
        status = createFFTSplit(&split, sampleRate, channels, kCutoffHz, frameSize, maxFrames);
    }
    ~Split() { destroyObject(&split); }
    Split(const Split&) = delete;
    Split& operator=(const Split&) = delete;

    CFFTSplit* operator->() const { return split; }

    // Finds the hits in the input as the engine does, ahead of the split.
    void detectOnsets()
    {
        // Sized from the split's channel count so push can take the same channel pointers that
        // process gets.
        ASSERT_TRUE(onsets.allocate(32, split->getChannels()));
        split->setOnsets(&onsets);
        detecting = true;
    }

    // Feeds the channels in calls of the given sizes, in turn, and returns
    // what came out of both bands, each channel concatenated.
    void run(const Channels& input, const std::vector<int>& blockSizes)
    {
        const int channels = static_cast<int>(input.size());
        const int total = static_cast<int>(input[0].size());
        // Block sizes repeat in turn and the last call is cut to what is left, e.g. 511 samples in
        // calls of 200 go as 200, 200, 111.
        for (int position = 0, call = 0; position < total; ++call)
        {
            const int frames = std::min(blockSizes[call % blockSizes.size()], total - position);
            std::vector<float*> in(channels);
            for (int c = 0; c < channels; ++c)
                in[c] = const_cast<float*>(input[c].data()) + position;
            processCall(in.data(), frames);
            position += frames;
        }
    }

    // One call with null input: a hop of silence.
    int drain() { return processCall(nullptr, 0); }

    int processCall(float** in, int frames)
    {
        const int channels = split->getChannels();
        // Room for the call plus two whole frames, all set to kUntouched, so a write past the
        // returned count shows up as a changed value at index written.
        const int room = frames + 2 * split->getFrameSize();
        Channels lowBlock(channels, std::vector<float>(room, kUntouched));
        Channels highBlock(channels, std::vector<float>(room, kUntouched));
        std::vector<float*> lowOut(channels);
        std::vector<float*> highOut(channels);
        for (int c = 0; c < channels; ++c)
        {
            lowOut[c] = lowBlock[c].data();
            highOut[c] = highBlock[c].data();
        }
        // A null call is a drain, and nothing reaches the detector then.
        if (detecting && in != nullptr)
            onsets.push(in, channels, frames);
        const int written = split->process(in, lowOut.data(), highOut.data(), frames, offset);
        low.resize(channels);
        high.resize(channels);
        for (int c = 0; c < channels; ++c)
        {
            EXPECT_EQ(lowBlock[c][written], kUntouched);
            EXPECT_EQ(highBlock[c][written], kUntouched);
            low[c].insert(low[c].end(), lowBlock[c].begin(), lowBlock[c].begin() + written);
            high[c].insert(high[c].end(), highBlock[c].begin(), highBlock[c].begin() + written);
        }
        return written;
    }

    // A value no test signal here comes near, so finding it still in place means the slot was not
    // written.
    static constexpr float kUntouched = -12345.0f;
    float offset = 0.0f;
    CFFTSplit* split = nullptr;
    VnlStatus status;
    COnsetDetector onsets;
    bool detecting = false;
    Channels low;
    Channels high;
};

std::vector<float> sine(double hz, double amplitude, int frames, double phase = 0.0)
{
    return SignalGenerator::sine(hz, amplitude, kRate, frames, phase);
}

std::vector<float> noise(int frames, unsigned seed)
{
    return SignalGenerator::uniformNoise(frames, seed, 0.5f);
}

std::vector<float> sum(const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        out[i] = a[i] + b[i];
    return out;
}

// Amplitude of the component at hz in samples [from, from + length).
double amplitudeAt(const std::vector<float>& x, double hz, int from, int length)
{
    // SineFit takes the frequency in cycles per sample, hence hz / kRate.
    return SineFit::amplitude(x.data() + from, length, hz / kRate);
}

double maxAbs(const std::vector<float>& x, int from, int to)
{
    double peak = 0.0;
    for (int i = from; i < to; ++i)
        peak = std::max(peak, std::fabs(static_cast<double>(x[i])));
    return peak;
}

// The largest deviation of low + high from the input delayed by one hop.
double reconstructionError(const Split& split, const Channels& input)
{
    // Output sample i is compared with input sample i - hop, and the first hop must be zero. E.g.
    // hop 512: output 600 should equal input 88. Output may not run past input.size() + hop, so
    // drained runs pass zero-padded input.
    const int hop = split->getHop();
    double worst = 0.0;
    for (std::size_t c = 0; c < input.size(); ++c)
    {
        const std::vector<float> both = sum(split.low[c], split.high[c]);
        for (std::size_t i = 0; i < both.size(); ++i)
        {
            const double expected = i < static_cast<std::size_t>(hop) ? 0.0 : input[c][i - hop];
            worst = std::max(worst, std::fabs(both[i] - expected));
        }
    }
    return worst;
}

class FFTSplit : public ::testing::Test
{
protected:
    void SetUp() override { vnlfInit(-1); }
};

TEST_F(FFTSplit, FactoryChecksRateFirstThenChannelsThenSizes)
{
    // Each row passes one check and fails the next. 7999 Hz fails on rate even with zero channels,
    // while 8000 Hz gets past the rate and fails on zero channels though frame size 3 is bad too.
    // Counts 1 to 48 pass; frame sizes 1000, 2, 0 and negatives and a negative maxFrames are
    // refused; a 1 << 26 frame passes the checks and fails to allocate.
    const struct
    {
        int rate;
        int channels;
        int frameSize;
        int maxFrames;
        VnlStatus status;
    } cases[] = {
        {7999, 0, 3, -1, kStatusInvalidSampleRate},
        {8000, 0, 3, -1, kStatusInvalidChannelCount},
        {44100, -2, 1024, 0, kStatusInvalidChannelCount},
        {44100, 49, 1024, 0, kStatusInvalidChannelCount},
        {44100, 1, 1000, 0, kStatusInvalidArgument},
        {44100, 1, 2, 0, kStatusInvalidArgument},
        {44100, 1, 0, 0, kStatusInvalidArgument},
        {44100, 1, -1024, 0, kStatusInvalidArgument},
        {44100, 1, 1024, -1, kStatusInvalidArgument},
        {44100, 1, 1 << 26, 0, kStatusOutOfMemory},
        {8000, 48, 4, 0, kStatusOk},
    };
    for (const auto& c : cases)
    {
        // A non-null start value. The check after the call proves the factory writes null on every
        // failure, so this value never reaches destroyObject.
        CFFTSplit* split = reinterpret_cast<CFFTSplit*>(1);
        EXPECT_EQ(createFFTSplit(&split, c.rate, c.channels, kCutoffHz, c.frameSize, c.maxFrames), c.status)
            << c.rate << " " << c.channels << " " << c.frameSize << " " << c.maxFrames;
        EXPECT_EQ(split == nullptr, c.status != kStatusOk);
        destroyObject(&split);
    }
    EXPECT_EQ(createFFTSplit(nullptr, kRate, 1, kCutoffHz, 1024, 0), kStatusInvalidArgument);
}

TEST_F(FFTSplit, StartsWithTheSizesAndSettingsOfItsFrame)
{
    // Capacity defaults to 32 frames (1024 -> 32768), keeps a larger maxFrames as given and is
    // raised to two frames when smaller (100 -> 2048). The cutoff bin is 2000 x frameSize / 44100
    // rounded down: 46.4 -> 46 at 1024, 11.6 -> 11 at 256, 185.8 -> 185 at 4096. The warp start is
    // frameSize / order, e.g. 1024 / 128 = 8.
    const struct
    {
        int frameSize;
        int maxFrames;
        int capacity;
        int cutoffBin;
        int order;
        int warpStart;
    } cases[] = {
        {1024, 0, 32768, 46, 128, 8},
        {1024, 40000, 40000, 46, 128, 8},
        {1024, 100, 2048, 46, 128, 8},
        {256, 0, 8192, 11, 64, 4},
        {4096, 0, 131072, 185, 128, 32},
    };
    for (const auto& c : cases)
    {
        Split split(2, c.frameSize, c.maxFrames);
        ASSERT_EQ(split.status, kStatusOk);
        EXPECT_EQ(split->getHop(), c.frameSize / 2);
        EXPECT_EQ(split->getMaxFrames(), c.capacity) << c.frameSize << " " << c.maxFrames;
        EXPECT_EQ(split->getCutoffBin(), c.cutoffBin) << c.frameSize;
        EXPECT_EQ(split->getEnvelopeOrder(), c.order) << c.frameSize;
        EXPECT_EQ(split->getWarpStart(), c.warpStart) << c.frameSize;
        EXPECT_EQ(split->getFormantFactor(), 1.0f);
    }
}

TEST_F(FFTSplit, EveryFailedAllocationIsReportedAndLeavesNothing)
{
    bool built = false;
    // failAt counts up until a construction runs with no injected failure. Each earlier attempt
    // must report out of memory, give null and leave no block alive; the bound of 200 ends the
    // loop if construction never completes.
    for (long failAt = 1; !built; ++failAt)
    {
        HookFailureInjector injector(failAt);
        CFFTSplit* split = nullptr;
        const VnlStatus status = createFFTSplit(&split, kRate, 3, kCutoffHz, 256, 0);
        built = !injector.failed();
        EXPECT_EQ(status, built ? kStatusOk : kStatusOutOfMemory) << failAt;
        EXPECT_EQ(split != nullptr, built);
        destroyObject(&split);
        EXPECT_EQ(injector.liveBlocks(), 0) << failAt;
        ASSERT_LT(failAt, 200);
    }
}

TEST_F(FFTSplit, BandsAddUpToTheInputDelayedByHalfAFrame)
{
    // 1.0 takes the copy path, 1.0000001 the warp path with an envelope equal to itself; block
    // sizes include 1, odd sizes and sizes above a whole frame.
    const struct
    {
        int frameSize;
        int channels;
        float formantFactor;
        std::vector<int> blocks;
    } cases[] = {
        {256, 1, 1.0f, {100}},
        {1024, 2, 1.0f, {512}},
        {1024, 5, 1.0f, {1, 700, 33, 2049}},
        {2048, 2, 1.0f, {4096, 17}},
        {256, 1, 1.0000001f, {300, 7}},
        {1024, 2, 1.0000001f, {512, 1000}},
        {2048, 3, 1.0000001f, {999}},
    };
    for (const auto& c : cases)
    {
        Split split(c.channels, c.frameSize);
        split->setFormantFactor(c.formantFactor);
        Channels input;
        for (int ch = 0; ch < c.channels; ++ch)
            input.push_back(sum(sine(150.0 * (ch + 1), 0.4, 12 * c.frameSize), noise(12 * c.frameSize, ch + 1u)));
        split.run(input, c.blocks);
        // Output comes a hop at a time once the first hop of input is in. 12 x 1024 input gives
        // (12288 + 512 - 1024) / 512 + 1 = 24 hops of 512, as many samples as went in.
        const std::size_t completed = (12 * c.frameSize + c.frameSize / 2 - c.frameSize) / (c.frameSize / 2) + 1;
        ASSERT_EQ(split.low[0].size(), completed * (c.frameSize / 2)) << c.frameSize;
        EXPECT_LT(reconstructionError(split, input), 2.0e-6) << c.frameSize << " " << c.channels << " " << c.formantFactor;
    }
}

TEST_F(FFTSplit, ChangingTheFormantFactorCrossfadesWithoutADropout)
{
    // 1.0 copies the frame, 1.0000001 warps it by an identical envelope: the
    // bands must add up to the input across every switch between the two.
    const int n = 1024;
    Split split(1, n);
    const Channels input = {sum(sine(220.0, 0.5, 16 * n), noise(16 * n, 9))};
    // 32 calls of one hop each use exactly the 16 frames of input, and the factor switches both
    // ways between calls, to 1.0 on every third call.
    for (int block = 0; block < 32; ++block)
    {
        split->setFormantFactor(block % 3 == 0 ? 1.0f : 1.0000001f);
        std::vector<float*> in = {const_cast<float*>(input[0].data()) + block * n / 2};
        split.processCall(in.data(), n / 2);
    }
    EXPECT_LT(reconstructionError(split, input), 2.0e-6);
}

TEST_F(FFTSplit, AnIncompleteFrameWritesNothing)
{
    Split split(2, 1024);
    const Channels input = {noise(511, 1), noise(511, 2)};
    // Frame 1024, hop 512: 511 samples in calls of 200 leave the split one short of its first
    // output, and one more sample yields a whole hop.
    split.run(input, {200});
    EXPECT_TRUE(split.low[0].empty());
    EXPECT_TRUE(split.high[1].empty());
    const Channels one = {noise(1, 3), noise(1, 4)};
    split.run(one, {1});
    EXPECT_EQ(split.low[0].size(), 512u);
}

TEST_F(FFTSplit, NullInputDrainsOneHopOfSilencePerCall)
{
    const int n = 512;
    Split split(1, n);
    const Channels input = {sine(1000.0, 0.5, 2 * n)};
    // Two frames in one call give 2n out; each drain then adds one hop, n / 2, and the padding to
    // 3n covers what those hops are compared with.
    split.run(input, {2 * n});
    EXPECT_EQ(split.low[0].size(), 2u * n);
    EXPECT_EQ(split.drain(), n / 2);
    EXPECT_EQ(split.drain(), n / 2);
    Channels padded = input;
    padded[0].resize(3 * n, 0.0f);
    EXPECT_LT(reconstructionError(split, padded), 2.0e-6);
}

TEST_F(FFTSplit, InputLargerThanTheBuffersIsTakenInPieces)
{
    const int n = 256;
    // maxFrames 1 is raised to two frames, so 40 x 256 samples in one call must be taken in pieces
    // inside process, and the result must match, bit for bit, a split fed one hop per call.
    Split small(2, n, 1);
    ASSERT_EQ(small->getMaxFrames(), 2 * n);
    const Channels input = {noise(40 * n, 5), sine(3000.0, 0.3, 40 * n)};
    small.run(input, {40 * n});
    Split reference(2, n);
    reference.run(input, {n / 2});
    ASSERT_EQ(small.low[0].size(), reference.low[0].size());
    EXPECT_EQ(small.low, reference.low);
    EXPECT_EQ(small.high, reference.high);
}

TEST_F(FFTSplit, OffsetIsAddedToEverySample)
{
    const int n = 256;
    Split split(1, n);
    std::vector<float> silence(4 * n, 0.0f);
    float* in[] = {silence.data()};
    float low[6 * 256];
    float high[6 * 256];
    float* lowOut[] = {low};
    float* highOut[] = {high};
    // 4n silent samples give 4n output, within the 6n arrays; from n / 2 on, low + high must read
    // 0.25.
    const int written = split->process(in, lowOut, highOut, 4 * n, 0.25f);
    ASSERT_EQ(written, 4 * n);
    for (int i = n / 2; i < written; ++i)
        ASSERT_NEAR(low[i] + high[i], 0.25f, 1.0e-6f) << i;
}

TEST_F(FFTSplit, LowAndHighSinesLandInTheirBands)
{
    const int n = 1024;
    const int frames = 16 * n;
    for (int channels : {1, 2})
    {
        Split split(channels, n);
        // 200 Hz (bin 4.6) and 8000 Hz (bin 185.8) lie on either side of cutoff bin 46; measuring
        // from 4n over 8n keeps the start of the stream out.
        const std::vector<float> mix = sum(sine(200.0, 0.5, frames), sine(8000.0, 0.5, frames, 1.0));
        const Channels input(channels, mix);
        split.run(input, {512});
        for (int c = 0; c < channels; ++c)
        {
            const int from = 4 * n;
            const int length = 8 * n;
            EXPECT_NEAR(amplitudeAt(split.low[c], 200.0, from, length), 0.5, 0.01);
            EXPECT_LT(amplitudeAt(split.low[c], 8000.0, from, length), 0.005);
            EXPECT_NEAR(amplitudeAt(split.high[c], 8000.0, from, length), 0.5, 0.01);
            EXPECT_LT(amplitudeAt(split.high[c], 200.0, from, length), 0.005);
        }
        EXPECT_EQ(split->getLastSplitBin(), split->getCutoffBin());
    }
}

TEST_F(FFTSplit, SplitBinFollowsTheCentroidBelowTheCutoff)
{
    const int n = 1024;
    const struct
    {
        float cutoffHz;
        double toneHz;
        int splitBin;
    } cases[] = {
        {2000.0f, 0.0, 15},      // silence: ceilf(46^0.7)
        {4000.0f, 0.0, 24},      // ceilf(92^0.7)
        {2000.0f, 5000.0, 46},   // centroid above half the cutoff bin
        {2000.0f, 1000.0, 46},   // 2 x centroid (46.4 bins) just above the cutoff bin
        {2000.0f, 311.0, 33},    // ceilf(46 x (2 x 7.22 / 46)^0.3)
        {20.0f, 1000.0, 0},      // below one bin: cutoff bin 0
    };
    // Cutoff bins at frame 1024: 2000 Hz -> 46, 4000 Hz -> 92, 20 Hz -> 0. The silent rows use a
    // tone of zero amplitude at 0 Hz.
    for (const auto& c : cases)
    {
        Split split(1, n);
        split->setCutoffFrequency(c.cutoffHz);
        const Channels input = {sine(c.toneHz, c.toneHz > 0.0 ? 0.5 : 0.0, 4 * n)};
        split.run(input, {n});
        EXPECT_EQ(split->getLastSplitBin(), c.splitBin) << c.cutoffHz << " " << c.toneHz;
    }
}

TEST_F(FFTSplit, CutoffBinZeroSendsEverythingButDCHigh)
{
    const int n = 1024;
    Split split(1, n);
    // 1 Hz is 1 x 1024 / 44100 = 0.02 bins, so the cutoff bin is 0. After the first frame, low
    // must stay under 1e-3 while high keeps the full 0.5 of the 1000 Hz tone.
    split->setCutoffFrequency(1.0f);
    EXPECT_EQ(split->getCutoffBin(), 0);
    const Channels input = {sine(1000.0, 0.5, 8 * n)};
    split.run(input, {n});
    EXPECT_EQ(split->getLastSplitBin(), 0);
    EXPECT_LT(maxAbs(split.low[0], n, 8 * n), 1.0e-3);
    EXPECT_NEAR(amplitudeAt(split.high[0], 1000.0, 2 * n, 4 * n), 0.5, 0.01);
}

TEST_F(FFTSplit, CutoffIsClampedToTheSpectrum)
{
    Split split(1, 1024);
    const struct
    {
        float hz;
        int bin;
    } cases[] = {{2000.0f, 46}, {43.0f, 0}, {44.0f, 1}, {22050.0f, 512}, {96000.0f, 512}, {-500.0f, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 512}};
    for (const auto& c : cases)
    {
        split->setCutoffFrequency(c.hz);
        EXPECT_EQ(split->getCutoffBin(), c.bin) << c.hz;
    }
}

TEST_F(FFTSplit, EnvelopeOrderIsClampedAndSetsTheWarpStart)
{
    const struct
    {
        int frameSize;
        int requested;
        int order;
        int warpStart;
    } cases[] = {
        {1024, 8, 16, 64}, {1024, 512, 256, 4}, {1024, 128, 128, 8}, {1024, -3, 16, 64}, {32, 128, 8, 4}, {32, 3, 8, 4},
    };
    for (const auto& c : cases)
    {
        Split split(1, c.frameSize);
        split->setEnvelopeOrder(c.requested);
        EXPECT_EQ(split->getEnvelopeOrder(), c.order) << c.frameSize << " " << c.requested;
        EXPECT_EQ(split->getWarpStart(), c.warpStart) << c.frameSize << " " << c.requested;
    }
}

// A 100 Hz pulse train through one resonance: the frequency of its strongest
// harmonic tells where the resonance sits.
double strongestHarmonicHz(const std::vector<float>& x, int from, int length)
{
    double bestHz = 0.0;
    double best = 0.0;
    // Harmonics 5 to 60 span 500 to 6000 Hz, which covers each resonance in the formant tests and
    // the place it moves to.
    for (int h = 5; h <= 60; ++h)
    {
        const double a = amplitudeAt(x, 100.0 * h, from, length);
        if (a > best)
        {
            best = a;
            bestHz = 100.0 * h;
        }
    }
    return bestHz;
}

std::vector<float> resonantPulses(double resonanceHz, int frames)
{
    std::vector<float> x(frames, 0.0f);
    for (int h = 1; h * 100.0 < kRate / 2.0; ++h)
    {
        const double f = h * 100.0;
        // Gain halves at 15 % of the resonance frequency on either side, e.g. 480 Hz either side
        // of 3200 Hz. Phases step by 0.3 rad per harmonic.
        const double gain = 1.0 / (1.0 + std::pow((f - resonanceHz) / (0.15 * resonanceHz), 2.0));
        for (int i = 0; i < frames; ++i)
            x[i] += static_cast<float>(0.05 * gain * std::sin(2.0 * kPi * f * i / kRate + 0.3 * h));
    }
    return x;
}

TEST_F(FFTSplit, FormantFactorMovesTheResonanceByItsRatio)
{
    const int n = 1024;
    const struct
    {
        float factor;
        double resonanceHz;
        double movedHz;
    } cases[] = {{2.0f, 3200.0, 1600.0}, {0.5f, 1200.0, 2400.0}, {1.5f, 3000.0, 2000.0}};
    for (const auto& c : cases)
    {
        Split split(1, n);
        split->setEnvelopeOrder(48);
        split->setFormantFactor(c.factor);
        const Channels input = {resonantPulses(c.resonanceHz, 20 * n)};
        split.run(input, {n});
        const std::vector<float> both = sum(split.low[0], split.high[0]);
        EXPECT_NEAR(strongestHarmonicHz(input[0], 4 * n, 12 * n), c.resonanceHz, 100.0);
        EXPECT_NEAR(strongestHarmonicHz(both, 4 * n, 12 * n), c.movedHz, 0.1 * c.movedHz) << c.factor;
    }
}

TEST_F(FFTSplit, WarpSourcesBeyondNyquistSilenceTheirBins)
{
    // At factor 2 every bin above N/4 would read its envelope above N/2: a
    // 15 kHz tone disappears, while a 200 Hz one, below the warp start, keeps
    // its own envelope.
    const int n = 1024;
    Split split(1, n);
    split->setFormantFactor(2.0f);
    // 15 kHz is bin 348 at frame 1024, above N / 4 = 256; 200 Hz is bin 4.6, below the warp start
    // of 8 at order 128.
    const Channels input = {sum(sine(15000.0, 0.3, 12 * n), sine(200.0, 0.3, 12 * n))};
    split.run(input, {n});
    const std::vector<float> both = sum(split.low[0], split.high[0]);
    EXPECT_LT(amplitudeAt(both, 15000.0, 4 * n, 6 * n), 1.0e-5);
    EXPECT_NEAR(amplitudeAt(both, 200.0, 4 * n, 6 * n), 0.3, 0.01);
}

enum class Hit
{
    Click,
    Thump,
    Noise
};

// A hit out of silence at onset: a click, a low thump falling from 250 Hz, or
// a noise burst.
std::vector<float> hitAt(Hit kind, int onset, int frames)
{
    std::vector<float> x(frames, 0.0f);
    // burst is indexed from the hit's own start, so the noise hit's samples do not depend on
    // onset.
    const std::vector<float> burst = noise(frames, 11);
    for (int i = 0; onset + i < frames; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        const double fade = std::exp(-t / 0.05);
        // The instantaneous frequency is 55 + 195 exp(-t / 0.025) Hz, 250 Hz at the onset and
        // falling toward 55 Hz. The fade's time constant is 50 ms.
        const double thumpPhase = 2.0 * kPi * (55.0 * t + 4.875 * (1.0 - std::exp(-t / 0.025)));
        const double value = kind == Hit::Click   ? (i == 0 ? 0.8 : 0.0)
                             : kind == Hit::Thump ? 0.8 * fade * std::sin(thumpPhase)
                                                  : fade * burst[i];
        x[onset + i] = static_cast<float>(value);
    }
    return x;
}

// The envelope ratio filters a whole frame at once: a hit late in a frame
// could leak back up to the frame's start, 10 to 18 ms ahead of itself. In
// the 20 ms before the hit, wherever it falls in the frame, and also where
// only its first sample or two fall in a block of the hit search (30, 31),
// nothing comes within 60 dB of its peak.
TEST_F(FFTSplit, AWarpedHitLeaksNothingAheadOfItself)
{
    const int n = 1024;
    const struct
    {
        Hit kind;
        float factor;
    } cases[] = {{Hit::Click, 2.0f}, {Hit::Thump, 2.0f}, {Hit::Thump, 0.749f}, {Hit::Noise, 1.19f}, {Hit::Noise, 2.0f}};
    for (const auto& c : cases)
    {
        for (const int phase : {40, 300, 500, 30, 31})
        {
            Split split(1, n);
            split.detectOnsets();
            split->setFormantFactor(c.factor);
            // Onsets lie eight frames in, phase samples past a frame start, and the output shows
            // the hit one hop later. millisecond is 44 samples, so each window is 880 samples, and
            // 1e-3 is 60 dB.
            const int onset = 8 * n + phase;
            split.run({hitAt(c.kind, onset, 16 * n)}, {n});
            const std::vector<float> both = sum(split.low[0], split.high[0]);
            const int hit = onset + split->getHop();
            const int millisecond = kRate / 1000;
            const double ahead = maxAbs(both, hit - 20 * millisecond, hit);
            EXPECT_LT(ahead, 1.0e-3 * maxAbs(both, hit, hit + 20 * millisecond))
                << static_cast<int>(c.kind) << " at factor " << c.factor << ", " << phase << " into the hop";
        }
    }
}

// A voice of period `period` samples whose harmonics, all starting in sine
// phase, peak about a 900 Hz formant: pulse-like, with the end of each period
// far below its pulse.
std::vector<float> voice(int period, int frames)
{
    std::vector<float> x(frames, 0.0f);
    // Period 441 gives f0 = 100 Hz and 276 about 159.8 Hz. Harmonics stop below 8 kHz, and their
    // amplitudes follow a Gaussian about 900 Hz of width 500 Hz, divided by k.
    const double f0 = static_cast<double>(kRate) / period;
    for (int k = 1; k * f0 < 8000.0; ++k)
    {
        const double d = (k * f0 - 900.0) / 500.0;
        const double amplitude = 0.3 * std::exp(-d * d) / k;
        for (int i = 0; i < frames; ++i)
            x[i] += static_cast<float>(amplitude * std::sin(2.0 * kPi * k * i / period));
    }
    return x;
}

// A low voice's glottal pulses each rise far above the quiet end of the
// period before them, but not above the pulse a period earlier: none is a
// hit, so no frame is left partly unwarped and the warped voice stays
// periodic: each period within -32 dB of the one before (the frames'
// envelopes, each taken at another phase of the period, keep it from doing
// much better).
TEST_F(FFTSplit, AWarpedSteadyVoiceStaysPeriodic)
{
    const int n = 1024;
    for (const int period : {441, 276})
        for (const float factor : {1.5f, 0.749f})
        {
            Split split(1, n);
            split.detectOnsets();
            split->setFormantFactor(factor);
            split.run({voice(period, 24 * n)}, {n});
            const std::vector<float> both = sum(split.low[0], split.high[0]);
            double change = 0.0;
            double power = 0.0;
            for (int i = 4 * n; i < 22 * n; ++i)
            {
                const double d = static_cast<double>(both[i]) - both[i - period];
                change += d * d;
                power += static_cast<double>(both[i]) * both[i];
            }
            // 6.3e-4 is -32 dB. It compares the energy of the difference from one period back,
            // summed from 4n to 22n, with the signal's own energy.
            EXPECT_LT(change, 6.3e-4 * power) << period << " samples at factor " << factor;
        }
}

TEST_F(FFTSplit, InvalidFormantFactorsAreIgnored)
{
    const int n = 1024;
    const Channels input = {sum(sine(300.0, 0.3, 12 * n), noise(12 * n, 3))};
    Split reference(1, n);
    reference->setFormantFactor(1.5f);
    reference.run(input, {n});

    const float invalid[] = {std::numeric_limits<float>::quiet_NaN(), -1.5f, 0.0f, -0.0f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (float factor : invalid)
    {
        Split split(1, n);
        // The valid 1.5 comes first, so an ignored call must leave 1.5, and the output must match
        // the 1.5 reference bit for bit.
        split->setFormantFactor(1.5f);
        split->setFormantFactor(factor);
        EXPECT_EQ(split->getFormantFactor(), 1.5f) << factor;
        split.run(input, {n});
        EXPECT_EQ(split.low, reference.low) << factor;
        EXPECT_EQ(split.high, reference.high) << factor;
    }
}

TEST_F(FFTSplit, ExtremeFormantFactorsStayFinite)
{
    const int n = 512;
    const Channels input = {sum(sine(300.0, 0.3, 8 * n), noise(8 * n, 4))};
    // Factors run from 1e-30 up to the float maximum, and every output sample of both bands must
    // be finite.
    for (float factor : {1.0e-30f, 1.0e30f, std::numeric_limits<float>::max(), 64.0f})
    {
        Split split(1, n);
        split->setFormantFactor(factor);
        split.run(input, {n});
        for (float s : sum(split.low[0], split.high[0]))
            ASSERT_TRUE(std::isfinite(s)) << factor;
    }
}

TEST_F(FFTSplit, RecoversAfterANonFiniteInputSample)
{
    const int n = 512;
    Channels input = {sine(440.0, 0.5, 16 * n)};
    // A NaN and an infinity three frames in. From 6n on, after every frame that held them has
    // passed, output must be finite again, warped or not.
    input[0][3 * n] = std::numeric_limits<float>::quiet_NaN();
    input[0][3 * n + 1] = std::numeric_limits<float>::infinity();
    for (float factor : {1.0f, 1.3f})
    {
        Split split(1, n);
        split->setFormantFactor(factor);
        split.run(input, {n});
        const std::vector<float> both = sum(split.low[0], split.high[0]);
        for (int i = 6 * n; i < static_cast<int>(both.size()); ++i)
            ASSERT_TRUE(std::isfinite(both[i])) << factor << " " << i;
    }
}

TEST_F(FFTSplit, ResetRestartsTheStreamAndTheFactorButKeepsSettings)
{
    const int n = 512;
    const Channels input = {noise(6 * n, 7), sine(700.0, 0.4, 6 * n)};
    Split fresh(2, n);
    fresh->setCutoffFrequency(3000.0f);
    fresh->setEnvelopeOrder(32);
    fresh.run(input, {300});

    Split used(2, n);
    used->setCutoffFrequency(3000.0f);
    used->setEnvelopeOrder(32);
    used->setFormantFactor(1.7f);
    used.run(input, {n});
    used->reset();
    EXPECT_EQ(used->getFormantFactor(), 1.0f);
    // Settings survive reset: 3000 Hz at frame 512 is 3000 x 512 / 44100 = 34.8 -> bin 34, and the
    // warp start is 512 / 32 = 16. The factor returns to 1.0, the default fresh ran with. Output
    // restarts as fresh's did, though the calls before reset used other sizes.
    EXPECT_EQ(used->getCutoffBin(), 34);
    EXPECT_EQ(used->getEnvelopeOrder(), 32);
    EXPECT_EQ(used->getWarpStart(), 16);
    used.low.clear();
    used.high.clear();
    used.run(input, {300});
    EXPECT_EQ(used.low, fresh.low);
    EXPECT_EQ(used.high, fresh.high);
}

// Silence as -0.0 (kept so by an offset of -0.0) is worked through like any
// signal; as +0.0 over an empty overlap it is skipped. Both must give the same bits in either band, before,
// between and after bursts of noise, warped or not.
TEST_F(FFTSplit, SkippedSilenceGivesTheBitsOfComputedSilence)
{
    const int n = 512;
    const std::vector<float> burst = noise(16 * n, 5);
    for (const float factor : {1.0f, 1.5f})
    {
        Split skipped(2, n);
        Split computed(2, n);
        for (Split* split : {&skipped, &computed})
            (*split)->setFormantFactor(factor);
        // Adding -0.0 changes no value, while adding +0.0 would turn -0.0 results into +0.0. So
        // computed's silence keeps the sign its input gave it.
        computed.offset = -0.0f;
        for (const float zero : {0.0f, -0.0f})
        {
            // Channel 1 is silence of the given sign with noise from 3n to 6n and from 10n to 11n;
            // channel 0 is the same noise in both splits.
            std::vector<float> gated(16 * n, zero);
            std::copy(burst.begin() + 3 * n, burst.begin() + 6 * n, gated.begin() + 3 * n);
            std::copy(burst.begin() + 10 * n, burst.begin() + 11 * n, gated.begin() + 10 * n);
            (std::signbit(zero) ? computed : skipped).run({noise(16 * n, 3), gated}, {300});
        }
        for (const Channels* band : {&skipped.low, &skipped.high})
        {
            const Channels& other = band == &skipped.low ? computed.low : computed.high;
            ASSERT_EQ((*band)[1].size(), other[1].size());
            // Equal floats can still differ in the sign of zero, so signs are compared sample by
            // sample first.
            for (std::size_t i = 0; i < other[1].size(); ++i)
                ASSERT_EQ(std::signbit((*band)[1][i]), std::signbit(other[1][i])) << factor << " " << i;
            EXPECT_EQ((*band)[1], other[1]) << factor;
            EXPECT_EQ((*band)[0], other[0]) << factor;
        }
        // Long after the last burst both bands are silent.
        EXPECT_EQ(maxAbs(skipped.low[1], 13 * n, 15 * n), 0.0);
        EXPECT_EQ(maxAbs(skipped.high[1], 13 * n, 15 * n), 0.0);
    }
}

TEST_F(FFTSplit, ProcessAllocatesNothing)
{
    const int n = 1024;
    Split split(2, n);
    const Channels input = {noise(4 * n, 1), noise(4 * n, 2)};
    std::vector<float*> in = {const_cast<float*>(input[0].data()), const_cast<float*>(input[1].data())};
    Channels low(2, std::vector<float>(6 * n));
    Channels high(2, std::vector<float>(6 * n));
    std::vector<float*> lowOut = {low[0].data(), low[1].data()};
    std::vector<float*> highOut = {high[0].data(), high[1].data()};
    // The counter spans process, each setter, a null drain and reset. None may allocate, even when
    // the factor, order and cutoff change between calls.
    AllocationCounter counter;
    split->process(in.data(), lowOut.data(), highOut.data(), 2 * n, 0.0f);
    split->setFormantFactor(0.7f);
    split->setEnvelopeOrder(200);
    split->setCutoffFrequency(5000.0f);
    split->process(in.data(), lowOut.data(), highOut.data(), 2 * n, 0.0f);
    split->process(nullptr, lowOut.data(), highOut.data(), 0, 0.0f);
    split->reset();
    EXPECT_EQ(counter.total(), 0);
}
} // namespace
