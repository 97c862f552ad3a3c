/*
 * Tests the PSOLA synthesis stage through SynthesisRig, which owns a marks list and a synthesis
 * object. A process call takes input frames and writes the requested output frames, returning 0 or
 * −1; setters between calls change stretch, pitch, read position and hold. While streaming, the
 * marks list is trimmed from the front, and shiftMarkIndices keeps the current index on the same
 * mark. At default settings the output must reproduce the input within 5e-7, and most streaming
 * checks rely on this. In the failing calls shown, the output buffer is left untouched.
 */
#include "engine/marks/CPitchMarks.h"
#include "tests/engine/psola_synthesis/SynthesisRig.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HookFailureInjector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using PSOLASynthForLumoraPro::CPSOLASynthesisIf;

constexpr int kHop = 64;

// Runs one call that delivers requestedFrames frames of input from frame 0.
int processOnce(SynthesisRig& rig, const Signal& input, int frames, std::vector<float>& block)
{
    const float* in = input[0].data();
    float* out = block.data();
    // With no frames, a null input array is passed rather than a pointer to a channel.
    return rig.synthesis().process(frames > 0 ? &in : nullptr, frames, &out);
}

TEST(PSOLASynthesisFactory, RejectsBadArguments)
{
    CPitchMarksIf* marks = nullptr;
    ASSERT_EQ(createPitchMarks(&marks), kStatusOk);
    struct Case
    {
        const char* name;
        CPitchMarksIf* marks;
        int requested, channels, maxFrames;
    } const cases[] = {
        {"no marks", nullptr, 64, 1, 0}, {"no channel", marks, 64, 0, 0},
        {"negative request", marks, -1, 1, 0}, {"negative capacity", marks, 64, 1, -1},
    };
    for (const Case& c : cases)
    {
        // The out-pointer starts non-null so the check below shows the factory resets it when it
        // rejects the arguments.
        CPSOLASynthesisIf* synthesis = reinterpret_cast<CPSOLASynthesisIf*>(&marks);
        EXPECT_EQ(createPSOLASynthesis(&synthesis, c.marks, c.requested, c.channels, c.maxFrames),
                  kStatusInvalidArgument)
            << c.name;
        EXPECT_EQ(synthesis, nullptr) << c.name;
    }
    // A null out-pointer is rejected too.
    EXPECT_EQ(createPSOLASynthesis(nullptr, marks, 64, 1, 0), kStatusInvalidArgument);
    destroyObject(&marks);
}

TEST(PSOLASynthesisFactory, EveryFailedAllocationGivesOutOfMemoryAndLeaksNothing)
{
    CPitchMarksIf* marks = nullptr;
    ASSERT_EQ(createPitchMarks(&marks), kStatusOk);
    for (long failAt = 1;; ++failAt)
    {
        CPSOLASynthesisIf* synthesis = nullptr;
        HookFailureInjector injector(failAt);
        const VnlStatus status = createPSOLASynthesis(&synthesis, marks, kHop, 3, 4096);
        if (!injector.failed())
        {
            ASSERT_EQ(status, kStatusOk);
            // Succeeding only past failAt 10 shows that creation attempted more than ten
            // allocations.
            ASSERT_GT(failAt, 10) << "tables, pointer arrays and six channel buffers";
            destroyObject(&synthesis);
            EXPECT_EQ(injector.liveBlocks(), 0);
            break;
        }
        EXPECT_EQ(status, kStatusOutOfMemory) << failAt;
        EXPECT_EQ(synthesis, nullptr) << failAt;
        EXPECT_EQ(injector.liveBlocks(), 0) << failAt;
    }
    destroyObject(&marks);
}

TEST(PSOLASynthesis, StreamingAsTheEngineDoesAllocatesNothing)
{
    constexpr int kFrames = 40000;
    constexpr int kChannels = 2;
    SynthesisRig rig(kHop, kChannels, 32768);
    Signal input = testSignal(kChannels, kFrames);
    // Clicks that compressed grains are cut around, each flagged on the mark after it.
    std::vector<int> flagged;
    for (int p = 1000; p < kFrames; p += 3000)
    {
        input[0][static_cast<std::size_t>(p)] = 20.0f;
        // Rounds each click up to the next multiple of the 150 mark step: 1000 → 1050, 4000 →
        // 4050.
        flagged.push_back((p / 150 + 1) * 150);
    }
    rig.addMarks(regularMarks(150, kFrames), flagged);
    std::vector<float> left(kHop), right(kHop);
    float* out[kChannels] = {left.data(), right.data()};
    CPSOLASynthesisIf& synthesis = rig.synthesis();
    synthesis.setOnsetThreshold(0.7f);

    AllocationCounter counter;
    // Each block takes 128 input frames and gives 64 output; the input runs out after 312 blocks,
    // before the 400 cap is reached.
    for (int from = 0, block = 0; from + 2 * kHop <= kFrames && block < 400; from += 2 * kHop, ++block)
    {
        synthesis.setOutputFrames(kHop);
        synthesis.requestOutput(kHop);
        // Stretch cycles through 2, 1 and 0.7 from one block to the next.
        synthesis.setStretchFactor(block % 3 == 0 ? 2.0f : block % 3 == 1 ? 1.0f : 0.7f);
        synthesis.setReadPosition(block * kHop);
        const float* in[kChannels] = {input[0].data() + from, input[1].data() + from};
        ASSERT_EQ(synthesis.process(in, 2 * kHop, out), 0) << block;
        // Dropping the 128 oldest marks and shifting indices by −128 keeps the current index on
        // the same mark; these calls lie inside the counted region too.
        if (synthesis.getCurrentMarkIndex() > 128)
        {
            rig.marks().keepLast(rig.marks().getCount() - 128);
            synthesis.shiftMarkIndices(-128);
        }
    }
    EXPECT_EQ(counter.total(), 0);
}

TEST(PSOLASynthesis, InputGrowsForACallLongerThanItsCapacity)
{
    constexpr int kFrames = 12000;
    SynthesisRig rig(kHop, 1, 1024);
    rig.addMarks(regularMarks(120, kFrames));
    const Signal input = testSignal(1, kFrames);
    // 10000 frames is far more than the 1024-frame capacity, so the input buffer must grow.
    const Signal output = rig.streamFixed(input, 10000, kHop);
    ASSERT_GT(output[0].size(), 1500u);
    for (std::size_t i = 0; i < output[0].size(); ++i)
        ASSERT_NEAR(output[0][i], input[0][i], 5e-7f) << i;
}

TEST(PSOLASynthesis, InputThatCannotGrowIsRefusedWholeAndCanBeSentAgain)
{
    SynthesisRig rig(kHop, 1, 1024);
    rig.addMarks(regularMarks(100, 6000));
    const Signal input = testSignal(1, 6000);
    std::vector<float> block(kHop, 7.0f);
    {
        // With the first allocation failing, the 5000-frame call cannot grow the 1024-frame input
        // and is refused.
        HookFailureInjector injector(1);
        EXPECT_EQ(processOnce(rig, input, 5000, block), -1);
        EXPECT_TRUE(injector.failed());
    }
    // The 7.0 sentinel shows the refused call wrote no output.
    EXPECT_EQ(block, std::vector<float>(kHop, 7.0f));
    // The same input is accepted once allocation works, and the first 64 outputs equal the input.
    ASSERT_EQ(processOnce(rig, input, 5000, block), 0);
    for (int i = 0; i < kHop; ++i)
        EXPECT_NEAR(block[i], input[0][i], 5e-7f) << i;
}

TEST(PSOLASynthesis, WithoutUsableMarksProcessFailsButKeepsItsInput)
{
    SynthesisRig rig(kHop, 1);
    // A single mark gives no usable period, so the call fails.
    rig.addMarks({0});
    const Signal input = testSignal(1, 1000);
    std::vector<float> block(kHop, 7.0f);
    EXPECT_EQ(processOnce(rig, input, 1000, block), -1);
    EXPECT_EQ(block, std::vector<float>(kHop, 7.0f));

    for (int p = 100; p < 1000; p += 100)
        rig.marks().addMark(p, 12.0f, 1.0f, 0.0f, 0.0f, 100.0f);
    // Zero new frames: the output comes from the 1000 frames kept from the refused call.
    ASSERT_EQ(processOnce(rig, input, 0, block), 0);
    for (int i = 0; i < kHop; ++i)
        EXPECT_NEAR(block[i], input[0][i], 5e-7f) << i;
}

TEST(PSOLASynthesis, AnEmptyCallBeforeAnyInputWritesNothing)
{
    SynthesisRig rig(kHop, 1);
    rig.addMarks(regularMarks(100, 1000));
    std::vector<float> block(kHop, 7.0f);
    // Signal{{}} holds one empty channel; with 0 frames processOnce passes no input at all.
    EXPECT_EQ(processOnce(rig, Signal{{}}, 0, block), 0);
    EXPECT_EQ(block, std::vector<float>(kHop, 7.0f));
}

TEST(PSOLASynthesis, PitchFactorSetsTheSincStep)
{
    SynthesisRig rig(kHop, 1);
    struct Case
    {
        float pitch;
        int step;
    } const cases[] = {
        {1.0f, 32768}, {0.5f, 32768}, {2.0f, 16384}, {1.5f, 21845}, {4.0f, 8192}, {0.0625f, 32768}, {16.0f, 2048},
        {0.0f, -1},    {-1.0f, -1},   {0.06f, -1},   {17.0f, -1},   {std::numeric_limits<float>::quiet_NaN(), -1},
    };
    // The step is 32768 for pitch up to 1, and 32768 / pitch truncated above it: 1.5 gives
    // 21845.33 → 21845, 16 gives 2048. Pitch outside 0.0625..16, or NaN, returns −1.
    for (const Case& c : cases)
        EXPECT_EQ(rig.synthesis().setPitchFactor(c.pitch), c.step) << c.pitch;
    // The returned values, 0 then 1, match the setting held before each call.
    EXPECT_EQ(rig.synthesis().setIntegerPlacement(1), 0);
    EXPECT_EQ(rig.synthesis().setIntegerPlacement(0), 1);
}

TEST(PSOLASynthesis, ReadPositionIncludesTheUndeliveredOutput)
{
    // Marks 1000 apart and 1000 frames a call leave one 1000-frame tail undelivered.
    SynthesisRig rig(1000, 1);
    rig.addMarks(regularMarks(1000, 10000));
    const Signal input = testSignal(1, 3000);
    std::vector<float> block(1000);
    ASSERT_EQ(processOnce(rig, input, 3000, block), 0);
    EXPECT_EQ(rig.synthesis().getWritePosition(), 0);
    rig.synthesis().setStretchFactor(2.0f);
    rig.synthesis().setReadPosition(5.0);
    // Read position 5 plus the 1000 undelivered output frames, which at stretch 2 span 500 input
    // frames: 5 + 1000 / 2 = 505.
    EXPECT_DOUBLE_EQ(rig.synthesis().getPosition(), 505.0);
    rig.synthesis().setHold(1);
    rig.synthesis().setReadPosition(5.0);
    // With hold on, the undelivered output is not added, and the position stays at the value set.
    EXPECT_DOUBLE_EQ(rig.synthesis().getPosition(), 5.0);
}

TEST(PSOLASynthesis, ShiftingMarkIndicesFollowsATrimmedList)
{
    struct Case
    {
        int markStep; // the first call ends on mark 2000 / markStep
        int delta;
        int expected;
    } const cases[] = {{10, -128, 72}, {20, -128, 0}, {10, 5, 205}, {10, -200, 0}};
    // The first call ends on mark 200 (step 10) or 100 (step 20). A negative delta also drops that
    // many marks from the front: 200 − 128 = 72, 100 − 128 clamps to 0, 200 + 5 = 205, 200 − 200 =
    // 0.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "step " << c.markStep << " delta " << c.delta);
        SynthesisRig rig(2000, 1, 8192);
        rig.addMarks(regularMarks(c.markStep, 8000));
        const Signal input = testSignal(1, 8000);
        std::vector<float> block(2000);
        ASSERT_EQ(processOnce(rig, input, 2600, block), 0);
        ASSERT_EQ(rig.synthesis().getCurrentMarkIndex(), 2000 / c.markStep);
        if (c.delta < 0)
            rig.marks().keepLast(rig.marks().getCount() + c.delta);
        rig.synthesis().shiftMarkIndices(c.delta);
        EXPECT_EQ(rig.synthesis().getCurrentMarkIndex(), c.expected);
    }
}

TEST(PSOLASynthesis, TrimmedListKeepsTheOutputContinuous)
{
    constexpr int kFrames = 20000;
    SynthesisRig rig(kHop, 1);
    rig.addMarks(regularMarks(20, kFrames));
    const Signal input = testSignal(1, kFrames);
    std::vector<float> output;
    std::vector<float> block(kHop);
    float* out = block.data();
    // The first call sends 1024 frames, then 64 per call, while each call returns 64 output
    // frames.
    for (int from = 0, frames = 1024; from + frames <= kFrames; from += frames, frames = kHop)
    {
        const float* in = input[0].data() + from;
        ASSERT_EQ(rig.synthesis().process(&in, frames, &out), 0);
        output.insert(output.end(), block.begin(), block.end());
        // The list is trimmed only once it holds over 256 marks and the current index is past 128,
        // which keeps it under 300.
        if (rig.marks().getCount() > 256 && rig.synthesis().getCurrentMarkIndex() > 128)
        {
            rig.marks().keepLast(rig.marks().getCount() - 128);
            rig.synthesis().shiftMarkIndices(-128);
        }
    }
    ASSERT_LT(rig.marks().getCount(), 300);
    for (std::size_t i = 0; i < output.size(); ++i)
        ASSERT_NEAR(output[i], input[0][i], 5e-7f) << i;
}

TEST(PSOLASynthesis, CurrentMarkReadings)
{
    SynthesisRig rig(kHop, 1);
    rig.marks().addMark(0, 12.0f, 0.25f, 0.0f, -3.0f, 99.9f);
    rig.marks().addMark(100, 0.0f, 0.5f, 0.0f, 0.0f, 50.0f);
    rig.marks().addMark(200, 12.0f, 0.75f, 0.0f, 0.0f, 50.0f);
    CPSOLASynthesisIf& synthesis = rig.synthesis();
    EXPECT_FLOAT_EQ(synthesis.getCurrentPeriod(), 99.0f) << "searched from the first mark";
    EXPECT_FLOAT_EQ(synthesis.getCurrentEnergy(), 0.25f);
    EXPECT_FLOAT_EQ(synthesis.getCurrentTrackerValue(), 3.0f);
    synthesis.setReadPosition(100.0);
    EXPECT_FLOAT_EQ(synthesis.getCurrentPeriod(), -1.0f) << "an unvoiced mark";
}

TEST(PSOLASynthesis, StartAtTheNearestMarkPlaysFromThere)
{
    constexpr int kFrames = 6000;
    SynthesisRig rig(kHop, 1);
    rig.addMarks(regularMarks(100, kFrames));
    EXPECT_EQ(rig.synthesis().startAt(-5), -5);
    EXPECT_EQ(rig.synthesis().startAt(250), 200) << "the earlier of two equally near marks";
    EXPECT_DOUBLE_EQ(rig.synthesis().getPosition(), 200.0);

    const Signal input = testSignal(1, kFrames);
    // Output is compared with the input from frame 200 on, where playback starts.
    Signal fromMark{std::vector<float>(input[0].begin() + 200, input[0].end())};
    const Signal output = rig.streamFixed(fromMark, 1024, kHop);
    ASSERT_GT(output[0].size(), 4000u);
    for (std::size_t i = 0; i < output[0].size(); ++i)
        ASSERT_NEAR(output[0][i], fromMark[0][i], 5e-7f) << i;
}

TEST(PSOLASynthesis, ResetStartsAFreshStreamAtStretchAndPitchOne)
{
    constexpr int kFrames = 8000;
    SynthesisRig rig(kHop, 1);
    rig.addMarks(regularMarks(100, kFrames));
    const Signal input = testSignal(1, kFrames);
    rig.synthesis().setIntegerPlacement(0);
    rig.synthesis().setPitchFactor(1.5f);
    rig.synthesis().setStretchFactor(2.0f);
    rig.streamFixed(input, 1024, kHop);

    // reset returns 0 and rewinds both the write and read positions.
    EXPECT_EQ(rig.synthesis().reset(), 0);
    EXPECT_EQ(rig.synthesis().getWritePosition(), 0);
    EXPECT_DOUBLE_EQ(rig.synthesis().getPosition(), 0.0);
    // The marks are cleared and added again from 0 for the fresh stream.
    rig.marks().clear();
    rig.addMarks(regularMarks(100, kFrames));
    const Signal output = rig.streamFixed(input, 1024, kHop);
    ASSERT_GT(output[0].size(), 6000u);
    // Output equals input, so reset has returned stretch and pitch to 1.
    for (std::size_t i = 0; i < output[0].size(); ++i)
        ASSERT_NEAR(output[0][i], input[0][i], 5e-7f) << i;
}
} // namespace

namespace
{
// Extreme settings stay within the buffers (the sanitizer build checks every
// access) and give finite output.
TEST(PSOLASynthesis, ExtremeSettingsStayWithinTheBuffers)
{
    constexpr int kFrames = 60000;
    struct Case
    {
        const char* name;
        int markStep;
        float stretch, pitch;
        bool interpolate, transients, hold;
        int requested, maxFrames;
    } const cases[] = {
        {"marks far beyond the longest grain", 20000, 1.0f, 1.0f, false, false, false, kHop, 1024},
        {"smallest pitch, interpolated", 300, 1.0f, 0.0625f, true, true, false, kHop, 1024},
        {"largest pitch, interpolated", 300, 1.0f, 16.0f, true, true, false, kHop, 1024},
        {"hold with transients", 100, 1.0f, 1.5f, true, true, true, kHop, 1024},
        {"hold, plain", 100, 1.0f, 0.5f, false, true, true, kHop, 0},
        {"request beyond the capacity", 250, 0.1f, 1.0f, false, true, false, 100000, 2048},
        {"strong compression with transients", 40, 0.05f, 2.0f, true, true, false, 512, 4096},
    };
    const Signal input = testSignal(1, kFrames);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SynthesisRig rig(c.requested, 1, c.maxFrames);
        std::vector<int> marks = regularMarks(c.markStep, kFrames);
        std::vector<int> transients;
        // Every seventh mark from index 3 is flagged as a transient.
        for (std::size_t i = 3; i < marks.size(); i += 7)
            transients.push_back(marks[i]);
        rig.addMarks(marks, transients);
        CPSOLASynthesisIf& synthesis = rig.synthesis();
        synthesis.setIntegerPlacement(c.interpolate ? 0 : 1);
        synthesis.setPitchFactor(c.pitch);
        synthesis.setStretchFactor(c.stretch);
        synthesis.setTransientHandling(c.transients ? 1 : 0);
        synthesis.setTransientSkip(1 << 20);
        synthesis.setHold(c.hold ? 1 : 0);
        std::vector<float> block(static_cast<std::size_t>(c.requested));
        float* out = block.data();
        // All input in the first call, so that fast reading finds its marks.
        for (int call = 0; call < 60; ++call)
        {
            const float* in = input[0].data();
            synthesis.getInputFramesNeeded();
            // Later calls add no input and only drain; the loop ends at the first call that
            // returns non-zero.
            if (synthesis.process(&in, call == 0 ? kFrames : 0, &out) != 0)
                break;
            for (float x : block)
                ASSERT_TRUE(std::isfinite(x) && std::fabs(x) < 10.0f) << call;
        }
    }
}
} // namespace
