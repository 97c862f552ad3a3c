/*
 * Tests the factory's argument checks and its out-of-memory handling. Also checks the sizes
 * derived from the sample rate, and how envelope order, formant factor, stereo mode and stretch
 * reach the split. Most tests build the engine through EngineRig and read back through the
 * concrete ClumoraProDirect and its split.
 */
#include "engine/orchestrator/ClumoraProDirect.h"
#include "engine/split/CFFTSplit.h"
#include "tests/engine/orchestrator/EngineRig.h"
#include "tests/support/HookFailureInjector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST(OrchestratorFactory, ChecksRateThenChannelsThenMode)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        int channels;
        float sampleRate;
        int mode;
        VnlStatus expected;
    };
    // The accepted range is 8000 to 384000 Hz, 1 to 48 channels, and modes 0 and 1. Rows with more
    // than one bad argument fix the order of the checks. Example: 0 channels at 7999.9 Hz reports
    // the rate, and 49 channels with mode 2 at 44100 Hz reports the channels.
    const Case cases[] = {
        {1, 8000.0f, 0, kStatusOk},
        {48, 44100.0f, 0, kStatusOk},
        {3, 384000.0f, 1, kStatusOk},
        {1, 7999.9f, 0, kStatusInvalidSampleRate},
        {1, 384000.1f, 0, kStatusInvalidSampleRate},
        {1, nan, 0, kStatusInvalidSampleRate},
        {0, 7999.9f, 2, kStatusInvalidSampleRate},
        {49, 400000.0f, 2, kStatusInvalidSampleRate},
        {0, 44100.0f, 0, kStatusInvalidChannelCount},
        {49, 44100.0f, 2, kStatusInvalidChannelCount},
        {1, 44100.0f, 2, kStatusInvalidArgument},
        {1, 44100.0f, -1, kStatusInvalidArgument},
    };
    for (const Case& c : cases)
    {
        CLumoraProDirectIf* engine = reinterpret_cast<CLumoraProDirectIf*>(&engine);
        EXPECT_EQ(createProDirect(&engine, c.channels, c.sampleRate, c.mode), c.expected)
            << c.channels << " channels at " << c.sampleRate << " Hz, mode " << c.mode;
        EXPECT_EQ(engine == nullptr, c.expected != kStatusOk);
        if (engine != nullptr)
            destroyObject(&engine);
    }
}

TEST(OrchestratorFactory, EveryFailedAllocationReportsOutOfMemoryAndLeaksNothing)
{
    for (const int channels : {1, 3})
    {
        // Fails allocation 1, then 2, and so on, until creation completes without the injector
        // firing. Every failing run must return out-of-memory, a null engine and no live blocks.
        long failAt = 1;
        for (;; ++failAt)
        {
            const HookFailureInjector injector(failAt);
            CLumoraProDirectIf* engine = nullptr;
            const VnlStatus status = createProDirect(&engine, channels, 44100.0f, 0);
            if (!injector.failed())
            {
                ASSERT_EQ(status, kStatusOk);
                destroyObject(&engine);
                EXPECT_EQ(injector.liveBlocks(), 0);
                break;
            }
            ASSERT_EQ(status, kStatusOutOfMemory) << "allocation " << failAt;
            ASSERT_EQ(engine, nullptr);
            ASSERT_EQ(injector.liveBlocks(), 0) << "allocation " << failAt;
        }
        // More than 20 allocation points means the sweep passed through every stage of
        // construction.
        EXPECT_GT(failAt, 20) << "the sweep reached every stage";
    }
}

TEST(OrchestratorSizes, FollowTheRateBand)
{
    struct Case
    {
        float sampleRate;
        int h;
    };
    // Frame sizes by rate: below 32000 Hz gives 512, doubling at 32000, 64000, 128000 and 256000
    // Hz. Each band edge is tested from both sides.
    const Case cases[] = {{8000.0f, 512},    {31999.0f, 512},   {32000.0f, 1024},  {44100.0f, 1024},
                          {63999.0f, 1024},  {64000.0f, 2048},  {96000.0f, 2048},  {127999.0f, 2048},
                          {128000.0f, 4096}, {255999.0f, 4096}, {256000.0f, 8192}, {384000.0f, 8192}};
    for (const Case& c : cases)
    {
        const EngineRig rig(1, c.sampleRate);
        ASSERT_NE(rig.engine, nullptr);
        SCOPED_TRACE(c.sampleRate);
        EXPECT_EQ(rig.direct()->getFrameSize(), c.h);
        // Example at h = 1024: the largest block is 9 * 1024 / 2 = 4608 frames and the latency is
        // 2048.
        EXPECT_EQ(rig.engine->getMaxFramesNeeded(), 9 * c.h / 2);
        EXPECT_EQ(rig.engine->getLatency(), 2 * c.h);
        EXPECT_EQ(rig.engine->getFramesNeeded() % (c.h / 2), 0);
        EXPECT_EQ(rig.engine->getNumSteps(), 3);
        EXPECT_GE(rig.direct()->getMaxFrames(), 32768);
        // The largest block the factor range can ask for fits the work buffers.
        EXPECT_GE(rig.direct()->getMaxFrames(), rig.engine->getMaxFramesNeededForFactors(0.025f, 4.0f) + c.h);
        EXPECT_EQ(rig.direct()->getSplit()->getFrameSize(), c.h);
        EXPECT_EQ(rig.direct()->getSplit()->getMaxFrames(), rig.direct()->getMaxFrames());
    }
}

TEST(OrchestratorConfiguration, EnvelopeOrderScalesWithTheRateAndShrinksForHighFormantFactors)
{
    const EngineRig at48(1, 48000.0f);
    ClumoraProDirect* const engine = at48.direct();
    EXPECT_EQ(engine->setEnvelopeOrder(128), kStatusOk);
    // The order scales with the rate and is truncated: 128 * 48000 / 44100 = 139.3 gives 139.
    // Formant factor 2 then gives the split 139 / 2 = 69.5, truncated to 69.
    EXPECT_EQ(engine->getEnvelopeOrder(), 139);
    EXPECT_EQ(engine->getSplit()->getEnvelopeOrder(), 139);
    EXPECT_EQ(engine->setFormantFactor(2.0f), kStatusOk);
    EXPECT_EQ(engine->getSplit()->getEnvelopeOrder(), 69);
    EXPECT_EQ(engine->getSplit()->getFormantFactor(), 2.0f);
    // A factor below 1 does not raise the split's order above the scaled 139.
    EXPECT_EQ(engine->setFormantFactor(0.5f), kStatusOk);
    EXPECT_EQ(engine->getSplit()->getEnvelopeOrder(), 139);

    const EngineRig at96(1, 96000.0f);
    at96.engine->setEnvelopeOrder(128);
    // 128 * 96000 / 44100 = 278.6, truncated to 278.
    EXPECT_EQ(at96.direct()->getEnvelopeOrder(), 278);
    EXPECT_EQ(at96.direct()->getSplit()->getEnvelopeOrder(), 278);
}

// A reset starts a stream, not a configuration: the order stays scaled to the
// rate and the split keeps receiving it divided by the formant factor.
TEST(OrchestratorConfiguration, FormantSettingsOutliveAReset)
{
    struct Case
    {
        float sampleRate;
        int order;
        bool orderBeforeReset;
        int splitOrder;
    };
    // In every row the split receives the scaled order halved by formant factor 2, whichever comes
    // first, the order or the reset. Example: at 96000 Hz, 128 scales to 278 and the split gets
    // 139.
    const Case cases[] = {
        {44100.0f, 256, true, 128},
        {44100.0f, 256, false, 128},
        {96000.0f, 128, true, 139},
        {96000.0f, 128, false, 139},
    };
    for (const Case& c : cases)
    {
        const EngineRig rig(1, c.sampleRate);
        ClumoraProDirect* const engine = rig.direct();
        if (c.orderBeforeReset)
        {
            engine->setEnvelopeOrder(c.order);
            engine->reset();
            engine->setFormantFactor(2.0f);
        }
        else
        {
            engine->setFormantFactor(2.0f);
            engine->reset();
            engine->setEnvelopeOrder(c.order);
        }
        EXPECT_EQ(engine->getSplit()->getEnvelopeOrder(), c.splitOrder) << c.sampleRate << " " << c.orderBeforeReset;
        EXPECT_EQ(engine->getEnvelopeOrder(), 2 * c.splitOrder) << c.sampleRate << " " << c.orderBeforeReset;
    }
}

TEST(OrchestratorConfiguration, UnusableFormantFactorsAreRefusedAndChangeNothing)
{
    const EngineRig rig(1, 44100.0f);
    rig.engine->setFormantFactor(1.5f);
    for (const float factor : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f, -2.0f})
    {
        EXPECT_EQ(rig.engine->setFormantFactor(factor), kStatusInvalidArgument) << factor;
        EXPECT_EQ(rig.direct()->getSplit()->getFormantFactor(), 1.5f);
        // 85 is the split's order under factor 1.5. Each refused factor must leave both it and the
        // factor as they were.
        EXPECT_EQ(rig.direct()->getSplit()->getEnvelopeOrder(), 85);
    }
}

TEST(OrchestratorConfiguration, StereoModeNeedsTwoChannels)
{
    const EngineRig mono(1, 44100.0f);
    const EngineRig stereo(2, 44100.0f);
    const EngineRig three(3, 44100.0f);
    EXPECT_EQ(mono.engine->setStereoMode(1), kStatusNotAllowed);
    EXPECT_EQ(three.engine->setStereoMode(1), kStatusNotAllowed);
    EXPECT_EQ(stereo.engine->setStereoMode(1), kStatusOk);
}

TEST(OrchestratorConfiguration, TheBandSplitRisesForStrongStretches)
{
    // Cutoff bins at 44100 Hz, N = 1024: 2000 Hz, 6750 Hz, 16000 Hz, 22050 Hz.
    const struct
    {
        float stretch;
        int cutoffBin;
    } cases[] = {{1.0f, 46}, {2.5f, 46}, {3.0f, 156}, {3.5f, 371}, {9.0f, 512}};
    const EngineRig rig(1, 44100.0f);
    for (const auto& c : cases)
    {
        float stretch = c.stretch;
        ASSERT_EQ(rig.engine->setFactorsKeepPitch(&stretch, 1.0f, false), kStatusOk);
        EXPECT_EQ(stretch, c.stretch) << "these products are exact ratios of hops";
        EXPECT_EQ(rig.direct()->getSplit()->getCutoffBin(), c.cutoffBin) << c.stretch;
    }
}

TEST(OrchestratorConfiguration, TheOtherInterfaceReachesTheSameEngine)
{
    const EngineRig rig(2, 44100.0f);
    CLumoraProIf* const configuration = rig.direct();
    float pitch = 2.0f;
    EXPECT_EQ(configuration->setFactorsKeepStretch(1.0f, &pitch, false), kStatusOk);
    EXPECT_EQ(rig.engine->getLatency(), 1024);
    EXPECT_EQ(configuration->getFramesNeeded() % 512, 0);
    EXPECT_EQ(configuration->setStereoMode(1), kStatusOk);
    EXPECT_EQ(configuration->process(nullptr, 0, nullptr), 0);
    EXPECT_EQ(configuration->setBlockSize(512), 0);
    EXPECT_EQ(configuration->getBufferedFrames(), 0);
}
} // namespace
