#include "tests/engine/pvoc/MCTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct HopCase
{
    int mode;
    float product;
    int inputHop;
    int outputHop;
};

class HopQuantisation : public ::testing::TestWithParam<HopCase>
{
};
} // namespace

// The analysis hop shrinks as the product grows; the nominal synthesis hop is
// the product of the two, truncated to an even count. The hops actually taken
// step around the exact product, so the stretch written back is exact.
TEST_P(HopQuantisation, ChoosesHopsByTheProduct)
{
    const HopCase c = GetParam();
    MCPtr mc = makeMC(1, c.mode);
    float stretch = c.product;
    ASSERT_EQ(mc->setFactorsKeepPitch(&stretch, 1.0f, false), kStatusOk);
    EXPECT_EQ(mc->getInputHop(), c.inputHop);
    EXPECT_EQ(mc->getOutputHop(), c.outputHop);
    EXPECT_EQ(stretch, c.product);
}

INSTANTIATE_TEST_SUITE_P(
    At44100, HopQuantisation,
    ::testing::Values(HopCase{2, 1.0f, 512, 512}, HopCase{2, 1.2f, 512, 614}, HopCase{2, 2.0f, 512, 1024},
                      HopCase{2, 3.0f, 256, 768}, HopCase{2, 0.1f, 512, 50}, HopCase{2, 10.0f, 64, 640},
                      HopCase{0, 1.0f, 1024, 1024}, HopCase{0, 1.5f, 1024, 1536}, HopCase{0, 1.5000001f, 512, 768},
                      HopCase{0, 2.1999998f, 512, 1126}, HopCase{0, 2.2f, 256, 562}, HopCase{0, 3.2f, 128, 408},
                      HopCase{0, 4.2f, 128, 536}, HopCase{0, 4.2000003f, 64, 268}));

TEST(FactorChange, WritesBackTheExactFactor)
{
    MCPtr mc = makeMC(1);
    float stretch = 1.2f;
    ASSERT_EQ(mc->setFactorsKeepPitch(&stretch, 1.0f, false), kStatusOk);
    EXPECT_EQ(stretch, 1.2f);
    float pitch = 1.2f;
    ASSERT_EQ(mc->setFactorsKeepStretch(1.0f, &pitch, false), kStatusOk);
    EXPECT_EQ(pitch, 1.2f);
    stretch = 0.6f;
    ASSERT_EQ(mc->setFactorsKeepPitch(&stretch, 2.0f, false), kStatusOk);
    EXPECT_EQ(stretch, 0.6f);
    EXPECT_EQ(mc->ratio(), 1.2f);
}

// Over many hops the output hops add up to the input hops times the product,
// to the frame: -7 semitones is no longer stretched by 340/512.
TEST(FactorChange, OutputHopsAddUpToTheExactProduct)
{
    const struct
    {
        float product;
        int inputHop;
    } cases[] = {{0.6674199f, 512}, {0.7491535f, 512}, {1.1892071f, 512}, {1.4983071f, 512}, {2.0f, 512}, {2.6f, 256}};
    for (const auto& c : cases)
    {
        MCPtr mc = makeMC(1);
        float stretch = c.product;
        ASSERT_EQ(mc->setFactorsKeepPitch(&stretch, 1.0f, false), kStatusOk);
        ASSERT_EQ(mc->getInputHop(), c.inputHop);
        const double exact = 10000.0 * c.inputHop * static_cast<double>(c.product);
        EXPECT_NEAR(mc->plannedOutputFrames(10000), exact, 1.0) << c.product;
        const int hop = mc->plannedOutputFrames(1);
        EXPECT_LE(std::abs(hop - c.inputHop * static_cast<double>(c.product)), 1.0) << c.product;
    }
}

// Refused factors change nothing: neither the hops nor the caller's value.
TEST(FactorChange, RefusesProductsOutOfRangeAndUnusablePitches)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Pair
    {
        float stretch, pitch;
    };
    const Pair refused[] = {{10.000001f, 1.0f}, {0.099999994f, 1.0f}, {nan, 1.0f}, {1.0f, nan}, {inf, 0.0f},
                            {-1.0f, -1.0f},     {20.0f, 0.05f},       {0.05f, 20.0f}};
    MCPtr mc = makeMC(1);
    float start = 1.2f;
    ASSERT_EQ(mc->setFactorsKeepPitch(&start, 1.0f, false), kStatusOk);
    for (const Pair& p : refused)
    {
        float stretch = p.stretch;
        float pitch = p.pitch;
        EXPECT_EQ(mc->setFactorsKeepPitch(&stretch, p.pitch, false), kStatusInvalidArgument) << p.stretch << " " << p.pitch;
        EXPECT_EQ(mc->setFactorsKeepStretch(p.stretch, &pitch, true), kStatusInvalidArgument) << p.stretch << " " << p.pitch;
        EXPECT_TRUE(std::isnan(p.stretch) ? std::isnan(stretch) : stretch == p.stretch);
        EXPECT_TRUE(std::isnan(p.pitch) ? std::isnan(pitch) : pitch == p.pitch);
        EXPECT_EQ(mc->getInputHop(), 512);
        EXPECT_EQ(mc->getOutputHop(), 614);
    }
    EXPECT_EQ(mc->setFactorsKeepPitch(nullptr, 1.0f, false), kStatusInvalidArgument);
    EXPECT_EQ(mc->setFactorsKeepStretch(1.0f, nullptr, false), kStatusInvalidArgument);
}

// The product's range ends are inclusive; the pitch may be anywhere in it
// as long as the product is too.
TEST(FactorChange, AcceptsTheEndsOfTheRange)
{
    MCPtr mc = makeMC(1);
    float pitch = 4.0f;
    EXPECT_EQ(mc->setFactorsKeepStretch(0.025f, &pitch, false), kStatusOk);
    float stretch = 10.0f;
    EXPECT_EQ(mc->setFactorsKeepPitch(&stretch, 1.0f, false), kStatusOk);
    EXPECT_EQ(stretch, 10.0f);
}

// The query measures under the asked factors and leaves the current ones.
TEST(FactorChange, FrameQueryLeavesTheFactorsInPlace)
{
    MCPtr mc = makeMC(1);
    float stretch = 1.2f;
    ASSERT_EQ(mc->setFactorsKeepPitch(&stretch, 1.0f, false), kStatusOk);
    const int atOneTenth = mc->getMaxFramesNeededForFactors(0.1f, 1.0f);
    EXPECT_GT(atOneTenth, mc->getMaxFramesNeededForFactors(1.0f, 1.0f));
    EXPECT_EQ(atOneTenth % 512, 0);
    EXPECT_EQ(mc->getMaxFramesNeededForFactors(20.0f, 1.0f), -1);
    EXPECT_EQ(mc->getInputHop(), 512);
    EXPECT_EQ(mc->getOutputHop(), 614);
    EXPECT_EQ(mc->ratio(), 1.2f);
}

// Right after a reset the stretcher asks for half an FFT of lead on top of
// the hops it runs, in whole hops, and that input suffices for a block.
TEST(FramesNeeded, IncludesTheLeadAfterAReset)
{
    MCPtr mc = makeMC(1, kEngineMode, 64);
    const int need = mc->getFramesNeeded();
    EXPECT_EQ(need % mc->getInputHop(), 0);
    EXPECT_GE(need, kTestFft / 2 + mc->getInputHop());
    std::vector<float> input(static_cast<std::size_t>(need), 0.1f);
    std::vector<float> output(64);
    float* in[] = {input.data()};
    float* out[] = {output.data()};
    EXPECT_EQ(mc->process(in, need, out), 0);
}

TEST(Configuration, CutoffAndStereoModeRefuseWhatTheyCannotApply)
{
    MCPtr mono = makeMC(1);
    EXPECT_EQ(mono->setStereoMode(1), kStatusNotAllowed);
    EXPECT_EQ(mono->setCutoffFrequency(std::numeric_limits<float>::quiet_NaN()), kStatusInvalidArgument);
    EXPECT_EQ(mono->setCutoffFrequency(2000.0f), kStatusOk);
    EXPECT_EQ(mono->setCutoffFrequency(-5.0f), kStatusOk);
    EXPECT_EQ(mono->setCutoffFrequency(1.0e9f), kStatusOk);
    EXPECT_EQ(makeMC(3)->setStereoMode(1), kStatusNotAllowed);
    EXPECT_EQ(makeMC(2)->setStereoMode(1), kStatusOk);
}
