/*
 * Tests the pitch tracker end to end, plus the factories of its analysis and pre-processing parts.
 * harmonicTone builds test signals from 1/k harmonics with optional seeded noise. track feeds a
 * signal to CPitchTrack::process in blocks and keeps a result only when a call writes one. The
 * tests cover creation limits, allocation failure, the timing of the first frame, silence and
 * fundamental accuracy, including a missing fundamental. They also check agreement across input
 * rates, channel counts and call sizes, that refused calls change no state, that process allocates
 * nothing, and the octave check after a pitch jump.
 */
#include "engine/tracker/CPTAnalysisNew.h"
#include "engine/tracker/CPTPreProcess.h"
#include "engine/tracker/CPitchTrack.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HookFailureInjector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
const double kTwoPi = 6.283185307179586;

struct TrackDeleter
{
    // destroyPitchTrack gets the address of a local copy, so the unique_ptr's own pointer is left
    // alone.
    void operator()(CPitchTrack* t) const { destroyPitchTrack(&t); }
};
using Track = std::unique_ptr<CPitchTrack, TrackDeleter>;

Track makeTrack(int rate, int channels, int mode)
{
    CPitchTrack* t = nullptr;
    EXPECT_EQ(createPitchTrack(&t, rate, channels, mode), kStatusOk);
    return Track(t);
}

// Harmonics first..last of f0 with amplitudes falling as 1/k, those that
// stay below 5 kHz and the input's Nyquist frequency; optional white noise
// at noiseDb relative to the tone's RMS.
std::vector<float> harmonicTone(int rate, double f0, double seconds, int first = 1, int last = 10, double noiseDb = -200.0)
{
    // count truncates rate·seconds; 0.6 s at 11025 Hz is 6615 samples.
    const int count = static_cast<int>(rate * seconds);
    std::vector<float> x(static_cast<std::size_t>(count), 0.0f);
    double power = 0.0;
    for (int k = first; k <= last; ++k)
    {
        // The first harmonic at or above min(5000, 0.45·rate) ends the series. With f0 = 1000 at
        // 11025 Hz the limit is 4961.25, so harmonics 1 to 4 are kept.
        if (k * f0 >= std::min(5000.0, 0.45 * rate))
            break;
        const double a = 0.3 / k;
        // power is the mean square of the summed sines, a²/2 each, and sets the noise scale.
        power += a * a / 2.0;
        for (int i = 0; i < count; ++i)
            x[static_cast<std::size_t>(i)] += static_cast<float>(a * std::sin(kTwoPi * k * f0 * i / rate + 0.7 * k));
    }
    std::mt19937 rng(11);
    // The noise standard deviation is the tone RMS times 10^(noiseDb/20); the default of -200 dB
    // scales it by 1e-10. The fixed seed makes every call give the same noise.
    std::normal_distribution<double> gauss(0.0, std::sqrt(power) * std::pow(10.0, noiseDb / 20.0));
    for (float& v : x)
        v += static_cast<float>(gauss(rng));
    return x;
}

// Every analysed result, from calls of block frames.
std::vector<PitchTrackResult> track(CPitchTrack* t, std::vector<float> x, int channels, int block)
{
    std::vector<PitchTrackResult> results;
    const int frames = static_cast<int>(x.size()) / channels;
    for (int done = 0; done < frames; done += block)
    {
        PitchTrackResult out;
        // A spread of -1 marks the result as unwritten. A call that leaves it alone adds nothing
        // to results.
        out.spread = -1.0f;
        // The final block may be shorter than block.
        const int n = std::min(block, frames - done);
        EXPECT_EQ(t->process(x.data() + static_cast<std::size_t>(done) * channels, n, &out), kStatusOk);
        if (out.spread != -1.0f)
            results.push_back(out);
    }
    return results;
}
} // namespace

TEST(PitchTrack, CreationLimits)
{
    struct Case
    {
        int rate;
        int channels;
        int mode;
        VnlStatus expected;
    };
    const Case cases[] = {{7999, 1, 0, kStatusInvalidSampleRate}, {8000, 1, 0, kStatusOk}, {44100, 2, 1, kStatusOk},
                          {44100, 0, 1, kStatusInvalidChannelCount}, {44100, 1, 2, kStatusInvalidArgument},
                          {44100, 1, -1, kStatusInvalidArgument}, {6000000, 1, 0, kStatusInvalidSampleRate}};
    for (const Case& c : cases)
    {
        // Seeded with a non-null value so that a refusal must actively write null.
        CPitchTrack* t = reinterpret_cast<CPitchTrack*>(0x10);
        EXPECT_EQ(createPitchTrack(&t, c.rate, c.channels, c.mode), c.expected) << c.rate;
        EXPECT_EQ(t == nullptr, c.expected != kStatusOk);
        if (t != nullptr)
        {
            EXPECT_EQ(destroyPitchTrack(&t), kStatusOk);
        }
        // A second destroy, on the now-null pointer, is refused with invalid argument.
        EXPECT_EQ(destroyPitchTrack(&t), kStatusInvalidArgument);
    }
    const Track t0 = makeTrack(11025, 1, 0);
    const Track t1 = makeTrack(11025, 1, 1);
    // At 11025 Hz, mode 0 uses frame 2048, hop 256 and window 512, and mode 1 uses frame 8192, hop
    // 128 and window 1024.
    EXPECT_EQ(t0->frameSize(), 2048);
    EXPECT_EQ(t0->hop(), 256);
    EXPECT_EQ(t0->windowLength(), 512);
    EXPECT_EQ(t1->frameSize(), 8192);
    EXPECT_EQ(t1->hop(), 128);
    EXPECT_EQ(t1->windowLength(), 1024);
}

TEST(PitchTrack, EveryFailedAllocationReportsOutOfMemoryWithoutLeaks)
{
    // Raises the failing allocation index until a stereo 48 kHz mode-1 tracker builds. Every
    // earlier failure must report out of memory, leave t null and free everything.
    for (long failAt = 1;; ++failAt)
    {
        HookFailureInjector injector(failAt);
        CPitchTrack* t = nullptr;
        const VnlStatus status = createPitchTrack(&t, 48000, 2, 1);
        if (!injector.failed())
        {
            ASSERT_EQ(status, kStatusOk);
            destroyPitchTrack(&t);
            EXPECT_EQ(injector.liveBlocks(), 0);
            break;
        }
        EXPECT_EQ(status, kStatusOutOfMemory) << failAt;
        EXPECT_EQ(t, nullptr);
        EXPECT_EQ(injector.liveBlocks(), 0) << failAt;
    }
}

TEST(PitchTrack, FirstFrameCompletesAfterOneHop)
{
    for (const int mode : {0, 1})
    {
        const Track t = makeTrack(11025, 1, mode);
        const int needed = t->getHop();
        // At 11025 Hz this is 264 samples in mode 0 and 136 in mode 1.
        EXPECT_EQ(needed, t->hop() + 8) << "the resampler's first look-ahead";
        std::vector<float> x = harmonicTone(11025, 200.0, 0.2);
        PitchTrackResult out;
        out.f0 = -5.0f;
        // One sample short of needed must leave out untouched, and the next single sample
        // completes the first frame.
        ASSERT_EQ(t->process(x.data(), needed - 1, &out), kStatusOk);
        EXPECT_EQ(out.f0, -5.0f) << "no frame yet";
        ASSERT_EQ(t->process(x.data() + needed - 1, 1, &out), kStatusOk);
        EXPECT_NE(out.f0, -5.0f) << "the first frame is analysed";

        // After reset, the same count once more falls one sample short.
        t->reset();
        out.f0 = -5.0f;
        ASSERT_EQ(t->process(x.data(), needed - 1, &out), kStatusOk);
        EXPECT_EQ(out.f0, -5.0f) << "reset starts over";
    }
}

TEST(PitchTrack, SilenceGivesTheFloorValuesAndNoNaN)
{
    // Averaging several channels adds a tiny offset against denormals, which
    // then stands for the level instead of the floor.
    for (const int channels : {1, 2})
        for (const int mode : {0, 1})
        {
            const Track t = makeTrack(44100, channels, mode);
            const std::vector<float> silence(static_cast<std::size_t>(channels * 44100 / 2), 0.0f);
            // Half a second of zeros in 1000-frame blocks. Voicing and f0 must be exactly 0, and
            // the level must stay at the floor or, with two channels, below it.
            const std::vector<PitchTrackResult> results = track(t.get(), silence, channels, 1000);
            ASSERT_FALSE(results.empty());
            for (const PitchTrackResult& r : results)
            {
                EXPECT_EQ(r.voicing, 0.0f);
                EXPECT_EQ(r.f0, 0.0f);
                if (channels == 1)
                    EXPECT_NEAR(r.level, 1e-12f, 1e-17f);
                else
                    EXPECT_LT(r.level, 1e-12f);
                EXPECT_TRUE(std::isfinite(r.spread) && std::isfinite(r.levelChange)) << r.spread << " " << r.levelChange;
            }
        }
}

TEST(PitchTrack, HarmonicTonesGiveTheirFundamental)
{
    struct Mode
    {
        int mode;
        double tolerance;
    };
    // Mode 1 must be within 0.25 Hz and mode 0 within 1 Hz, both without noise and with noise at
    // -20 dB.
    for (const Mode m : {Mode{1, 0.25}, Mode{0, 1.0}})
        for (const double noiseDb : {-200.0, -20.0})
            for (const double f0 : {60.0, 82.4, 110.0, 155.0, 220.0, 330.0, 440.0, 587.0, 800.0, 1000.0})
            {
                const Track t = makeTrack(11025, 1, m.mode);
                const std::vector<PitchTrackResult> results = track(t.get(), harmonicTone(11025, f0, 0.6, 1, 10, noiseDb), 1, 256);
                ASSERT_GT(results.size(), 10u);
                int checked = 0;
                // Only the second half of the results is checked. The 6615 samples go in as 26
                // calls of up to 256.
                for (std::size_t i = results.size() / 2; i < results.size(); ++i, ++checked)
                {
                    EXPECT_GT(results[i].voicing, 0.0f) << f0;
                    EXPECT_NEAR(results[i].f0, f0, m.tolerance) << "mode " << m.mode << " noise " << noiseDb << " frame " << i;
                }
                EXPECT_GT(checked, 3);
            }
}

TEST(PitchTrack, MissingFundamentalGivesNoOctaveError)
{
    for (const int mode : {0, 1})
        for (const double f0 : {100.0, 150.0, 200.0, 300.0})
        {
            const Track t = makeTrack(22050, 1, mode);
            // Only harmonics 2 to 10 are present, so the fundamental itself is missing. The later
            // half of the results must stay within 10% of f0 rather than read a multiple of it.
            const std::vector<PitchTrackResult> results = track(t.get(), harmonicTone(22050, f0, 0.6, 2, 10), 1, 512);
            for (std::size_t i = results.size() / 2; i < results.size(); ++i)
                EXPECT_NEAR(results[i].f0 / f0, 1.0, 0.1) << "mode " << mode << " f0 " << f0 << " frame " << i;
        }
}

TEST(PitchTrack, InputRatesAndChannelsAgree)
{
    for (const int rate : {8000, 22050, 44100, 48000, 96000})
    {
        const Track t = makeTrack(rate, 2, 1);
        const std::vector<float> mono = harmonicTone(rate, 196.0, 0.5);
        std::vector<float> stereo(2 * mono.size());
        for (std::size_t i = 0; i < mono.size(); ++i)
            stereo[2 * i] = stereo[2 * i + 1] = mono[i];
        const std::vector<PitchTrackResult> results = track(t.get(), stereo, 2, 1024);
        ASSERT_FALSE(results.empty());
        EXPECT_NEAR(results.back().f0, 196.0, 0.25) << rate;
    }
}

TEST(PitchTrack, LargeCallsBelowTheAnalysisRateStayInsideTheirBuffers)
{
    // 16384 frames at 8000 Hz become about 22600 samples at 11025 Hz: more
    // than the caller's buffer and than the ring.
    const Track whole = makeTrack(8000, 1, 1);
    const Track pieces = makeTrack(8000, 1, 1);
    std::vector<float> x = harmonicTone(8000, 240.0, 16384.0 / 8000.0);
    ASSERT_EQ(x.size(), 16384u);
    PitchTrackResult a;
    // One call of 16384 frames, the largest size accepted here, is compared with 512-frame calls.
    // The last result of each must agree in f0 and level.
    ASSERT_EQ(whole->process(x.data(), 16384, &a), kStatusOk);
    const std::vector<PitchTrackResult> split = track(pieces.get(), x, 1, 512);
    ASSERT_FALSE(split.empty());
    EXPECT_NEAR(a.f0, 240.0, 0.25);
    EXPECT_NEAR(a.f0, split.back().f0, 0.01);
    EXPECT_NEAR(a.level, split.back().level, 1e-4f);
}

TEST(PitchTrack, RefusedCallsConsumeNothing)
{
    const Track refused = makeTrack(44100, 1, 0);
    const Track plain = makeTrack(44100, 1, 0);
    std::vector<float> x = harmonicTone(44100, 300.0, 0.5);
    std::vector<float> big(16385, 0.5f);
    PitchTrackResult out;
    out.f0 = -3.0f;
    // 16385 frames is one more than the largest call accepted elsewhere. Each refused call must
    // leave out untouched.
    EXPECT_EQ(refused->process(big.data(), 16385, &out), kStatusInvalidArgument);
    EXPECT_EQ(refused->process(big.data(), -1, &out), kStatusInvalidArgument);
    EXPECT_EQ(refused->process(nullptr, 10, &out), kStatusInvalidArgument);
    EXPECT_EQ(refused->process(big.data(), 10, nullptr), kStatusInvalidArgument);
    EXPECT_EQ(out.f0, -3.0f);
    // A tracker that refused four calls must then give exactly the results of a fresh one, so the
    // refusals changed no state.
    const std::vector<PitchTrackResult> a = track(refused.get(), x, 1, 700);
    const std::vector<PitchTrackResult> b = track(plain.get(), x, 1, 700);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].f0, b[i].f0);
        EXPECT_EQ(a[i].level, b[i].level);
    }
}

TEST(PitchTrack, ProcessAllocatesNothing)
{
    const Track t = makeTrack(48000, 2, 1);
    std::vector<float> x(2 * 16384, 0.1f);
    PitchTrackResult out;
    const AllocationCounter counter;
    // The largest accepted call, 16384 stereo frames at 48 kHz, and a small one, both counted
    // after construction.
    t->process(x.data(), 16384, &out);
    t->process(x.data(), 100, &out);
    EXPECT_EQ(counter.total(), 0);
}

TEST(PitchTrack, PartsRefuseBadArguments)
{
    CPTAnalysisNew* analysis = reinterpret_cast<CPTAnalysisNew*>(0x10);
    // The accepted pair, 2048 and 512, matches mode 0's frame size and window length at 11025 Hz.
    // 1000 with 512 and 2048 with 4096 are refused, and a refusal nulls the pre-seeded pointer.
    EXPECT_EQ(createPTAnalysis(&analysis, 11025, 1000, 512), kStatusInvalidArgument);
    EXPECT_EQ(analysis, nullptr);
    EXPECT_EQ(createPTAnalysis(&analysis, 11025, 2048, 4096), kStatusInvalidArgument);
    EXPECT_EQ(createPTAnalysis(&analysis, 11025, 2048, 512), kStatusOk);
    EXPECT_EQ(destroyObject(&analysis), kStatusOk);
    CPTPreProcess* pre = nullptr;
    EXPECT_EQ(createPTPreProcess(&pre, 44100, 0), kStatusInvalidChannelCount);
    // pre is null after the refused create, and destroying it then reports invalid argument.
    EXPECT_EQ(destroyPTPreProcess(&pre), kStatusInvalidArgument);
}

TEST(PitchTrack, OctaveCheckKeepsTheLowerOctaveAfterAJump)
{
    // The second half keeps only faint odd harmonics of 200 Hz: on its own it
    // reads as 400 Hz, but right after a 200 Hz tone the jump of the product
    // peak above 1.8 times the recent f0, with the harmonic sum at half its
    // bin, holds the lower octave.
    const int n = 11025;
    // Phase and the switch to faint odd harmonics use the absolute sample index i, so signal(n/2,
    // n) is exactly the second half of signal(0, n).
    auto signal = [](int from, int to) {
        std::vector<float> x(static_cast<std::size_t>(to - from), 0.0f);
        for (int i = from; i < to; ++i)
            for (int k = 1; k * 200.0 < 5000.0; ++k)
            {
                const double a = (0.3 / k) * (i >= 11025 / 2 && k % 2 == 1 ? 0.2 : 1.0);
                x[static_cast<std::size_t>(i - from)] += static_cast<float>(a * std::sin(kTwoPi * k * 200.0 * i / 11025 + 0.7 * k));
            }
        return x;
    };
    for (const int mode : {0, 1})
    {
        const Track continued = makeTrack(11025, 1, mode);
        const std::vector<PitchTrackResult> after = track(continued.get(), signal(0, n), 1, 256);
        // Only the last quarter of the continued run is checked, well after the change at the
        // midpoint.
        for (std::size_t i = after.size() * 3 / 4; i < after.size(); ++i)
            EXPECT_NEAR(after[i].f0, 200.0, 1.0) << "mode " << mode << " frame " << i;
        const Track fresh = makeTrack(11025, 1, mode);
        const std::vector<PitchTrackResult> alone = track(fresh.get(), signal(n / 2, n), 1, 256);
        // Started fresh on the second half, the tracker has no recent f0 and reads 400 Hz.
        EXPECT_NEAR(alone.back().f0, 400.0, 1.0) << "mode " << mode;
    }
}
