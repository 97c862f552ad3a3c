/*
 * Tests pitch-mark analysis that takes its periods from a pitch tracker, driven through the
 * AnalysisFixture's create, feedInBlocks and allMarks helpers. Kind 1 places correlation marks
 * whose periods and spacing must follow the tracker's own estimate. trackedF0 measures that
 * estimate by feeding a standalone CPitchTrack hop by hop. Kind 0 places marks from the tracker
 * alone, stepping each mark by its own period from an initial mark at 0. Other cases require
 * byte-identical marks whatever the block size, no allocation while feeding and flushing, window
 * mode −1 to ignore the tracker flag, and every failed factory allocation to be reported and fully
 * released.
 */
#include "engine/tracker/CPitchTrack.h"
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
// Analysis kinds, passed as the fifth argument of createAnalysis and createPSOLAAnalysis.
constexpr int kCorrelation = 1;
constexpr int kTrackerOnly = 0;

// Samples harmonicMix at the phase of an f0 fundamental at 44.1 kHz; 6.283185307179586 is 2π.
std::vector<float> harmonicTone(double f0, int frames, double amplitude = 0.5)
{
    std::vector<float> x(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        x[static_cast<std::size_t>(i)] = harmonicMix(6.283185307179586 * f0 * i / kRate, amplitude);
    return x;
}

// The tracker's own f0 after the given signal, fed in its hops.
float trackedF0(const std::vector<float>& signal)
{
    CPitchTrack* tracker = nullptr;
    EXPECT_EQ(createPitchTrack(&tracker, static_cast<int>(kRate), 1, 1), kStatusOk);
    std::vector<float> copy(signal);
    PitchTrackResult result;
    // The hop is re-read each time round; a tail shorter than one hop is not fed, and result keeps
    // the values from the last hop processed.
    for (std::size_t at = 0; at + static_cast<std::size_t>(tracker->getHop()) <= copy.size();)
    {
        const int hop = tracker->getHop();
        tracker->process(copy.data() + at, hop, &result);
        at += static_cast<std::size_t>(hop);
    }
    destroyPitchTrack(&tracker);
    return result.f0;
}

class TrackerPath : public AnalysisFixture
{
protected:
    // Defaults give window mode 512 with the tracker flag on; looping tests call TearDown before
    // creating again.
    void create(int kind, int windowMode = 512, int trackerFlag = 1)
    {
        createAnalysis(kRate, windowMode, 1, trackerFlag, kind, 0);
    }
};

TEST_F(TrackerPath, MarkPeriodsFollowTheTrackedFundamental)
{
    for (double f0 : {110.0, 150.0, 220.0, 330.0})
    {
        const std::vector<float> tone = harmonicTone(f0, 22050);
        const double trackedPeriod = kRate / trackedF0(tone);
        // The tracker itself must be within 1% of the true period; at 110 Hz that is 400.9 samples
        // with a 4.0-sample tolerance.
        EXPECT_NEAR(trackedPeriod, kRate / f0, 0.01 * kRate / f0) << f0;

        create(kCorrelation);
        feedInBlocks(tone, 22050);
        const std::vector<PitchMark> placed = allMarks();
        ASSERT_GT(placed.size(), 30u) << f0;
        // The first frames of the tracker are still settling.
        for (std::size_t i = placed.size() / 2; i < placed.size(); ++i)
        {
            // Marks are compared with the tracked period, not the true one, so this checks that
            // the analysis follows the tracker to within 3 samples in period and 4 in spacing.
            EXPECT_NEAR(placed[i].period, trackedPeriod, 3.0) << f0 << " mark " << i;
            EXPECT_NEAR(placed[i].position - placed[i - 1].position, trackedPeriod, 4.0) << f0 << " mark " << i;
            EXPECT_GT(placed[i].voicing, 3.5f) << "the tracker's harmonicity in dB";
            EXPECT_GT(placed[i].trackerValue, 0.0f) << "the tracker's spread";
            // The tone is steady, so each mark's energy stays within 5% of the last mark's.
            EXPECT_NEAR(placed[i].energy, placed.back().energy, 0.05 * placed.back().energy);
        }
        TearDown();
    }
}

TEST_F(TrackerPath, SameMarksWhateverTheBlockSize)
{
    std::vector<float> signal = harmonicTone(180.0, 12000);
    const std::vector<float> higher = harmonicTone(260.0, 12000, 0.3);
    // 24000 frames: 180 Hz at amplitude 0.5, then 260 Hz at 0.3, so the marks cross a change in
    // both pitch and level.
    signal.insert(signal.end(), higher.begin(), higher.end());

    create(kCorrelation);
    // The reference run feeds the whole signal as one block.
    feedInBlocks(signal, static_cast<int>(signal.size()));
    const std::vector<PitchMark> expected = allMarks();
    ASSERT_GT(expected.size(), 50u);
    TearDown();
    for (int block : {1, 100, 512, 4097})
    {
        create(kCorrelation);
        feedInBlocks(signal, block);
        const std::vector<PitchMark> placed = allMarks();
        ASSERT_EQ(placed.size(), expected.size()) << block;
        // memcmp compares whole PitchMark records byte for byte, so any difference in any field
        // fails.
        EXPECT_EQ(std::memcmp(placed.data(), expected.data(), placed.size() * sizeof(PitchMark)), 0) << block;
        TearDown();
    }
}

TEST_F(TrackerPath, WindowModeMinusOneIgnoresTheTrackerFlag)
{
    const std::vector<float> tone = harmonicTone(200.0, 10000);
    // Window mode −1 with the tracker flag off, then on; both runs must give the same marks.
    create(kCorrelation, -1, 0);
    feedInBlocks(tone, 10000);
    const std::vector<PitchMark> expected = allMarks();
    TearDown();
    create(kCorrelation, -1, 1);
    feedInBlocks(tone, 10000);
    const std::vector<PitchMark> placed = allMarks();
    ASSERT_EQ(placed.size(), expected.size());
    EXPECT_EQ(std::memcmp(placed.data(), expected.data(), placed.size() * sizeof(PitchMark)), 0);
}

TEST_F(TrackerPath, FlushAndAnalyseAllocateNothing)
{
    create(kCorrelation);
    const std::vector<float> tone = harmonicTone(140.0, 20000);
    long allocations = 0;
    {
        // Allocations are counted only while this scope lives: feeding in 700-frame blocks and the
        // flush. The creation above is outside it.
        AllocationCounter counter;
        feedInBlocks(tone, 700);
        analysis->flush();
        allocations = counter.total();
    }
    EXPECT_EQ(allocations, 0);
    // After flush the last mark lies at the end of the 20000 input frames.
    EXPECT_EQ(marks->getLastPosition(), 20000);
    const std::vector<PitchMark> placed = allMarks();
    for (std::size_t i = 1; i < placed.size(); ++i)
        EXPECT_LT(placed[i - 1].position, placed[i].position) << i;
}

TEST_F(TrackerPath, TrackerOnlyMarksStepBySmoothedPeriods)
{
    create(kTrackerOnly);
    // Tracker-only analysis starts with a single mark at position 0 before any input.
    ASSERT_EQ(marks->getCount(), 1);
    EXPECT_EQ(marks->getPosition(0), 0);
    const double f0 = 220.0;
    const std::vector<float> tone = harmonicTone(f0, 16384);
    feedInBlocks(tone, 16384);
    const std::vector<PitchMark> placed = allMarks();
    ASSERT_GT(placed.size(), 60u);
    EXPECT_GE(placed.back().position, 16384) << "marks reach past the input";
    for (std::size_t i = 1; i < placed.size(); ++i)
    {
        // Each period moves half-way to the target, so consecutive gaps only grow.
        EXPECT_NEAR(placed[i].position, placed[i - 1].position + placed[i].period, 1.0) << i;
        // The 1e-3 slack absorbs float rounding while any real decrease in period still fails.
        EXPECT_LE(placed[i - 1].period, placed[i].period + 1e-3f) << i;
        EXPECT_EQ(placed[i].onset, 0.0f);
        EXPECT_GT(placed[i].voicing, 3.5f);
    }
    // Target period 44100 / 220 ≈ 200.45 samples, to within 1%, about 2 samples.
    EXPECT_NEAR(placed.back().period, kRate / f0, 0.01 * kRate / f0);
    // 0.5·√(0.5·(0.36 + 0.0625 + 0.0225)) ≈ 0.236 is the RMS of sinusoids with squared amplitudes
    // 0.36, 0.0625 and 0.0225, scaled by the 0.5 amplitude; the 0.1 tolerance is loose.
    EXPECT_NEAR(placed.back().energy, 0.5 * std::sqrt(0.5 * (0.36 + 0.0625 + 0.0225)), 0.1) << "the tracker's level";
    EXPECT_EQ(analysis->getFreeSpace(), 8192);

    // After reset only the initial mark at 0 remains.
    EXPECT_EQ(analysis->reset(), 0);
    ASSERT_EQ(marks->getCount(), 1);
    feedInBlocks(std::vector<float>(4096, 0.0f), 4096);
    const std::vector<PitchMark> quiet = allMarks();
    // 4096 frames stepped by 32 give 128 steps, hence more than 100 marks.
    ASSERT_GT(quiet.size(), 100u);
    EXPECT_EQ(quiet[1].position, 32) << "silence steps by the smallest period from 0";
    EXPECT_EQ(quiet.back().period, 32.0f);
    EXPECT_EQ(quiet.back().voicing, 0.0f);
}

TEST_F(TrackerPath, TrackerOnlyFlushEndsAtTheLastPlacedPosition)
{
    create(kTrackerOnly);
    feedInBlocks(harmonicTone(300.0, 5000), 1000);
    const int last = marks->getLastPosition();
    analysis->flush();
    // In tracker-only mode, flush leaves the last position where it was and gives the final mark
    // zero energy.
    EXPECT_EQ(marks->getLastPosition(), last);
    EXPECT_EQ(marks->getEnergy(marks->getCount() - 1), 0.0f);
}

TEST(TrackerPathFactory, EveryFailedAllocationIsReportedAndReleased)
{
    for (int kind : {kCorrelation, kTrackerOnly})
    {
        CPitchMarksIf* marks = nullptr;
        ASSERT_EQ(createPitchMarks(&marks), kStatusOk);
        // One marks list is shared by every attempt for this kind, so each failed attempt must
        // leave it empty for the next.
        ASSERT_EQ(marks->allocate(16), kStatusOk);
        bool failedSomewhere = true;
        // failAt climbs from 1 until an attempt completes without the injector firing, so each
        // allocation point in creation is made to fail once.
        for (long failAt = 1; failedSomewhere; ++failAt)
        {
            HookFailureInjector failing(failAt);
            CPSOLAAnalysisIf* analysis = nullptr;
            const VnlStatus status = createPSOLAAnalysis(&analysis, marks, kRate, 1024, 2, 1, kind, 0);
            failedSomewhere = failing.failed();
            if (failedSomewhere)
            {
                EXPECT_EQ(status, kStatusOutOfMemory) << kind << " " << failAt;
                EXPECT_EQ(analysis, nullptr);
                EXPECT_EQ(failing.liveBlocks(), 0) << kind << " " << failAt;
                EXPECT_EQ(marks->getCount(), 0);
            }
            else
            {
                ASSERT_EQ(status, kStatusOk);
                destroyObject(&analysis);
                EXPECT_EQ(failing.liveBlocks(), 0);
            }
        }
        destroyObject(&marks);
    }
}
} // namespace
