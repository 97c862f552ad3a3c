#include "engine/pvoc/CPhaseVocoderCore.h"
#include "tests/support/HookFailureInjector.h"
#include "tests/support/SignalGenerator.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace
{
constexpr int kFft = 4096;
constexpr int kHop = 512;

struct CoreDeleter
{
    void operator()(CPhaseVocoderCore* core) const { destroyPhaseVocoderCore(core); }
};
using CorePtr = std::unique_ptr<CPhaseVocoderCore, CoreDeleter>;

CorePtr makeCore(int channels, int outputHop = kHop)
{
    CPhaseVocoderCore* core = nullptr;
    EXPECT_EQ(createPhaseVocoderCore(&core), kStatusOk);
    EXPECT_EQ(core->initialise(kFft, outputHop, kHop, outputHop, 1, channels), kStatusOk);
    return CorePtr(core);
}

// Feeds per-channel signals to the core one hop at a time, as the
// stretcher does; `inspect` runs after every frame.
class CoreDriver
{
public:
    CoreDriver(CPhaseVocoderCore& core, std::vector<std::vector<float>> signals, int outputHop, int inputHop = kHop)
        : m_core(core), m_signals(std::move(signals)),
          m_output(m_signals.size(), std::vector<float>(static_cast<std::size_t>(outputHop))), m_inputHop(inputHop)
    {
    }

    template <class Inspect>
    void hop(Inspect inspect)
    {
        std::vector<const float*> in;
        std::vector<float*> out;
        for (std::size_t c = 0; c < m_signals.size(); ++c)
        {
            in.push_back(m_signals[c].data() + m_position);
            out.push_back(m_output[c].data());
        }
        m_core.processFrame(in.data(), out.data());
        inspect();
        m_position += m_inputHop;
    }

    void hop()
    {
        hop([] {});
    }

private:
    CPhaseVocoderCore& m_core;
    std::vector<std::vector<float>> m_signals;
    std::vector<std::vector<float>> m_output;
    const int m_inputHop;
    int m_position = 0;
};

std::vector<float> sines(int count, std::initializer_list<double> frequencies, double phase)
{
    std::vector<float> x(static_cast<std::size_t>(count), 0.0f);
    for (double f : frequencies)
    {
        const std::vector<float> tone = SineFit::tone(count, f, 0.2, phase * f * 100.0);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] += tone[i];
    }
    return x;
}
} // namespace

TEST(PhaseVocoderCore, RefusesSizesItCannotProcess)
{
    struct Case
    {
        int window, outputHop, inputHop, normHop, oversampling, channels;
    };
    const Case cases[] = {{3000, 512, 512, 512, 1, 1}, {4, 1, 1, 1, 1, 1},      {4096, 0, 512, 512, 1, 1},
                          {4096, 512, 5000, 512, 1, 1}, {4096, 512, 512, 512, 3, 1}, {4096, 512, 512, 512, 1, 0}};
    for (const Case& c : cases)
    {
        CPhaseVocoderCore* core = nullptr;
        ASSERT_EQ(createPhaseVocoderCore(&core), kStatusOk);
        EXPECT_EQ(core->initialise(c.window, c.outputHop, c.inputHop, c.normHop, c.oversampling, c.channels),
                  kStatusInvalidArgument)
            << c.window << " " << c.inputHop << " " << c.channels;
        destroyPhaseVocoderCore(core);
    }
    CorePtr core = makeCore(1);
    EXPECT_EQ(core->setHops(2048, 512, 512, 512, 1.0f), kStatusInvalidArgument);
    EXPECT_EQ(core->setHops(kFft, 512, 0, 512, 1.0f), kStatusInvalidArgument);
}

// A failed allocation either raises (the structure and its index arrays) or
// reports kStatusOutOfMemory (every other buffer); nothing leaks either way.
TEST(PhaseVocoderCore, FailedAllocationsLeakNothing)
{
    for (long failAt = 1;; ++failAt)
    {
        HookFailureInjector injector(failAt);
        CPhaseVocoderCore* core = nullptr;
        VnlStatus status = kStatusOk;
        try
        {
            createPhaseVocoderCore(&core);
            status = core->initialise(kFft, kHop, kHop, kHop, 1, 3);
        }
        catch (const std::bad_alloc&)
        {
            status = kStatusOutOfMemory;
        }
        destroyPhaseVocoderCore(core);
        EXPECT_EQ(injector.liveBlocks(), 0) << failAt;
        if (!injector.failed())
        {
            EXPECT_EQ(status, kStatusOk);
            EXPECT_GT(failAt, 30);
            break;
        }
        EXPECT_EQ(status, kStatusOutOfMemory) << failAt;
    }
}

TEST(PhaseVocoderCore, BinsFromTheBandLimitUpAreSilent)
{
    CorePtr core = makeCore(1);
    CoreDriver driver(*core, {SignalGenerator::uniformNoise(kFft * 4, 7, 0.5f)}, kHop);
    core->setMaxBin(186);
    for (int frame = 0; frame < 4; ++frame)
        driver.hop();
    const float* synth = core->synthesisSpectrum(0);
    EXPECT_EQ(synth[1], 0.0f) << "Nyquist";
    float below = 0.0f;
    for (int i = 2; i < 2 * 186; ++i)
        below = std::max(below, std::fabs(synth[i]));
    EXPECT_GT(below, 0.0f);
    for (int i = 2 * 186; i < kFft; ++i)
        ASSERT_EQ(synth[i], 0.0f) << "index " << i;
    EXPECT_EQ(core->peaks()[core->peakCount() - 1], 185);
}

// Frames under a band limit keep no phases above it; once the limit is
// raised, the first frame still measures a steady tone there against the
// frame before it and propagates the tone at its stretched advance.
TEST(PhaseVocoderCore, ARaisedBandLimitMeasuresAToneAgainstTheFrameBefore)
{
    const int outputHop = 768;
    const double cycles = 250.3 / kFft;
    CorePtr core = makeCore(1, outputHop);
    ASSERT_EQ(core->setHops(kFft, outputHop, kHop, outputHop, 1.5f), kStatusOk);
    core->setMaxBin(186);
    CoreDriver driver(*core, {SineFit::tone(kFft * 4, cycles)}, outputHop);
    for (int frame = 0; frame < 10; ++frame)
        driver.hop();
    core->setMaxBin(300);
    driver.hop();
    const int* peak = std::find(core->peaks(), core->peaks() + core->peakCount(), 250);
    ASSERT_NE(peak, core->peaks() + core->peakCount());
    const float* a = core->analysisSpectrum(0) + 2 * 250;
    const double propagated = core->rotation()[250] + std::atan2(a[1], a[0]);
    const double stretchedAdvance = 1.5 * 2.0 * M_PI * cycles * kHop;
    EXPECT_NEAR(std::remainder(propagated - stretchedAdvance, 2.0 * M_PI), 0.0, 1e-3);
}

// A band limited to DC, or to DC and one bin, has a single peak without
// neighbours; a note that fills the window out of silence is still
// resynthesised from what the band holds, and only that.
TEST(PhaseVocoderCore, ABandOfOneBinTakesANoteStartingInSilence)
{
    for (const int maxBin : {0, 1, 2})
    {
        const int outputHop = 768;
        CorePtr core = makeCore(1, outputHop);
        ASSERT_EQ(core->setHops(kFft, outputHop, kHop, outputHop, 1.5f), kStatusOk);
        core->setMaxBin(maxBin);
        std::vector<float> note(static_cast<std::size_t>(kFft * 4), 0.0f);
        for (std::size_t i = kFft + 300; i < note.size(); ++i)
            note[i] = 0.5f + 0.2f * static_cast<float>(std::sin(0.003 * static_cast<double>(i)));
        CoreDriver driver(*core, {note}, outputHop);
        for (int frame = 0; frame < 7; ++frame)
            driver.hop();
        const float* synth = core->synthesisSpectrum(0);
        for (int i = 0; i < kFft; ++i)
            ASSERT_TRUE(std::isfinite(synth[i])) << "band of " << maxBin << ", index " << i;
        for (int i = 2 * std::max(maxBin, 1); i < kFft; ++i)
            ASSERT_EQ(synth[i], 0.0f) << "band of " << maxBin << ", index " << i;
    }
}

// Every channel turns its peak bins by the rotation the reference channel
// chose for them, so the phase differences between channels survive.
TEST(PhaseVocoderCore, EveryChannelTakesTheReferenceRotations)
{
    const int outputHop = 768;
    CorePtr core = makeCore(4, outputHop);
    ASSERT_EQ(core->setHops(kFft, outputHop, kHop, outputHop, 1.5f), kStatusOk);
    const int length = kFft * 4;
    CoreDriver driver(*core,
                      {sines(length, {0.01, 0.023, 0.041}, 0.0), sines(length, {0.01}, 1.0),
                       sines(length, {0.023}, 2.0), sines(length, {0.041, 0.01}, 3.0)},
                      outputHop);
    // The turn a channel gave a bin, from its analysis to its synthesis spectrum.
    auto turn = [&](int channel, int bin) {
        const float* a = core->analysisSpectrum(channel) + 2 * bin;
        const float* s = core->synthesisSpectrum(channel) + 2 * bin;
        return std::atan2(static_cast<double>(s[1]) * a[0] - static_cast<double>(s[0]) * a[1],
                          static_cast<double>(s[0]) * a[0] + static_cast<double>(s[1]) * a[1]);
    };
    int compared = 0;
    for (int frame = 0; frame < 6; ++frame)
    {
        driver.hop([&] {
            for (int c = 1; c < 4; ++c)
            {
                for (int j = 0; j < core->peakCount(); ++j)
                {
                    const int bin = core->peaks()[j];
                    EXPECT_NEAR(std::remainder(turn(c, bin) - core->rotation()[bin], 2.0 * M_PI), 0.0, 2e-5)
                        << "channel " << c << " bin " << bin;
                    ++compared;
                }
            }
        });
    }
    EXPECT_GT(compared, 100);
}

// After a reset every peak restarts from its analysis phase; a steady tone
// then propagates its phase, and a loud burst restarts the peaks it takes over.
TEST(PhaseVocoderCore, TransientsRestartAndSteadyTonesPropagate)
{
    CorePtr core = makeCore(1, 768);
    ASSERT_EQ(core->setHops(kFft, 768, kHop, 768, 1.5f), kStatusOk);
    const int frames = 14;
    const int length = kHop * frames;
    std::vector<float> signal = SineFit::tone(length, 0.02, 0.5);
    const std::vector<float> burst = SignalGenerator::uniformNoise(length, 3, 8.0f);
    const int burstFrame = 10;
    for (int i = kHop * burstFrame; i < length; ++i)
        signal[static_cast<std::size_t>(i)] += burst[static_cast<std::size_t>(i)];
    CoreDriver driver(*core, {signal}, 768);
    const int toneBin = static_cast<int>(std::lround(0.02 * kFft));
    auto flagAt = [&](int bin) {
        for (int j = 0; j < core->peakCount(); ++j)
            if (std::abs(core->peaks()[j] - bin) <= 1)
                return core->restarts()[j] == FrameGuidance::Restart::none ? -1.0f : 1.0f;
        return 0.0f;
    };
    std::vector<float> flags;
    int burstResets = 0;
    for (int frame = 0; frame < frames; ++frame)
    {
        driver.hop();
        flags.push_back(flagAt(toneBin));
        if (frame >= burstFrame)
            burstResets += static_cast<int>(
                std::count(core->restarts(), core->restarts() + core->peakCount(), FrameGuidance::Restart::energyRose));
    }
    EXPECT_EQ(flags[0], 1.0f);
    for (int frame = 5; frame < burstFrame; ++frame)
        EXPECT_EQ(flags[static_cast<std::size_t>(frame)], -1.0f) << frame;
    EXPECT_GT(burstResets, 0);
}

namespace
{
// A core at the given hops that has run frames 0 to lastFrame of `samples`.
CorePtr coreAfterFrame(const std::vector<float>& samples, int inputHop, float ratio, int lastFrame)
{
    const int outputHop = static_cast<int>(static_cast<float>(inputHop) * ratio);
    CPhaseVocoderCore* core = nullptr;
    EXPECT_EQ(createPhaseVocoderCore(&core), kStatusOk);
    EXPECT_EQ(core->initialise(kFft, outputHop, inputHop, outputHop, 1, 1), kStatusOk);
    EXPECT_EQ(core->setHops(kFft, outputHop, inputHop, outputHop, ratio), kStatusOk);
    CoreDriver driver(*core, {samples}, outputHop, inputHop);
    for (int frame = 0; frame <= lastFrame; ++frame)
        driver.hop();
    return CorePtr(core);
}
} // namespace

// Which earlier frame a frame's peaks are compared with, and why, on signals
// whose history is known: frame f holds samples (f + 1) x hop - 4096 up to
// (f + 1) x hop, silence before the stream.
TEST(PhaseVocoderCore, GuidanceNamesWhyAFrameIsComparedWithTheLastOne)
{
    using Comparison = FrameGuidance::Comparison;
    const std::vector<float> tone = SineFit::tone(kFft * 4, 0.02, 0.5);
    // Silence up to sample 4396, then the tone: frames 8 to 15 fill.
    std::vector<float> noteInSilence(tone);
    std::fill_n(noteInSilence.begin(), kFft + 300, 0.0f);
    struct Case
    {
        const char* signal;
        const std::vector<float>& samples;
        int inputHop;
        float ratio;
        int frame;
        Comparison comparison;
        bool partlyFilled;
    };
    const Case cases[] = {
        // The stream starts with the tone: until frame 7 the window fills.
        {"tone, second frame", tone, kHop, 1.5f, 1, Comparison::lastAtStreamStart, true},
        {"tone, filling", tone, kHop, 1.5f, 5, Comparison::lastAfterNoteStart, true},
        {"tone, steady", tone, kHop, 1.5f, 9, Comparison::frameBeforeLast, false},
        {"tone, shortened", tone, kHop, 0.5f, 9, Comparison::frameBeforeLast, false},
        {"tone, base hop", tone, 2 * kHop, 1.5f, 6, Comparison::lastAtBaseHop, false},
        {"tone, base hop shortened", tone, 2 * kHop, 0.5f, 6, Comparison::frameBeforeLast, false},
        {"note out of silence, first frame", noteInSilence, kHop, 1.5f, 8, Comparison::frameBeforeLast, true},
        {"note out of silence, filling", noteInSilence, kHop, 1.5f, 12, Comparison::lastAfterNoteStart, true},
        {"note out of silence, filled", noteInSilence, kHop, 1.5f, 16, Comparison::lastAfterNoteStart, false},
        {"note out of silence, steady", noteInSilence, kHop, 1.5f, 17, Comparison::frameBeforeLast, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.signal);
        const CorePtr core = coreAfterFrame(c.samples, c.inputHop, c.ratio, c.frame);
        EXPECT_EQ(core->guidance().comparison, c.comparison);
        EXPECT_EQ(core->guidance().partlyFilled, c.partlyFilled);
        EXPECT_EQ(core->guidance().peaksByMagnitude, c.partlyFilled);
    }
}

// Why a peak restarts: a tone after a reset rises out of nothing, an offset
// sits at 0 Hz, and a steady tone propagates, over an offset or not.
TEST(PhaseVocoderCore, RestartsNameTheirReason)
{
    using Restart = FrameGuidance::Restart;
    const int toneBin = static_cast<int>(std::lround(0.02 * kFft));
    const struct
    {
        const char* signal;
        float offset;
        int frame;
        int bin;
        Restart restart;
    } cases[] = {
        {"tone after a reset", 0.0f, 0, toneBin, Restart::energyRose},
        {"steady tone", 0.0f, 9, toneBin, Restart::none},
        {"offset", 0.3f, 9, 1, Restart::measuresDc},
        {"tone over an offset", 0.3f, 9, toneBin, Restart::none},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.signal);
        std::vector<float> signal = SineFit::tone(kFft * 4, 0.02, 0.5);
        for (float& x : signal)
            x += c.offset;
        const CorePtr core = coreAfterFrame(signal, kHop, 1.5f, c.frame);
        const int* peaks = core->peaks();
        const int* end = peaks + core->peakCount();
        const int* peak = std::find_if(peaks, end, [&](int bin) { return std::abs(bin - c.bin) <= 1; });
        ASSERT_NE(peak, end) << "no peak near bin " << c.bin;
        EXPECT_EQ(core->restarts()[peak - peaks], c.restart);
    }
}

// A note much shorter than the window, in silence, measures phase advances
// tilted towards each bin's own centre, so that frequency estimates would
// lock its loudest bin to a peak bins below it; its partial's bins follow the
// loudest one instead. An impulse measures every bin at its own centre and
// stays one region. Checked in the frames that hold the whole event.
TEST(PhaseVocoderCore, AShortEventInSilenceLocksByWhatItHolds)
{
    const int start = kFft + 100;
    const int length = 1440;
    const int loudestBin = 43;
    std::vector<float> note(static_cast<std::size_t>(kFft * 4), 0.0f);
    for (int i = 0; i < length; ++i)
        note[static_cast<std::size_t>(start + i)] = static_cast<float>(
            0.5 * (0.5 - 0.5 * std::cos(2.0 * M_PI * i / length)) * std::sin(2.0 * M_PI * 42.67 / kFft * i));
    std::vector<float> impulse(note.size(), 0.0f);
    impulse[static_cast<std::size_t>(start + length / 2)] = 0.5f;

    const int outputHop = kHop / 2;
    for (const bool tonal : {true, false})
    {
        CorePtr core = makeCore(1, outputHop);
        ASSERT_EQ(core->setHops(kFft, outputHop, kHop, outputHop, 0.5f), kStatusOk);
        CoreDriver driver(*core, {tonal ? note : impulse}, outputHop);
        int checked = 0;
        for (int frame = 0; frame < 3 * kFft / kHop; ++frame)
        {
            driver.hop();
            const int end = (frame + 1) * kHop;
            if (end - kFft > start || end < start + length)
                continue;
            ++checked;
            if (tonal)
                EXPECT_EQ(core->regionPeak()[loudestBin], loudestBin) << "frame " << frame;
            else
                EXPECT_EQ(core->peakCount(), 2) << "frame " << frame;
        }
        EXPECT_GE(checked, 4);
    }
}
