/*
 * Exercises the resampler through its C-style calls. createResampler and destroyResampler build
 * and free a CResampleBase, resampleProcess turns interleaved input at an input-per-output ratio
 * into as many output frames as its look-ahead allows, and resampleInputFramesFor reports how much
 * input a wanted output count needs. The Resampler alias ties each create to a destroy, and
 * runSplit drives one object through a sequence of call sizes and joins the outputs. Kind 0 works
 * on float samples and kind 1 on 16-bit integers.
 */
#include "engine/resample/CResampleBase.h"
#include "engine/resample/CResampleFloat.h"
#include "engine/resample/CResampleInt.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HookFailureInjector.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace
{
struct ResamplerDeleter
{
    // destroyResampler takes the pointer's address and the factory test shows it leaves null. It
    // also returns kStatusOk for a null pointer, so an empty Resampler from a failed create goes
    // through it too.
    void operator()(CResampleBase* r) const { destroyResampler(&r); }
};
using Resampler = std::unique_ptr<CResampleBase, ResamplerDeleter>;

Resampler makeResampler(int channels = 1, int maxFrames = 4096, int kind = 0, int quality = 3)
{
    CResampleBase* r = nullptr;
    // Defaults are one channel, 4096 frames per call, float kind 0 and quality 3. EXPECT rather
    // than ASSERT records a failed create and still returns, handing back an empty Resampler.
    EXPECT_EQ(createResampler(&r, quality, maxFrames, channels, kind, 1), kStatusOk);
    return Resampler(r);
}

// Feeds input in calls of the given sizes (cycled) at inPerOut and collects
// every output frame.
std::vector<float> runSplit(CResampleBase* r, const std::vector<float>& input, int channels, float inPerOut,
                            const std::vector<int>& sizes)
{
    std::vector<float> output;
    // Room for 600 output frames per input frame of the largest call, far more than the ratios
    // passed to this helper produce.
    std::vector<float> block(static_cast<std::size_t>(r->maxFrames() * channels * 600 + 64));
    const int frames = static_cast<int>(input.size()) / channels;
    std::size_t call = 0;
    for (int done = 0; done < frames; ++call)
    {
        // Sizes cycle through the list and the last call is cut to the frames left, so the whole
        // input is fed exactly once whatever the sizes.
        const int n = std::min(sizes[call % sizes.size()], frames - done);
        const int produced =
            resampleProcess(r, input.data() + static_cast<std::size_t>(done) * channels, block.data(), inPerOut, 1.0f, channels, n);
        // produced counts frames, so produced × channels interleaved samples are kept.
        output.insert(output.end(), block.begin(), block.begin() + produced * channels);
        done += n;
    }
    return output;
}

std::vector<int> randomSizes(unsigned seed, int smallest, int largest)
{
    // A fixed seed gives the same 64 sizes on every run; runSplit cycles through them.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> size(smallest, largest);
    std::vector<int> sizes(64);
    for (int& s : sizes)
        s = size(rng);
    return sizes;
}
} // namespace

TEST(Resampler, FactoryRefusesBadArgumentsAndLeavesThePointer)
{
    struct Case
    {
        int quality;
        int kind;
        VnlStatus expected;
    };
    // Qualities 0 and 121 are refused and 1 and 120 accepted. Kinds other than 0 and 1 are
    // expected to report out of memory rather than an invalid argument.
    const Case cases[] = {{0, 0, kStatusInvalidArgument}, {121, 0, kStatusInvalidArgument}, {2, 2, kStatusOutOfMemory},
                          {3, -1, kStatusOutOfMemory},    {1, 0, kStatusOk},                 {120, 1, kStatusOk}};
    for (const Case& c : cases)
    {
        // A non-null value that is only compared, never dereferenced. A failed create must leave
        // it untouched, and a successful create followed by destroy must leave null.
        auto* const marker = reinterpret_cast<CResampleBase*>(0x10);
        CResampleBase* r = marker;
        EXPECT_EQ(createResampler(&r, c.quality, 256, 2, c.kind, 0), c.expected) << c.quality << " " << c.kind;
        if (c.expected == kStatusOk)
            EXPECT_EQ(destroyResampler(&r), kStatusOk);
        else
            EXPECT_EQ(r, marker);
        EXPECT_TRUE(r == nullptr || r == marker);
    }
    CResampleBase* none = nullptr;
    EXPECT_EQ(destroyResampler(&none), kStatusOk);
    EXPECT_EQ(destroyResampler(nullptr), kStatusOk);
}

TEST(Resampler, EveryFailedAllocationReportsOutOfMemoryWithoutLeaks)
{
    for (const int kind : {0, 1})
    {
        // Raising failAt by one each round fails each allocation of the create in turn. The loop
        // ends once the create needs fewer allocations than failAt and succeeds.
        for (long failAt = 1;; ++failAt)
        {
            HookFailureInjector injector(failAt);
            CResampleBase* r = nullptr;
            const VnlStatus status = createResampler(&r, 3, 512, 2, kind, 0);
            if (!injector.failed())
            {
                EXPECT_EQ(status, kStatusOk);
                destroyResampler(&r);
                EXPECT_EQ(injector.liveBlocks(), 0);
                break;
            }
            EXPECT_EQ(status, kStatusOutOfMemory) << failAt;
            // r started null and must stay null, so no partly built object is handed out.
            // liveBlocks at zero shows that whatever the create had allocated before the failure
            // was freed.
            EXPECT_EQ(r, nullptr);
            EXPECT_EQ(injector.liveBlocks(), 0) << failAt;
        }
    }
}

TEST(Resampler, TableStartsAtTheRollOffAndEndsWithZeroStep)
{
    const Resampler r = makeResampler();
    const auto* f = static_cast<const CResampleFloat*>(r.get());
    // Quality 3 starts its table at the roll-off value 0.90234375, the peak of the stretched sinc.
    EXPECT_EQ(f->impulse()[0], 0.90234375f);
    // Each delta entry is the step to the next table entry. After the last entry there is no next
    // one, so its step is zero.
    EXPECT_EQ(f->impulseDelta()[767], 0.0f);
    // Zero crossings of the stretched sinc lie at multiples of 256 / roll-off entries.
    EXPECT_NEAR(f->impulse()[284], 0.0f, 2e-3f);
    // 256 / 0.90234375 ≈ 283.7 entries per crossing, so the first zero lands at entry 284 and the
    // second, 567.4, at entry 567.
    EXPECT_NEAR(f->impulse()[567], 0.0f, 2e-3f);
    const Resampler r16 = makeResampler(1, 256, 1);
    // The float peak scaled to 16 bits is 0.90234375 × 32767 ≈ 29567.1, which the integer table
    // holds as 29567.
    EXPECT_EQ(static_cast<const CResampleInt*>(r16.get())->impulse()[0], 29567);
}

TEST(Resampler, CountsFollowTheReachAndTheRatio)
{
    struct Case
    {
        float inPerOut;
        std::vector<int> counts;
        int reach;
    };
    // At ratio 1 the first call gives 1024 − 8 = 1016, holding back the reach as look-ahead, and
    // later calls give 1024. Ratio 2 halves these counts and 0.5 doubles them. At 499 the reach of
    // 1997 exceeds one 1024-frame call, so the first call gives nothing.
    const Case cases[] = {{1.0f, {1016, 1024, 1024, 1024}, 8},
                          {2.0f, {508, 512, 512, 512}, 9},
                          {0.5f, {2032, 2048, 2048}, 8},
                          {1.4983071f, {679, 684, 683, 683}, 8},
                          {7.3f, {137, 141, 140, 140}, 30},
                          {499.0f, {0, 1, 3, 2}, 1997}};
    for (const Case& c : cases)
    {
        const Resampler r = makeResampler(1, 1024);
        const std::vector<float> in(1024, 0.25f);
        std::vector<float> out(4096);
        for (const int expected : c.counts)
            EXPECT_EQ(resampleProcess(r.get(), in.data(), out.data(), c.inPerOut, 1.0f, 1, 1024), expected) << c.inPerOut;
        // The cases fit reach = max(8, (quality + 1) × inPerOut + 1) rounded down at quality 3.
        // For example, 4 × 7.3 + 1 = 30.2 gives 30, and 4 × 1.498 + 1 ≈ 7 stays at 8.
        EXPECT_EQ(r->reach(), c.reach);
        // lastOutputCount reports the count of the most recent call only.
        EXPECT_EQ(r->lastOutputCount(), c.counts.back());
    }
}

TEST(Resampler, AtRatioOneQualityThreeIsAFiveTapFilter)
{
    const Resampler r = makeResampler(1, 1024);
    std::vector<float> in(1024, 0.0f);
    in[100] = 1.0f;
    // Filling with 99 makes any output position the call leaves unwritten stand out against the
    // expected zeros.
    std::vector<float> out(1024, 99.0f);
    ASSERT_EQ(resampleProcess(r.get(), in.data(), out.data(), 1.0f, 1.0f, 1, 1024), 1016);
    // The taps are centred on frame 100, so at ratio 1 output j lines up with input j. They sum to
    // about 0.9893, the 0.99 gain used by the sine checks below.
    const float taps[] = {-0.010613f, 0.058560f, 0.893320f, 0.058560f, -0.010613f};
    for (int j = 0; j < 1016; ++j)
    {
        const float expected = (j >= 98 && j <= 102) ? taps[j - 98] : 0.0f;
        EXPECT_NEAR(out[static_cast<std::size_t>(j)], expected, 1e-6f) << j;
    }
}

TEST(Resampler, InputEstimateDeliversTheRequestedOutputs)
{
    for (const float inPerOut : {1.0f, 2.0f, 0.5f, 1.37f, 0.73f, 3.0f})
    {
        const Resampler r = makeResampler(2, 4096);
        std::vector<float> in(8192, 0.0f);
        std::vector<float> out(16384);
        for (const int wanted : {500, 256, 333, 1, 700})
        {
            // The estimate is taken on a stream already fed by earlier rounds, so it must account
            // for the fractional position and look-ahead left behind.
            const int needed = resampleInputFramesFor(r.get(), wanted, inPerOut, 1.0f);
            ASSERT_LE(needed, 4096);
            EXPECT_GE(resampleProcess(r.get(), in.data(), out.data(), inPerOut, 1.0f, 2, needed), wanted) << inPerOut;
        }
    }
    const Resampler r = makeResampler(1, 1024);
    // On a fresh object, wanted × ratio + reach: 1016 + 8 = 1024 at ratio 1, and 508 × 2 + 9 =
    // 1025 at ratio 2.
    EXPECT_EQ(resampleInputFramesFor(r.get(), 1016, 1.0f, 1.0f), 1024);
    EXPECT_EQ(resampleInputFramesFor(r.get(), 508, 2.0f, 1.0f), 1025);
    // A null resampler yields 0 rather than an estimate.
    EXPECT_EQ(resampleInputFramesFor(nullptr, 10, 1.0f, 1.0f), 0);
}

TEST(Resampler, SineKeepsItsFrequencyScaledByTheRatio)
{
    const double cycles = 0.0371;
    for (const float inPerOut : {0.5f, 0.8f, 1.0f, 1.25f, 1.5f, 2.0f, 3.3f})
    {
        const Resampler r = makeResampler(1, 1024);
        const std::vector<float> in = SineFit::tone(16384, cycles);
        const std::vector<float> out = runSplit(r.get(), in, 1, inPerOut, {1024});
        const int skip = 64;
        // The first 64 outputs are skipped as start-up, and at most 8192 are fitted.
        const int count = std::min<int>(8192, static_cast<int>(out.size()) - skip);
        // The output frequency is the input's times inPerOut. For example, 0.0371 × 3.3 ≈ 0.122
        // cycles per output frame, still below half.
        const double expected = cycles * inPerOut;
        EXPECT_NEAR(SineFit::frequency(out.data() + skip, count, expected) / expected, 1.0, 1e-6) << inPerOut;
        // The short quality-3 filter droops by up to 2 % at a quarter of its cut-off.
        EXPECT_NEAR(SineFit::amplitude(out.data() + skip, count, expected) / 0.5, 0.99, 0.02) << inPerOut;
    }
}

TEST(Resampler, AnySplitOfTheInputGivesTheOutputOfOneLongCall)
{
    // Ratios whose steps are exact binary fractions keep the positions exact
    // in any split; the others may differ in the last bits of a position.
    struct Case
    {
        float inPerOut;
        float tolerance;
    };
    const Case cases[] = {{1.0f, 0.0f}, {2.0f, 0.0f}, {0.5f, 0.0f}, {1.5f, 0.0f}, {0.75f, 0.0f}, {1.37f, 1e-5f}, {0.7312f, 1e-5f}};
    const int frames = 6000;
    const int later = 64;
    const std::vector<float> longer = SineFit::tone(2 * (frames + later), 0.011, 0.8);
    // in is the start of longer, so the extended reference sees the same signal continued by 64
    // more frames.
    const std::vector<float> in(longer.begin(), longer.begin() + 2 * frames);
    for (const Case& c : cases)
    {
        const Resampler whole = makeResampler(2, 16384);
        const long wholeFrames = static_cast<long>(runSplit(whole.get(), in, 2, c.inPerOut, {frames}).size()) / 2;
        // Outputs of a split that run further than one long call must still
        // be those that later input confirms: no output reads undelivered frames.
        const Resampler extended = makeResampler(2, 16384);
        const std::vector<float> reference = runSplit(extended.get(), longer, 2, c.inPerOut, {frames + later});
        // Counts may differ by a few frames at the split's end, e.g. 2 × 2 + 1 = 5 at ratio 0.5
        // and 2 + 1 = 3 at ratio 1.5.
        const long slack = static_cast<long>(2.0f * std::max(1.0f, 1.0f / c.inPerOut)) + 1;
        for (const unsigned seed : {1u, 2u, 3u, 4u})
        {
            const Resampler split = makeResampler(2, 16384);
            const std::vector<float> pieces = runSplit(split.get(), in, 2, c.inPerOut, randomSizes(seed, 1, 300));
            EXPECT_LE(std::labs(static_cast<long>(pieces.size()) / 2 - wholeFrames), slack) << c.inPerOut;
            // A split must never produce more outputs than the longer input confirms, so the
            // comparison below stays within the reference.
            ASSERT_LE(pieces.size(), reference.size());
            float worst = 0.0f;
            for (std::size_t i = 0; i < pieces.size(); ++i)
                worst = std::max(worst, std::fabs(pieces[i] - reference[i]));
            EXPECT_LE(worst, c.tolerance) << c.inPerOut << " seed " << seed;
        }
    }
}

// Hosts hand over more channels than they use: a silent channel comes out as
// +0.0 and every other one exactly as it does on its own, whichever channels
// sound, with -0.0 and a lone tiny sample counting as sound.
TEST(Resampler, EachChannelAmongSilentOnesComesOutAsItDoesAlone)
{
    const int frames = 3000;
    const std::vector<float> tone = SineFit::tone(frames, 0.013, 0.7);
    struct Case
    {
        int channels;
        std::vector<int> voiced;
    };
    const Case cases[] = {{3, {1}}, {4, {0}}, {4, {3}}, {8, {0, 1}}, {8, {2, 7}}, {12, {5}}, {12, {}}};
    for (const Case& c : cases)
        for (const float inPerOut : {1.5f, 0.75f})
        {
            std::vector<std::vector<float>> channels(static_cast<std::size_t>(c.channels), std::vector<float>(frames, 0.0f));
            for (const int v : c.voiced)
                channels[v] = tone;
            // The channel after the last voiced one holds -0.0, the one after that a single tiny sample late on.
            const int negativeZero = c.voiced.empty() ? -1 : (c.voiced.back() + 1) % c.channels;
            const int tiny = c.voiced.empty() ? -1 : (c.voiced.back() + 2) % c.channels;
            if (negativeZero >= 0 && std::find(c.voiced.begin(), c.voiced.end(), negativeZero) == c.voiced.end())
                std::fill(channels[negativeZero].begin(), channels[negativeZero].end(), -0.0f);
            if (tiny >= 0 && std::find(c.voiced.begin(), c.voiced.end(), tiny) == c.voiced.end() && tiny != negativeZero)
                channels[tiny][2 * frames / 3] = 1.0e-30f;
            std::vector<float> interleaved(static_cast<std::size_t>(c.channels * frames));
            for (int i = 0; i < frames; ++i)
                for (int ch = 0; ch < c.channels; ++ch)
                    interleaved[static_cast<std::size_t>(i * c.channels + ch)] = channels[ch][i];
            const Resampler together = makeResampler(c.channels);
            const std::vector<float> out = runSplit(together.get(), interleaved, c.channels, inPerOut, {512});
            for (int ch = 0; ch < c.channels; ++ch)
            {
                const Resampler alone = makeResampler(1);
                const std::vector<float> expected = runSplit(alone.get(), channels[ch], 1, inPerOut, {512});
                // Every channel must give the same number of frames as it does alone.
                ASSERT_EQ(out.size(), expected.size() * c.channels);
                for (std::size_t i = 0; i < expected.size(); ++i)
                {
                    const float got = out[i * c.channels + ch];
                    // The sign is compared separately because == treats -0.0 and +0.0 as equal.
                    ASSERT_EQ(std::signbit(got), std::signbit(expected[i])) << c.channels << " channels, channel " << ch << ", frame " << i;
                    ASSERT_EQ(got, expected[i]) << c.channels << " channels, channel " << ch << ", frame " << i;
                }
            }
        }
}

TEST(Resampler, ShortFirstCallsWaitForTheLookAhead)
{
    const Resampler r = makeResampler(1, 1024);
    const std::vector<float> in = SineFit::tone(1024, 0.02);
    std::vector<float> out(2048);
    // Five frames are fewer than the reach of 8, so both calls give nothing and only fill the
    // look-ahead.
    EXPECT_EQ(resampleProcess(r.get(), in.data(), out.data(), 1.0f, 1.0f, 1, 3), 0);
    EXPECT_EQ(resampleProcess(r.get(), in.data() + 3, out.data(), 1.0f, 1.0f, 1, 2), 0);
    // Ten outputs need 10 + 8 = 18 frames, and 5 are already held, so 13 more are needed.
    EXPECT_EQ(resampleInputFramesFor(r.get(), 10, 1.0f, 1.0f), 13);
    // After 1024 frames in total, the output count matches that of one 1024-frame call.
    EXPECT_EQ(resampleProcess(r.get(), in.data() + 5, out.data(), 1.0f, 1.0f, 1, 1019), 1016);
}

TEST(Resampler, RatioChangesKeepTheOutputOnTheInputPosition)
{
    const double cycles = 0.01;
    const Resampler r = makeResampler(1, 512);
    const std::vector<float> in = SineFit::tone(512 * 12, cycles);
    const float ratios[] = {1.0f, 1.0f, 2.0f, 2.0f, 1.3f, 0.6f, 1.0f, 4.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<float> out(4096);
    double position = 0.0;
    float worst = 0.0f;
    for (int call = 0; call < 12; ++call)
    {
        const float inPerOut = ratios[call];
        const int produced = resampleProcess(r.get(), in.data() + call * 512, out.data(), inPerOut, 1.0f, 1, 512);
        // Each output's input position advances by the ratio in force when it was made, tracking
        // the object's position across ratio changes.
        for (int j = 0; j < produced; ++j, position += inPerOut)
        {
            // Past the start, the output is the filtered sine at its position.
            if (position > 8.0)
                worst = std::max(worst, std::fabs(out[static_cast<std::size_t>(j)] -
                                                  static_cast<float>(0.5 * 0.99 * std::sin(6.283185307179586 * cycles * position))));
        }
    }
    EXPECT_LT(worst, 2e-3f);
    // The widest reach, 4 × 4 + 1 = 17 from ratio 4, stays after the ratio returns to 1. Only
    // reset brings it back to 8.
    EXPECT_EQ(r->reach(), 17) << "a ratio that falls back keeps the wider reach";
    r->reset();
    EXPECT_EQ(r->reach(), 8);
}

TEST(Resampler, InPlaceAndResetRepeatTheFirstRun)
{
    const std::vector<float> in = SineFit::tone(2 * 800, 0.03);
    const Resampler r = makeResampler(2, 800);
    std::vector<float> separate(4000);
    const int count = resampleProcess(r.get(), in.data(), separate.data(), 1.7f, 1.0f, 2, 800);
    // The in-place run must match the separate run exactly, so reset has to restore the full
    // initial state.
    r->reset();
    std::vector<float> inPlace = in;
    inPlace.resize(4000);
    // Here the output overwrites the same buffer the input is read from as the call proceeds.
    ASSERT_EQ(resampleProcess(r.get(), inPlace.data(), inPlace.data(), 1.7f, 1.0f, 2, 800), count);
    for (int i = 0; i < 2 * count; ++i)
        EXPECT_EQ(inPlace[static_cast<std::size_t>(i)], separate[static_cast<std::size_t>(i)]) << i;
}

TEST(Resampler, CallsOutsideTheLimitsConsumeNothing)
{
    const std::vector<float> in = SineFit::tone(2 * 1024, 0.02);
    const Resampler guarded = makeResampler(2, 512);
    const Resampler plain = makeResampler(2, 512);
    std::vector<float> a(1 << 20);
    std::vector<float> b(1 << 20);
    // Each call breaks one limit: a channel count other than the object's, more than 512 frames,
    // negative frames, a ratio beyond the supported range, a fifth argument of 600 or 0, or a NaN
    // ratio. Each must return 0.
    EXPECT_EQ(resampleProcess(guarded.get(), in.data(), a.data(), 1.0f, 1.0f, 1, 256), 0);
    EXPECT_EQ(resampleProcess(guarded.get(), in.data(), a.data(), 1.0f, 1.0f, 2, 513), 0);
    EXPECT_EQ(resampleProcess(guarded.get(), in.data(), a.data(), 1.0f, 1.0f, 2, -1), 0);
    EXPECT_EQ(resampleProcess(guarded.get(), in.data(), a.data(), 600.0f, 1.0f, 2, 256), 0);
    EXPECT_EQ(resampleProcess(guarded.get(), in.data(), a.data(), 1.0f, 600.0f, 2, 256), 0);
    EXPECT_EQ(resampleProcess(guarded.get(), in.data(), a.data(), 1.0f, 0.0f, 2, 256), 0);
    EXPECT_EQ(resampleProcess(guarded.get(), in.data(), a.data(), NAN, 1.0f, 2, 256), 0);
    EXPECT_EQ(resampleInputFramesFor(guarded.get(), 100, NAN, 1.0f), 0);
    // Matching a fresh object call for call shows the refused calls changed no state.
    for (int call = 0; call < 4; ++call)
    {
        const int na = resampleProcess(guarded.get(), in.data() + call * 512, a.data(), 1.5f, 1.0f, 2, 256);
        const int nb = resampleProcess(plain.get(), in.data() + call * 512, b.data(), 1.5f, 1.0f, 2, 256);
        ASSERT_EQ(na, nb);
        for (int i = 0; i < 2 * na; ++i)
            ASSERT_EQ(a[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(i)]);
    }
}

TEST(Resampler, ExtremeRatiosStayInsideTheBuffer)
{
    const std::vector<float> in = SineFit::tone(2 * 4096, 0.001);
    for (const int quality : {1, 3, 120})
    {
        const Resampler r = makeResampler(2, 4096, 0, quality);
        // At a ratio of 1/500 each input frame yields up to 500 outputs, so the buffer holds 500
        // frames per input frame plus a margin.
        std::vector<float> out(2 * 4096 * 500 + 64);
        for (const float inPerOut : {500.0f, 1.0f / 500.0f, 500.0f, 1.0f})
            for (int call = 0; call < 3; ++call)
                resampleProcess(r.get(), in.data(), out.data(), inPerOut, 1.0f, 2, 4096);
        // The reach keeps its widest value from ratio 500, (quality + 1) × 500 + 1, e.g. 2001 at
        // quality 3, allowing one for rounding.
        EXPECT_NEAR(r->reach(), (quality + 1) * 500 + 1, 1);
    }
}

TEST(Resampler, ProcessAllocatesNothing)
{
    const Resampler f = makeResampler(2, 1024);
    const Resampler i = makeResampler(2, 1024, 1);
    const std::vector<float> in(2048, 0.1f);
    const std::vector<std::int16_t> in16(2048, 1000);
    std::vector<float> out(8192);
    std::vector<std::int16_t> out16(8192);
    // The counter starts after the resamplers are built, so only allocations made while processing
    // are counted.
    const AllocationCounter counter;
    for (const float inPerOut : {1.0f, 0.5f, 2.0f, 1.3f})
    {
        resampleProcess(f.get(), in.data(), out.data(), inPerOut, 1.0f, 2, 1024);
        resampleProcess(i.get(), in16.data(), out16.data(), inPerOut, 1.0f, 2, 1024);
    }
    EXPECT_EQ(counter.total(), 0);
}

TEST(ResamplerInt, FollowsTheFloatConverterWithinItsResolution)
{
    for (const float inPerOut : {1.0f, 0.75f, 2.0f})
    {
        const Resampler f = makeResampler(1, 1024);
        const Resampler i = makeResampler(1, 1024, 1);
        const std::vector<float> in = SineFit::tone(1024, 0.021, 0.7);
        std::vector<std::int16_t> in16(1024);
        for (std::size_t k = 0; k < in.size(); ++k)
            in16[k] = static_cast<std::int16_t>(std::lround(in[k] * 32767.0f));
        std::vector<float> out(4096);
        std::vector<std::int16_t> out16(4096);
        const int n = resampleProcess(f.get(), in.data(), out.data(), inPerOut, 1.0f, 1, 1024);
        ASSERT_EQ(resampleProcess(i.get(), in16.data(), out16.data(), inPerOut, 1.0f, 1, 1024), n);
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(out16[static_cast<std::size_t>(k)] / 32767.0f, out[static_cast<std::size_t>(k)], 6e-4f) << k;
    }
}

TEST(ResamplerInt, OvershootNearFullScaleSaturates)
{
    const Resampler r = makeResampler(1, 1024, 1);
    std::vector<std::int16_t> in(1024);
    for (std::size_t k = 0; k < in.size(); ++k)
        in[k] = (k / 16) % 2 == 0 ? INT16_MAX : INT16_MIN;
    std::vector<std::int16_t> out(4096);
    const int n = resampleProcess(r.get(), in.data(), out.data(), 0.75f, 1.0f, 1, 1024);
    int clipped = 0;
    for (int k = 8; k < n; ++k)
    {
        const double position = k * 0.75;
        // Output k sits at input position k × 0.75. half is that position within the 32-sample
        // period: 0–15 positive, 16–31 negative, with two samples kept clear of each edge.
        const int half = static_cast<int>(position) % 32;
        // Well inside each half period the output keeps the input's sign.
        if (half >= 2 && half <= 13)
        {
            EXPECT_GT(out[static_cast<std::size_t>(k)], 0) << k;
        }
        if (half >= 18 && half <= 29)
        {
            EXPECT_LT(out[static_cast<std::size_t>(k)], 0) << k;
        }
        // Outputs held at the limits show the overshoot saturating. A wrapped value would also
        // flip the sign and fail the checks above.
        clipped += out[static_cast<std::size_t>(k)] == INT16_MAX || out[static_cast<std::size_t>(k)] == INT16_MIN;
    }
    EXPECT_GT(clipped, 0);
}
