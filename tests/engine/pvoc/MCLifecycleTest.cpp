#include "tests/engine/pvoc/MCTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HookFailureInjector.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <algorithm>

// Every failed allocation of the initialisation, the core's raising ones
// included, ends in kStatusOutOfMemory and leaves nothing behind.
TEST(MCLifecycle, FailedInitialisationLeaksNothing)
{
    for (long failAt = 1;; ++failAt)
    {
        HookFailureInjector injector(failAt);
        CLumoraMC* mc = new CLumoraMC(64, 3, kTestRate, kEngineMode);
        const VnlStatus status = mc != nullptr ? mc->initialise() : kStatusOutOfMemory;
        delete mc;
        EXPECT_EQ(injector.liveBlocks(), 0) << failAt;
        if (!injector.failed())
        {
            EXPECT_EQ(status, kStatusOk);
            EXPECT_GT(failAt, 40);
            break;
        }
        EXPECT_EQ(status, kStatusOutOfMemory) << failAt;
    }
}

// Processing, flushing, factor changes and queries allocate nothing.
TEST(MCLifecycle, StreamingAllocatesNothing)
{
    MCPtr mc = makeMC(2, kEngineMode, 512);
    const std::vector<float> tone = SineFit::tone(4096, 0.01, 0.3);
    std::vector<float> left(512), right(512);
    float* in[] = {const_cast<float*>(tone.data()), const_cast<float*>(tone.data())};
    float* out[] = {left.data(), right.data()};
    AllocationCounter counter;
    for (float stretch : {1.0f, 1.5f, 3.0f, 0.5f})
    {
        stretchBy(*mc, stretch);
        for (int block = 0; block < 6; ++block)
            mc->process(in, std::min(mc->getFramesNeeded(), 4096), out);
        mc->getMaxFramesNeededForFactors(0.1f, 1.0f);
        mc->getPosition();
    }
    float pitch = 1.5f;
    mc->setFactorsKeepStretch(1.0f, &pitch, true);
    for (int block = 0; block < 4; ++block)
        mc->process(in, std::min(mc->getFramesNeeded(), 4096), out);
    while (mc->flush(out) > 0)
    {
    }
    mc->reset();
    EXPECT_EQ(counter.total(), 0);
}

// Too little input hands out nothing and keeps what it got: the stream
// continues exactly as if the input had come in one piece.
TEST(MCLifecycle, ShortInputWaitsForMore)
{
    const std::vector<float> tone = SineFit::tone(8192, 0.02, 0.3);
    std::vector<float> whole(512), split(512, 7.0f);
    float* in[] = {const_cast<float*>(tone.data())};
    float* wholeOut[] = {whole.data()};
    float* splitOut[] = {split.data()};

    MCPtr reference = makeMC(1, kEngineMode, 512);
    const int need = reference->getFramesNeeded();
    ASSERT_EQ(reference->process(in, need, wholeOut), 0);

    MCPtr mc = makeMC(1, kEngineMode, 512);
    EXPECT_EQ(mc->process(in, 1000, splitOut), -1);
    EXPECT_TRUE(std::all_of(split.begin(), split.end(), [](float v) { return v == 7.0f; }));
    float* rest[] = {const_cast<float*>(tone.data()) + 1000};
    ASSERT_EQ(mc->process(rest, need - 1000, splitOut), 0);
    EXPECT_EQ(split, whole);
}

// A reset starts the stream anew: the same input gives the same output.
TEST(MCLifecycle, ResetRepeatsTheStream)
{
    const std::vector<float> tone = SineFit::tone(16384, 0.015, 0.3);
    MCPtr mc = makeMC(1, kEngineMode, 512);
    std::vector<std::vector<float>> runs;
    for (int run = 0; run < 2; ++run)
    {
        mc->reset();
        stretchBy(*mc, 1.5f);
        std::vector<float> collected;
        std::vector<float> block(512);
        float* out[] = {block.data()};
        int position = 0;
        for (int call = 0; call < 12; ++call)
        {
            const int frames = mc->getFramesNeeded();
            float* in[] = {const_cast<float*>(tone.data()) + position};
            position += frames;
            ASSERT_LE(position, 16384);
            if (mc->process(in, frames, out) == 0)
                collected.insert(collected.end(), block.begin(), block.end());
        }
        runs.push_back(collected);
    }
    EXPECT_FALSE(runs[0].empty());
    EXPECT_EQ(runs[0], runs[1]);
}

// Requests beyond the buffers are bounded instead of running past them: input
// beyond the capacity is dropped, the read offset is kept within the room
// before and after the stream, and a block larger than the output buffers is
// never handed out.
TEST(MCLifecycle, OversizedRequestsStayInsideTheBuffers)
{
    const int huge = 40 * kTestFft;
    const std::vector<float> tone = SineFit::tone(huge, 0.01, 0.3);
    std::vector<float> block(static_cast<std::size_t>(huge));
    float* in[] = {const_cast<float*>(tone.data())};
    float* out[] = {block.data()};

    MCPtr flooded = makeMC(1, kEngineMode, 512);
    EXPECT_EQ(flooded->process(in, huge, out), 0);
    EXPECT_EQ(flooded->process(in, huge, out), 0);

    MCPtr early = makeMC(1, kEngineMode, 512);
    early->setReadOffset(-huge);
    EXPECT_EQ(early->getReadOffset(), -16 * kTestFft);
    EXPECT_EQ(early->process(in, 8 * kTestFft, out), -1);

    MCPtr greedy = makeMC(1, kEngineMode, 512);
    greedy->setOutputFrames(huge);
    EXPECT_EQ(greedy->process(in, 8 * kTestFft, out), -1);
    EXPECT_LE(greedy->getReadOffset(), 16 * kTestFft);
}
