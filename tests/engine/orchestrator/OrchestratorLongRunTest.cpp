/*
 * Runs long stereo streams of mixed material at pitches 0.5 and 2, with formant factors 0.5 and 2,
 * configured as the real-time pitcher does. It checks for no allocation inside blocks, no mark
 * shortfalls, a bounded mark count, analysis still running at the end, and finite, bounded output
 * of about the input's length. A second test checks that flushing delivers the tail in a fixed
 * number of blocks and then returns -1.
 */
#include "engine/marks/CPitchMarksIf.h"
#include "engine/orchestrator/ClumoraProDirect.h"
#include "tests/engine/orchestrator/EngineRig.h"
#include "tests/engine/orchestrator/EngineStream.h"
#include "tests/support/MixedMaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizer builds run 10 seconds instead of 60 to keep the test's running time down.
constexpr int kSeconds = 10;
#else
constexpr int kSeconds = 60;
#endif

// Configured as the real-time pitcher does it.
void configure(CLumoraProDirectIf* engine, float pitch, float formant)
{
    float applied = pitch;
    ASSERT_EQ(engine->setFactorsKeepStretch(1.0f, &applied, false), kStatusOk);
    ASSERT_EQ(engine->setEnvelopeOrder(128), kStatusOk);
    ASSERT_EQ(engine->setFormantFactor(formant), kStatusOk);
}

TEST(OrchestratorLongRun, MixedMaterialStreamsWithoutAllocationGapsOrUnboundedMarks)
{
    const int frames = kSeconds * 44100;
    const std::vector<float> left = MixedMaterial::make(frames, 44100.0, 1);
    const std::vector<float> right = MixedMaterial::make(frames, 44100.0, 2);
    for (const float pitch : {0.5f, 2.0f})
        for (const float formant : {0.5f, 2.0f})
        {
            SCOPED_TRACE(testing::Message() << "pitch " << pitch << ", formant " << formant);
            const EngineRig rig(2, 44100.0f);
            configure(rig.engine, pitch, formant);
            const CPitchMarksIf* const marks = rig.direct()->getMarks();
            int mostMarks = 0;
            EngineStream stream(rig.engine, 2);
            // Before each block the hook records the most marks seen and requires the steady
            // 512-frame block.
            stream.run({left, right}, [&](int) {
                mostMarks = std::max(mostMarks, marks->getCount());
                ASSERT_EQ(rig.engine->getFramesNeeded(), 512);
            });

            EXPECT_EQ(stream.allocations(), 0);
            EXPECT_EQ(rig.direct()->getMarkShortfalls(), 0);
            EXPECT_FALSE(rig.direct()->isAnalysisFlushed());
            // At most 2 * 128 + 16 = 272 marks at any time.
            EXPECT_LE(mostMarks, 2 * 128 + 16);
            // The analysis is still placing marks near the end of the stream.
            const int analysed = frames - 512 + 2 * 1024;
            EXPECT_GT(marks->getLastPosition(), analysed - 4096);
            for (const std::vector<float>& channel : stream.output())
            {
                EXPECT_TRUE(std::all_of(channel.begin(), channel.end(), [](float v) { return std::isfinite(v); }));
                // Stretch 1 keeps the length, but for the first block and the input
                // left over at the end.
                EXPECT_NEAR(static_cast<double>(channel.size()), frames, 2 * 4608.0);
                const float loudest = *std::max_element(channel.begin(), channel.end(),
                                                        [](float a, float b) { return std::fabs(a) < std::fabs(b); });
                EXPECT_LT(std::fabs(loudest), 4.0f);
            }
        }
}

TEST(OrchestratorLongRun, FlushingDeliversTheTailAndThenStops)
{
    const struct
    {
        float pitch;
        int flushBlocks;
    } cases[] = {{1.0f, 13}, {0.5f, 26}, {2.0f, 13}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pitch);
        const EngineRig rig(1, 44100.0f);
        configure(rig.engine, c.pitch, 1.0f);
        std::vector<float> input(4608 + 40 * 512, 0.0f);
        // The input is a whole number of blocks, so all of it is fed. The click sits 600 frames
        // before the end, inside the last block, and can only come out during the flush.
        const int click = static_cast<int>(input.size()) - 600;
        input[static_cast<std::size_t>(click)] = 1.0f;
        EngineStream stream(rig.engine, 1);
        stream.run({input});
        const std::size_t beforeFlush = stream.output()[0].size();
        stream.flush();
        EXPECT_EQ(stream.flushBlocks(), c.flushBlocks);
        float* none[1] = {nullptr};
        // Once the flush is done, a further flushBlock returns -1 without touching the null
        // channel pointer.
        EXPECT_EQ(rig.engine->flushBlock(none), -1);

        const std::vector<float>& output = stream.output()[0];
        EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](float v) { return std::isfinite(v); }));
        const auto peak = std::max_element(output.begin() + static_cast<long>(beforeFlush), output.end(),
                                           [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_GT(std::fabs(*peak), 0.05f) << "the click near the end comes out of the flush";
        if (c.pitch == 1.0f)
        {
            // At pitch 1 the click comes out exactly at its input position plus the 2048-frame
            // latency.
            EXPECT_EQ(peak - output.begin(), click + 2048);
        }
    }
}
} // namespace
