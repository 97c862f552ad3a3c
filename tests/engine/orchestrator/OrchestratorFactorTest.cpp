/*
 * Tests how stretch and pitch factors are accepted, kept exact and applied. Refused factors must
 * leave the old state in place. Latency is 2h / pitch, except on a running engine asked to keep
 * its timing, where the resampling ratio instead steers the delay over. Further tests check that
 * getMaxFramesNeededForFactors leaves the engine as if freshly made, that a lead-in refuses factor
 * changes until its crossfade ends and starts output without delay, and that a push of the wrong
 * size is refused. Streams run through EngineStream or EngineRig::processInPlace.
 */
#include "engine/orchestrator/ClumoraProDirect.h"
#include "tests/engine/orchestrator/EngineRig.h"
#include "tests/engine/orchestrator/EngineStream.h"
#include "tests/support/MixedMaterial.h"
#include "tests/support/SignalGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace
{
TEST(OrchestratorFactors, RefusedFactorsLeaveTheEngineOnItsOldFactors)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float stretch;
        float pitch;
    } refused[] = {{nan, 1.0f},  {1.0f, nan},  {inf, 1.0f},  {1.0f, inf},   {1.0f, -inf}, {0.0f, 1.0f},
                   {1.0f, 0.0f}, {-1.0f, 1.0f}, {1.0f, -2.0f}, {0.05f, 1.0f}, {1.0f, 10.5f}, {1.0f, 0.09f},
                   {11.0f, 0.5f}, {1e-30f, 1e30f}, {1e30f, 1e-30f}};
    const EngineRig rig(1, 44100.0f);
    // A pitch of 1.5 is set first, so there is a known state for every refusal to leave unchanged.
    float pitch = 1.5f;
    ASSERT_EQ(rig.engine->setFactorsKeepStretch(1.0f, &pitch, false), kStatusOk);
    const int latency = rig.engine->getLatency();
    for (const auto& r : refused)
    {
        SCOPED_TRACE(testing::Message() << "stretch " << r.stretch << ", pitch " << r.pitch);
        float requested = r.pitch;
        EXPECT_EQ(rig.engine->setFactorsKeepStretch(r.stretch, &requested, true), kStatusInvalidArgument);
        // The requested pitch is not rewritten on refusal. NaN is compared with isnan because NaN
        // never equals itself.
        EXPECT_TRUE(requested == r.pitch || (std::isnan(requested) && std::isnan(r.pitch)));
        float stretch = r.stretch;
        EXPECT_EQ(rig.engine->setFactorsKeepPitch(&stretch, r.pitch, true), kStatusInvalidArgument);
        EXPECT_EQ(rig.engine->getMaxFramesNeededForFactors(r.stretch, r.pitch), -1);
        EXPECT_EQ(rig.direct()->getPitch(), pitch);
        // At stretch 1, the product equals the pitch.
        EXPECT_EQ(rig.direct()->getProduct(), pitch);
        EXPECT_EQ(rig.engine->getLatency(), latency);
    }
}

TEST(OrchestratorFactors, BothFactorsStayExact)
{
    const EngineRig rig(1, 44100.0f);
    float stretch = 1.2f;
    ASSERT_EQ(rig.engine->setFactorsKeepPitch(&stretch, 1.0f, false), kStatusOk);
    EXPECT_EQ(stretch, 1.2f);
    EXPECT_EQ(rig.direct()->getPitch(), 1.0f);

    float pitch = 1.2f;
    ASSERT_EQ(rig.engine->setFactorsKeepStretch(2.0f, &pitch, false), kStatusOk);
    EXPECT_EQ(rig.direct()->getProduct(), 2.4f) << "2.4 on hops of 256";
    EXPECT_EQ(pitch, 1.2f);
    EXPECT_EQ(rig.direct()->getPitch(), pitch);
}

TEST(OrchestratorFactors, LatencyFollowsThePitchUnlessTimingIsKept)
{
    const struct
    {
        float pitch;
        bool keepTiming;
        bool running;
        int latency;
    } cases[] = {{2.0f, false, false, 1024}, {2.0f, true, false, 1024}, {2.0f, false, true, 1024},
                 {2.0f, true, true, 2048},   {0.5f, false, true, 4096}, {0.5f, true, true, 2048},
                 {1.5f, false, false, 1365}};
    // Exactly five blocks: the first block of 4608 frames and four more of 512.
    const std::vector<float> input = MixedMaterial::make(4608 + 4 * 512, 44100.0);
    for (const auto& c : cases)
    {
        const EngineRig rig(1, 44100.0f);
        if (c.running)
        {
            EngineStream stream(rig.engine, 1);
            stream.run({input});
        }
        float pitch = c.pitch;
        ASSERT_EQ(rig.engine->setFactorsKeepStretch(1.0f, &pitch, c.keepTiming), kStatusOk);
        EXPECT_EQ(rig.engine->getLatency(), c.latency)
            << "pitch " << c.pitch << (c.keepTiming ? ", timing kept" : "") << (c.running ? ", running" : ", fresh");
    }
}

// Runs 100 blocks, changes from pitch 1 to target before block 10 and returns
// the resampling ratios of the blocks from there; the output length goes to frames.
std::vector<float> ratiosAfterChange(float target, bool keepTiming, std::size_t* frames)
{
    const EngineRig rig(1, 44100.0f);
    // Exactly 100 blocks: a first block of 4608 frames and 99 more of 512.
    const std::vector<float> input = MixedMaterial::make(4608 + 99 * 512, 44100.0);
    std::vector<float> ratios;
    EngineStream stream(rig.engine, 1);
    // The hook runs before a block, so block 10 is the first one processed at the target pitch.
    // Readings start before block 11.
    stream.run({input}, [&](int block) {
        if (block == 10)
        {
            float pitch = target;
            EXPECT_EQ(rig.engine->setFactorsKeepStretch(1.0f, &pitch, keepTiming), kStatusOk);
        }
        if (block > 10)
            ratios.push_back(rig.direct()->getResampleRatio());
    });
    *frames = stream.output()[0].size();
    return ratios;
}

TEST(OrchestratorFactors, KeptTimingConvergesOnADelayOfTwoFrameSizes)
{
    for (const float pitch : {2.0f, 0.5f})
    {
        SCOPED_TRACE(pitch);
        std::size_t jumped = 0;
        std::size_t kept = 0;
        const std::vector<float> direct = ratiosAfterChange(pitch, false, &jumped);
        const std::vector<float> steered = ratiosAfterChange(pitch, true, &kept);
        for (const float ratio : direct)
            EXPECT_EQ(ratio, pitch);
        // Up a pitch the output needs more frames (ratios below the pitch),
        // down fewer; the steering ends on the pitch itself.
        const float side = pitch > 1.0f ? -1.0f : 1.0f;
        // The first steered ratio lies more than 5% of the pitch away, on the side given by side.
        // Example: at pitch 2, it must be below 1.9.
        EXPECT_GT(side * (steered.front() - pitch), 0.05f * pitch);
        for (std::size_t i = 0; i < steered.size(); ++i)
            EXPECT_GT(side * (steered[i] - pitch), -0.001f * pitch) << "block " << i << " overshoots";
        // The last 20 blocks must have finished steering and sit exactly on the pitch.
        for (std::size_t i = steered.size() - 20; i < steered.size(); ++i)
            EXPECT_EQ(steered[i], pitch) << "block " << i;
        // The output carries the difference between the two delays, 2h - 2h/pitch,
        // to within the look-ahead that the final filter held back at the start
        // (8 frames), which the timing error counts as well.
        const double extra = static_cast<double>(kept) - static_cast<double>(jumped);
        // Pitch 2 gives 2048 - 1024 = 1024 extra frames. Pitch 0.5 gives 2048 - 4096 = -2048, that
        // is, fewer frames.
        EXPECT_NEAR(extra, 2048.0 - 2048.0 / pitch, 10.0);
    }
}

TEST(OrchestratorFactors, MeasuringTheFramesNeededLeavesTheEngineResetOnItsFactors)
{
    const std::vector<float> first = MixedMaterial::make(4608 + 30 * 512, 44100.0, 5);
    const std::vector<float> second = MixedMaterial::make(4608 + 30 * 512, 44100.0, 6);
    const EngineRig queried(1, 44100.0f);
    const EngineRig fresh(1, 44100.0f);
    for (const EngineRig* rig : {&queried, &fresh})
    {
        float pitch = 1.5f;
        ASSERT_EQ(rig->engine->setFactorsKeepStretch(1.0f, &pitch, false), kStatusOk);
    }
    EngineStream earlier(queried.engine, 1);
    earlier.run({first});
    const float pitch = queried.direct()->getPitch();

    // Queries the widest factor range, which needs at least the 4608-frame first block.
    EXPECT_GE(queried.engine->getMaxFramesNeededForFactors(0.025f, 4.0f), 4608);
    EXPECT_EQ(queried.direct()->getPitch(), pitch);
    EXPECT_EQ(queried.engine->getLatency(), static_cast<int>(2048.0f / pitch));
    EXPECT_EQ(queried.engine->getPosition(), fresh.engine->getPosition());

    EngineStream afterQuery(queried.engine, 1);
    EngineStream afterCreation(fresh.engine, 1);
    afterQuery.run({second});
    afterCreation.run({second});
    EXPECT_EQ(afterQuery.output(), afterCreation.output());
}

TEST(OrchestratorFactors, ALeadInRefusesFactorChangesUntilItsCrossfade)
{
    const EngineRig rig(1, 44100.0f);
    float pitch = 1.5f;
    ASSERT_EQ(rig.engine->setFactorsKeepStretch(1.0f, &pitch, false), kStatusOk);
    std::vector<float> input = MixedMaterial::make(44100, 44100.0, 4);
    std::vector<float> output(1 << 17, 0.0f);
    float* in = input.data();
    float* out = output.data();
    // The lead-in consumes the first 8192 input frames. Until its crossfade ends, factor changes
    // report busy and the query reports -1.
    const int leadIn = rig.engine->processFirstBlockLeadIn(&in, 8192, &out, 0);
    EXPECT_GT(leadIn, 0);
    float other = 1.0f;
    EXPECT_EQ(rig.engine->setFactorsKeepStretch(1.0f, &other, false), kStatusBusy);
    EXPECT_EQ(rig.engine->getMaxFramesNeededForFactors(1.0f, 1.0f), -1);
    EXPECT_EQ(rig.direct()->getPitch(), pitch);

    // The input continues after the lead-in. Each block is copied into the output buffer and
    // processed in place.
    std::size_t position = 8192;
    int produced = 0;
    for (int block = 0; block < 8; ++block)
    {
        const int frames = rig.engine->getFramesNeeded();
        ASSERT_LE(position + static_cast<std::size_t>(frames), input.size());
        std::copy_n(input.begin() + static_cast<long>(position), frames, output.begin());
        position += static_cast<std::size_t>(frames);
        const int frames_out = rig.processInPlace(&out, frames);
        ASSERT_GE(frames_out, 0);
        produced += frames_out;
        EXPECT_TRUE(std::all_of(output.begin(), output.begin() + frames_out, [](float v) { return std::isfinite(v); }));
    }
    // After eight 512-frame blocks the crossfade is over, and the same change that was refused is
    // now accepted.
    EXPECT_GT(produced, 8 * 512);
    EXPECT_EQ(rig.engine->setFactorsKeepStretch(1.0f, &other, false), kStatusOk);
}

// A lead-in starts the output without delay, and at pitch 1 it stays so: the
// steering that brings unshifted streams back onto the latency is for streams
// that started on it.
TEST(OrchestratorFactors, ALeadInAtPitchOneKeepsItsOutputWithoutDelay)
{
    const EngineRig rig(1, 44100.0f);
    std::vector<float> input = SignalGenerator::uniformNoise(3 * 44100, 5, 0.3f);
    std::vector<float> output(1 << 17, 0.0f);
    float* in = input.data();
    float* out = output.data();
    const int leadIn = rig.engine->processFirstBlockLeadIn(&in, 8192, &out, 0);
    std::vector<float> stream(output.begin(), output.begin() + leadIn);
    std::size_t position = 8192;
    // Runs until at least 88200 frames, two seconds, have come out.
    while (stream.size() < 88200)
    {
        const int frames = rig.engine->getFramesNeeded();
        std::copy_n(input.begin() + static_cast<long>(position), frames, output.begin());
        position += static_cast<std::size_t>(frames);
        const int produced = rig.processInPlace(&out, frames);
        ASSERT_GE(produced, 0);
        stream.insert(stream.end(), output.begin(), output.begin() + produced);
    }
    // The lag at which the output's last 8000 frames match the input best.
    const auto matchAt = [&](int lag) {
        double product = 0.0;
        for (std::size_t i = stream.size() - 8000; i < stream.size(); ++i)
            product += static_cast<double>(stream[i]) * input[i - static_cast<std::size_t>(lag)];
        return product;
    };
    int best = 0;
    // Searches lags up to 1.5 times the latency. The best match must stay at lag 0, so the output
    // lines up with its input without delay.
    for (int lag = 1; lag <= 3 * rig.engine->getLatency() / 2; ++lag)
        if (matchAt(lag) > matchAt(best))
            best = lag;
    EXPECT_EQ(best, 0);
}

TEST(OrchestratorFactors, APushOfTheWrongSizeStartsNoBlock)
{
    const EngineRig rig(1, 44100.0f);
    std::vector<float> input(8192, 0.25f);
    float* in = input.data();
    const int frames = rig.engine->getMaxFramesNeeded();
    // A push must be exactly the block size asked for, and one frame more or less is refused. An
    // oversized first block returns -1; the exact size produces output.
    EXPECT_EQ(rig.engine->pushInput(&in, frames + 1), kStatusInvalidArgument);
    EXPECT_EQ(rig.engine->pushInput(&in, frames - 1), kStatusInvalidArgument);
    EXPECT_EQ(rig.engine->processFirstBlock(&in, frames + 1, &in), -1);
    EXPECT_GT(rig.engine->processFirstBlock(&in, frames, &in), 0);
}
} // namespace
