/*
 * Feeds synthetic tones with whole, fractional or gliding periods to the PSOLA analysis through
 * AnalysisFixture. The tests check the position, spacing, period, energy, voicing and onset of
 * each mark appended. At 44.1 kHz with the default window, marks come 256 samples apart, and the
 * first appears once 1024 samples are buffered. flush ends the list at the input's end, and reset
 * leaves one zero mark. Further cases cover independence from block size, buffer capacity, window
 * modes, channel summing, factory argument checks, release after failed allocations and streaming
 * without allocation.
 */
#include "tests/engine/psola_analysis/AnalysisFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HookFailureInjector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr float kRate = 44100.0f;
constexpr double kTwoPi = 6.283185307179586;

// Three harmonics of a tone whose cycle position is given per sample (0..1),
// so that an integer period repeats bit for bit.
float harmonicTone(double cycle, double amplitude)
{
    return harmonicMix(kTwoPi * cycle, amplitude);
}

std::vector<float> steadyTone(int frames, int period, double amplitude)
{
    std::vector<float> x(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        x[static_cast<std::size_t>(i)] = harmonicTone(static_cast<double>(i % period) / period, amplitude);
    return x;
}

// A tone whose period glides linearly from first to last; cycles[i] is the
// number of periods elapsed at sample i.
struct Glide
{
    std::vector<float> signal;
    std::vector<double> cycles;
};

Glide glidingTone(int frames, double first, double last, double amplitude)
{
    Glide glide{std::vector<float>(static_cast<std::size_t>(frames)), std::vector<double>(static_cast<std::size_t>(frames))};
    double cycle = 0.0;
    for (int i = 0; i < frames; ++i)
    {
        glide.cycles[static_cast<std::size_t>(i)] = cycle;
        // Passes only the fractional part of the cycle count, so the tone's phase stays in 0..1.
        glide.signal[static_cast<std::size_t>(i)] = harmonicTone(cycle - std::floor(cycle), amplitude);
        // Each sample advances the count by one over the current period, which moves linearly from
        // first toward last. Halfway through a 200-to-260 glide the period is 230, so a sample
        // adds 1/230 of a cycle.
        cycle += 1.0 / (first + (last - first) * i / frames);
    }
    return glide;
}

class PSOLAAnalysis : public AnalysisFixture
{
protected:
    void create(int channels = 1, int windowMode = -1, int bufferSize = 32768, float rate = kRate)
    {
        // Defaults to mono, window mode -1, a 32768-sample buffer and 44.1 kHz, with tracker flag
        // 0 and kind 1 passed through.
        createAnalysis(rate, windowMode, channels, 0, 1, bufferSize);
    }

    void feed(const std::vector<float>& mono)
    {
        const float* channels[1] = {mono.data()};
        // Feeds the whole signal in one call; feedInBlocks is the block-wise counterpart.
        analysis->analyse(channels, static_cast<int>(mono.size()));
    }
};

TEST_F(PSOLAAnalysis, StartsWithOneMarkAtZero)
{
    create();
    ASSERT_EQ(marks->getCount(), 1);
    EXPECT_EQ(marks->getPosition(0), 0);
    EXPECT_EQ(marks->getEnergy(0), 0.0f);
    EXPECT_EQ(marks->getVoicing(0), 0.0f);
    EXPECT_EQ(marks->getPeriod(0), 0);
}

TEST_F(PSOLAAnalysis, SteadyToneOfPeriod64GivesMarksExactly256Apart)
{
    // Lag 0 overlaps most among the lags at which the signal repeats.
    for (int period : {64, 128, 256})
    {
        create();
        feed(steadyTone(16384, period, 0.95));
        const std::vector<PitchMark> placed = allMarks();
        // Counts the initial mark at 0, one mark per 256 samples beyond the first 1024, and one
        // more. For 16384 samples that is 1 + 60 + 1 = 62.
        ASSERT_EQ(static_cast<int>(placed.size()), 1 + (16384 - 1024) / 256 + 1) << period;
        for (std::size_t i = 1; i < placed.size(); ++i)
        {
            EXPECT_EQ(placed[i].position, static_cast<int>(i) * 256) << period << " mark " << i;
            EXPECT_NEAR(placed[i].period, 256.0f, 1e-3f) << period << " mark " << i;
            // A loud steady tone must be marked with voicing 12 and a tracker value of 0.
            EXPECT_EQ(placed[i].voicing, 12.0f);
            EXPECT_EQ(placed[i].trackerValue, 0.0f);
        }
        // Frees the objects so the next period starts from a fresh list and analysis. The
        // fixture's own TearDown runs again when the test ends.
        TearDown();
    }
}

TEST_F(PSOLAAnalysis, OtherPeriodsGiveTheMultipleNearestHalfAWindow)
{
    // The unnormalised correlation favours the repeat with the largest overlap of
    // the 512-sample stretches, i.e. the multiple of the period nearest 256.
    // A lag one or two samples nearer to 0 overlaps that much more, which can
    // outweigh the small mismatch of the signal there: spacings scatter by up to
    // two samples around the multiple.
    struct Case
    {
        int period;
        int spacing;
    } const cases[] = {{50, 250}, {80, 240}, {96, 288}, {120, 240}, {200, 200}, {300, 300}, {150, 300}, {180, 180}};
    for (const Case& c : cases)
    {
        create();
        feed(steadyTone(32768, c.period, 0.95));
        const std::vector<PitchMark> placed = allMarks();
        ASSERT_GT(placed.size(), 20u);
        for (std::size_t i = 1; i < placed.size(); ++i)
        {
            const int spacing = placed[i].position - placed[i - 1].position;
            EXPECT_NEAR(spacing, c.spacing, 2) << c.period << " mark " << i;
            EXPECT_NEAR(placed[i].period, static_cast<float>(spacing), 1.0f) << c.period << " mark " << i;
        }
        // Averages all spacings from the initial mark at 0 to the last, so the scatter of single
        // spacings cancels out.
        const double mean = static_cast<double>(placed.back().position) / static_cast<double>(placed.size() - 1);
        EXPECT_NEAR(mean, c.spacing, 1.0) << c.period;
        TearDown();
    }
}

TEST_F(PSOLAAnalysis, MarksOfAGlidingToneFollowItsPeriod)
{
    create();
    const Glide glide = glidingTone(44100, 200.0, 260.0, 0.8);
    feed(glide.signal);
    const std::vector<PitchMark> placed = allMarks();
    ASSERT_GT(placed.size(), 150u);
    for (std::size_t i = 2; i < placed.size(); ++i)
    {
        // Starting at 2 skips the first spacing, which runs from the fixed mark at 0. Each later
        // pair of marks must enclose one period of the glide to within 1.5 %.
        const double periods = glide.cycles[static_cast<std::size_t>(placed[i].position)] -
                               glide.cycles[static_cast<std::size_t>(placed[i - 1].position)];
        EXPECT_NEAR(periods, 1.0, 0.015) << "mark " << i << " at " << placed[i].position;
        EXPECT_NEAR(placed[i].period, placed[i].position - placed[i - 1].position, 1.0f);
    }
}

// Marks lie on whole samples but follow a period that is not one: their
// distances mix the two nearest whole numbers so that the marks stay on the
// waveform, which the time stretch's pitch relies on. The tone is what the
// engine hands the analysis: the harmonics of a voice above 2 kHz.
TEST_F(PSOLAAnalysis, MarksFollowAFractionalPeriodOnAverage)
{
    for (const double period : {200.45, 150.3, 240.62})
    {
        create();
        std::vector<float> tone(65536, 0.0f);
        // Keeps only harmonics between 2 kHz and 8 kHz. For a period of 200.45 samples the
        // fundamental is about 220 Hz, so harmonics 10 to 36 are used.
        for (int k = 1; k * kRate / period < 8000.0; ++k)
            if (k * kRate / period > 2000.0)
                for (std::size_t i = 0; i < tone.size(); ++i)
                    tone[i] += static_cast<float>(0.1 * std::sin(kTwoPi * k * static_cast<double>(i) / period + 0.3 * k * k));
        feed(tone);
        const std::vector<PitchMark> placed = allMarks();
        ASSERT_GT(placed.size(), 100u);
        // Leaves 10 marks out at each end, so the start and the end of the buffer do not bias the
        // mean.
        const std::size_t first = 10;
        const std::size_t last = placed.size() - 10;
        const double mean = static_cast<double>(placed[last].position - placed[first].position) / static_cast<double>(last - first);
        // The expected mean is the multiple nearest 256: 200.45 for 200.45, 300.6 for 150.3 (256 /
        // 150.3 ≈ 1.70 rounds to 2) and 240.62 for 240.62.
        EXPECT_NEAR(mean, std::round(256.0 / period) * period, 0.02) << period;
        TearDown();
    }
}

TEST_F(PSOLAAnalysis, ChannelsAreSummedNotAveraged)
{
    const std::vector<float> left = steadyTone(8192, 100, 0.5);
    std::vector<float> right(left.size()), sum(left.size()), inverted(left.size());
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        right[i] = 0.5f * left[i];
        // Right is half of left, so the stereo analysis must match a mono feed of 1.5 times left
        // byte for byte.
        sum[i] = left[i] + right[i];
        inverted[i] = -left[i];
    }
    create(1);
    feed(sum);
    const std::vector<PitchMark> expected = allMarks();
    TearDown();

    create(2);
    const float* stereo[2] = {left.data(), right.data()};
    analysis->analyse(stereo, 8192);
    const std::vector<PitchMark> placed = allMarks();
    ASSERT_EQ(placed.size(), expected.size());
    EXPECT_EQ(std::memcmp(placed.data(), expected.data(), placed.size() * sizeof(PitchMark)), 0);
    TearDown();

    create(2);
    const float* cancelling[2] = {left.data(), inverted.data()};
    analysis->analyse(cancelling, 8192);
    // A channel plus its inverse sums to silence, so every mark must carry zero energy and zero
    // voicing.
    for (const PitchMark& mark : allMarks())
    {
        EXPECT_EQ(mark.energy, 0.0f);
        EXPECT_EQ(mark.voicing, 0.0f);
    }
}

TEST_F(PSOLAAnalysis, SilenceGivesQuietMarksHalfAWindowApart)
{
    create();
    feed(std::vector<float>(4096, 0.0f));
    const std::vector<PitchMark> placed = allMarks();
    // 4096 samples give 1 + 12 + 1 = 14 marks.
    ASSERT_EQ(placed.size(), 1u + (4096 - 1024) / 256 + 1);
    for (std::size_t i = 1; i < placed.size(); ++i)
    {
        EXPECT_EQ(placed[i].position, static_cast<int>(i) * 256);
        EXPECT_EQ(placed[i].energy, 0.0f);
        EXPECT_EQ(placed[i].onset, 0.0f);
        EXPECT_EQ(placed[i].voicing, 0.0f);
        EXPECT_EQ(placed[i].period, 256.0f);
    }
}

TEST_F(PSOLAAnalysis, ToneBurstHasOneTransientMarkAndMeasuresEachSegment)
{
    create();
    const double amplitude = 0.8;
    std::vector<float> burst(2048, 0.0f);
    // The tone starts at sample 2048, after 2048 samples of silence.
    const std::vector<float> tone = steadyTone(6144, 64, amplitude);
    burst.insert(burst.end(), tone.begin(), tone.end());
    feed(burst);

    double toneEnergy = 0.0;
    // Takes the mean square over one 64-sample period, which is the energy expected of each mark
    // lying wholly in the tone.
    for (int i = 0; i < 64; ++i)
        toneEnergy += static_cast<double>(tone[static_cast<std::size_t>(i)]) * tone[static_cast<std::size_t>(i)] / 64.0;

    const std::vector<PitchMark> placed = allMarks();
    int transients = 0;
    for (std::size_t i = 1; i < placed.size(); ++i)
    {
        const PitchMark& mark = placed[i];
        const int segmentStart = placed[i - 1].position;
        if (mark.onset > 0.7f)
        {
            ++transients;
            // The single mark with a strong onset must close the segment that begins at the
            // silence-to-tone boundary.
            EXPECT_EQ(segmentStart, 2048) << "the transient closes the first segment of the tone";
            ASSERT_LT(i + 2, placed.size());
            EXPECT_EQ(placed[i + 1].onset, 0.0f) << "the next two marks carry no onset";
            EXPECT_EQ(placed[i + 2].onset, 0.0f);
        }
        if (mark.position <= 2048)
        {
            EXPECT_EQ(mark.onset, 0.0f);
            EXPECT_EQ(mark.voicing, 0.0f);
            EXPECT_EQ(mark.energy, 0.0f);
        }
        else if (segmentStart > 2048)
        {
            EXPECT_EQ(mark.voicing, 12.0f) << mark.position;
            EXPECT_NEAR(mark.energy, toneEnergy, 1e-4) << mark.position;
            EXPECT_LT(mark.onset, 0.2f) << mark.position;
        }
    }
    EXPECT_EQ(transients, 1);
}

TEST_F(PSOLAAnalysis, QuietToneIsMarkedUnvoiced)
{
    create();
    feed(steadyTone(8192, 64, 0.01));
    const std::vector<PitchMark> placed = allMarks();
    ASSERT_GT(placed.size(), 20u);
    for (std::size_t i = 1; i < placed.size(); ++i)
    {
        EXPECT_EQ(placed[i].voicing, 0.0f);
        // At amplitude 0.01 the voicing drops to zero, but the marks keep the spacing of 256 found
        // for the loud tone.
        EXPECT_EQ(placed[i].position, static_cast<int>(i) * 256) << "the spacing is still found";
    }
}

TEST_F(PSOLAAnalysis, SameMarksWhateverTheBlockSize)
{
    std::vector<float> signal(3000, 0.0f);
    const std::vector<float> tone = steadyTone(9000, 90, 0.7);
    signal.insert(signal.end(), tone.begin(), tone.end());
    const Glide glide = glidingTone(12000, 130.0, 170.0, 0.3);
    signal.insert(signal.end(), glide.signal.begin(), glide.signal.end());
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] += 0.02f * static_cast<float>(((i * 2654435761u) >> 13) % 1000) / 1000.0f;

    create();
    feed(signal);
    const std::vector<PitchMark> expected = allMarks();
    ASSERT_GT(expected.size(), 80u);
    TearDown();

    // Block sizes from single samples to 5000 must give byte-identical marks to the one-call feed.
    for (int block : {1, 7, 64, 333, 1024, 5000})
    {
        create();
        feedInBlocks(signal, block);
        const std::vector<PitchMark> placed = allMarks();
        ASSERT_EQ(placed.size(), expected.size()) << block;
        EXPECT_EQ(std::memcmp(placed.data(), expected.data(), placed.size() * sizeof(PitchMark)), 0) << block;
        TearDown();
    }

    // A buffer smaller than the input takes it in parts.
    create(1, -1, 4096);
    // A requested size of 4096 is kept as the capacity, here smaller than the 24000-sample signal.
    EXPECT_EQ(analysis->getFreeSpace(), 4096);
    feed(signal);
    const std::vector<PitchMark> placed = allMarks();
    ASSERT_EQ(placed.size(), expected.size());
    EXPECT_EQ(std::memcmp(placed.data(), expected.data(), placed.size() * sizeof(PitchMark)), 0);
}

TEST_F(PSOLAAnalysis, NoMarkUntilTwoWindowsAreBuffered)
{
    create();
    const std::vector<float> tone = steadyTone(1024, 64, 0.5);
    // Feeds 1023 samples in blocks of 300, which is one short of the 1024 needed before the first
    // mark.
    feedInBlocks(std::vector<float>(tone.begin(), tone.begin() + 1023), 300);
    EXPECT_EQ(marks->getCount(), 1);
    EXPECT_EQ(analysis->getFreeSpace(), 32768 - 1023);
    // A zero-length call with no channels must neither add a mark nor consume anything.
    analysis->analyse(nullptr, 0);
    EXPECT_EQ(marks->getCount(), 1);
    const float* last[1] = {tone.data() + 1023};
    analysis->analyse(last, 1);
    EXPECT_EQ(marks->getCount(), 2);
    // The 1024th sample yields the mark at 256 and releases 256 samples of buffer.
    EXPECT_EQ(analysis->getFreeSpace(), 32768 - 1024 + 256);
}

TEST_F(PSOLAAnalysis, FlushEndsTheListExactlyAtTheEndOfTheInput)
{
    // Covers empty input, input shorter than two windows, input that is an exact multiple of 256
    // (5120), and an odd length.
    for (int frames : {0, 700, 5000, 5120, 20001})
    {
        create();
        feed(steadyTone(frames, 70, 0.5));
        analysis->flush();
        const std::vector<PitchMark> placed = allMarks();
        ASSERT_GE(placed.size(), 1u);
        // The closing mark lies exactly at the end of the input, with zero energy and period, and
        // positions must rise strictly up to it.
        EXPECT_EQ(placed.back().position, frames);
        EXPECT_EQ(placed.back().energy, 0.0f);
        EXPECT_EQ(placed.back().period, 0.0f);
        for (std::size_t i = 1; i < placed.size(); ++i)
            EXPECT_LT(placed[i - 1].position, placed[i].position) << frames << " mark " << i;
        TearDown();
    }
}

TEST_F(PSOLAAnalysis, FlushEndsWithWindowsLongerThanThePadBlock)
{
    // Window mode 8192 at 44.1 kHz: two windows of 16384 samples exceed the 8192-sample pad.
    create(1, 8192, 0);
    feed(steadyTone(20000, 500, 0.5));
    analysis->flush();
    EXPECT_EQ(marks->getLastPosition(), 20000);
    EXPECT_GT(marks->getCount(), 2);
}

TEST_F(PSOLAAnalysis, ResetLeavesOneZeroMarkAndStartsOver)
{
    create();
    const std::vector<float> tone = steadyTone(10000, 64, 0.5);
    feed(tone);
    ASSERT_GT(marks->getCount(), 10);
    EXPECT_EQ(analysis->reset(), 0);
    const std::vector<PitchMark> afterReset = allMarks();
    ASSERT_EQ(afterReset.size(), 1u);
    // A value-initialised PitchMark is all zeros, which is what the single remaining mark must
    // equal byte for byte.
    const PitchMark zero{};
    EXPECT_EQ(std::memcmp(&afterReset[0], &zero, sizeof(PitchMark)), 0);
    EXPECT_EQ(analysis->getFreeSpace(), 32768);

    feed(tone);
    EXPECT_EQ(marks->getPosition(1), 256);
    // After reset, marks again run 256 apart from position 0.
    EXPECT_EQ(marks->getLastPosition(), (marks->getCount() - 1) * 256);
}

TEST_F(PSOLAAnalysis, AdvanceAppendsAMarkWithoutTouchingTheBuffer)
{
    create();
    // 500 samples are too few for a mark. Each advance then adds a mark 256 further on, at 256 and
    // 512, and the free space stays at 32768 - 500.
    feed(std::vector<float>(500, 0.1f));
    EXPECT_EQ(analysis->advance(), 0);
    EXPECT_EQ(analysis->advance(), 0);
    EXPECT_EQ(marks->getCount(), 3);
    EXPECT_EQ(marks->getPosition(2), 512);
    EXPECT_EQ(analysis->getFreeSpace(), 32768 - 500);
}

TEST_F(PSOLAAnalysis, BufferCapacityFollowsTheRateAndTheRequest)
{
    struct Case
    {
        float rate;
        int windowMode;
        int bufferSize;
        int capacity;
    } const cases[] = {
        {22050.0f, -1, 0, 16384}, {44100.0f, -1, 0, 32768}, {96000.0f, -1, 0, 65536}, {44100.0f, -1, 50000, 50000},
        {44100.0f, -1, 100, 4096}, {192000.0f, 0, 0, 131072}, {44100.0f, 2048, 1000, 16384},
    };
    for (const Case& c : cases)
    {
        create(1, c.windowMode, c.bufferSize, c.rate);
        EXPECT_EQ(analysis->getFreeSpace(), c.capacity) << c.rate << " " << c.bufferSize;
        TearDown();
    }
}

TEST_F(PSOLAAnalysis, OtherWindowModesMarkASteadyTone)
{
    // Mode 0 keeps the 512-sample window; mode 2048 uses 2048 samples and a search of 512 lags.
    struct Case
    {
        int windowMode;
        int spacing;
    } const cases[] = {{0, 256}, {2048, 1024}};
    for (const Case& c : cases)
    {
        create(1, c.windowMode, 0);
        feed(steadyTone(40000, 64, 0.5));
        const std::vector<PitchMark> placed = allMarks();
        ASSERT_GT(placed.size(), 10u) << c.windowMode;
        for (std::size_t i = 1; i < placed.size(); ++i)
            EXPECT_EQ(placed[i].position - placed[i - 1].position, c.spacing) << c.windowMode << " mark " << i;
        TearDown();
    }
}

TEST_F(PSOLAAnalysis, AnalyseAndFlushAllocateNothing)
{
    create(2);
    const std::vector<float> tone = steadyTone(20000, 77, 0.5);
    const float* stereo[2] = {tone.data(), tone.data()};
    long allocations = 0;
    {
        AllocationCounter counter;
        // Streams 40 stereo blocks of 500 samples, then a flush and a reset, all inside the
        // counted scope.
        for (int at = 0; at + 500 <= 20000; at += 500)
        {
            const float* block[2] = {stereo[0] + at, stereo[1] + at};
            analysis->analyse(block, 500);
        }
        analysis->flush();
        analysis->reset();
        allocations = counter.total();
    }
    EXPECT_EQ(allocations, 0);
}

TEST(PSOLAAnalysisFactory, RejectsWhatItCannotAnalyse)
{
    CPitchMarksIf* marks = nullptr;
    ASSERT_EQ(createPitchMarks(&marks), kStatusOk);
    struct Case
    {
        CPitchMarksIf* list;
        float rate;
        int windowMode;
        int channels;
    } const cases[] = {
        {nullptr, kRate, -1, 1}, {marks, 512000.0f, -1, 1}, {marks, 0.0f, -1, 1}, {marks, NAN, -1, 1},
        {marks, kRate, -2, 1},   {marks, kRate, -1, 0},      {marks, kRate, 4, 1},
    };
    for (const Case& c : cases)
    {
        // Presets the out pointer to a non-null value, so the test sees a failed creation clear
        // it.
        CPSOLAAnalysisIf* analysis = reinterpret_cast<CPSOLAAnalysisIf*>(marks);
        EXPECT_EQ(createPSOLAAnalysis(&analysis, c.list, c.rate, c.windowMode, c.channels, 0, 1, 0), kStatusInvalidArgument)
            << c.rate << " " << c.windowMode << " " << c.channels;
        EXPECT_EQ(analysis, nullptr);
    }
    // None of the rejected creations may touch the list, which was never allocated and has no
    // marks.
    EXPECT_EQ(marks->getCount(), 0);
    CPSOLAAnalysisIf* analysis = nullptr;
    // A rate of 511999 Hz with 48 channels is just inside the accepted limits.
    EXPECT_EQ(createPSOLAAnalysis(&analysis, marks, 511999.0f, -1, 48, 0, 1, 0), kStatusOk);
    EXPECT_EQ(destroyObject(&analysis), kStatusOk);
    EXPECT_EQ(destroyObject(&marks), kStatusOk);
}

TEST(PSOLAAnalysisFactory, EveryFailedAllocationIsReportedAndReleased)
{
    CPitchMarksIf* marks = nullptr;
    ASSERT_EQ(createPitchMarks(&marks), kStatusOk);
    ASSERT_EQ(marks->allocate(16), kStatusOk);
    // Starts true so the loop runs at least once. It ends at the first failAt that creation
    // completes without reaching.
    bool failedSomewhere = true;
    for (long failAt = 1; failedSomewhere; ++failAt)
    {
        HookFailureInjector failing(failAt);
        CPSOLAAnalysisIf* analysis = nullptr;
        const VnlStatus status = createPSOLAAnalysis(&analysis, marks, kRate, -1, 2, 0, 1, 0);
        failedSomewhere = failing.failed();
        if (failedSomewhere)
        {
            EXPECT_EQ(status, kStatusOutOfMemory) << failAt;
            EXPECT_EQ(analysis, nullptr);
            EXPECT_EQ(failing.liveBlocks(), 0) << failAt;
            EXPECT_EQ(marks->getCount(), 0) << "a failed analysis leaves the list alone";
        }
        else
        {
            EXPECT_EQ(status, kStatusOk);
            // A successful creation puts the single starting mark into the list.
            EXPECT_EQ(marks->getCount(), 1);
            destroyObject(&analysis);
            EXPECT_EQ(failing.liveBlocks(), 0);
        }
    }
    destroyObject(&marks);
}
} // namespace
