// The channels the library announces, which hosts that do not negotiate take
// as the plug-in's own, and what it does with a stereo pair.
#include "RecordingVstHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kBlock = 512;
constexpr float kRate = 48000.0f;

// Only type and count are read by the plug-in.
t_fstSpeakerArrangement arrangement(int type, int channels)
{
    t_fstSpeakerArrangement a{};
    a.type = type;
    a.numChannels = channels;
    return a;
}

t_fstPtrInt negotiate(RecordingVstHost& host, int type, int channels)
{
    t_fstSpeakerArrangement in = arrangement(type, channels);
    t_fstSpeakerArrangement out = arrangement(type, channels);
    return host.dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<t_fstPtrInt>(&in), &out);
}

// A fresh instance announces stereo; a layout the host negotiates is
// announced from then on, and one refused leaves the counts as they were.
TEST(VstHostChannels, AnnouncedCountsAreTheLayoutProcessed)
{
    const struct
    {
        const char* what;
        int type;
        int channels;
        t_fstPtrInt accepted;
        int announced;
    } cases[] = {
        {"mono", kSpeakerArrMono, 1, 1, 1},
        {"stereo", kSpeakerArrStereo, 2, 1, 2},
        {"7.1", kSpeakerArr71Music, 8, 1, 8},
        {"an inconsistent stereo of three", kSpeakerArrStereo, 3, 0, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingVstHost host;
        ASSERT_NE(host.effect, nullptr) << dlerror();
        EXPECT_EQ(host.effect->numInputs, 2);
        EXPECT_EQ(host.effect->numOutputs, 2);
        EXPECT_EQ(negotiate(host, c.type, c.channels), c.accepted);
        EXPECT_EQ(host.effect->numInputs, c.announced);
        EXPECT_EQ(host.effect->numOutputs, c.announced);
    }

    // While running, the host may not change the layout it resumed with, only
    // confirm it; suspended again, it may.
    RecordingVstHost host;
    ASSERT_NE(host.effect, nullptr);
    host.start(kRate, kBlock);
    EXPECT_EQ(negotiate(host, kSpeakerArr71Music, 8), 0);
    EXPECT_EQ(negotiate(host, kSpeakerArrMono, 1), 0);
    EXPECT_EQ(negotiate(host, kSpeakerArrStereo, 2), 1);
    EXPECT_EQ(host.effect->numInputs, 2);
    host.dispatch(effMainsChanged, 0, 0);
    EXPECT_EQ(negotiate(host, kSpeakerArr71Music, 8), 1);
    EXPECT_EQ(host.effect->numOutputs, 8);
}

// A host that does not negotiate runs a stereo pair through the announced
// channels: each side comes out with its own level at 0 st, none silent and
// none doubled.
TEST(VstHostChannels, StereoPairWithoutNegotiationKeepsBothSides)
{
    RecordingVstHost host;
    ASSERT_NE(host.effect, nullptr);
    ASSERT_EQ(host.effect->numInputs, 2);
    host.start(kRate, kBlock);
    const int latency = host.effect->initialDelay;
    const int frames = latency + 4 * 48000 / 10 + kBlock;
    const float levels[2] = {0.5f, 0.25f};
    std::vector<float> in[2];
    std::vector<float> out[2];
    for (int c = 0; c < 2; ++c)
    {
        in[c].resize(static_cast<std::size_t>(frames));
        out[c].resize(in[c].size());
        for (int i = 0; i < frames; ++i)
            in[c][static_cast<std::size_t>(i)] =
                levels[c] * std::sin(2.0f * 3.14159265f * (c == 0 ? 220.0f : 330.0f) * static_cast<float>(i) / kRate);
    }
    for (int start = 0; start + kBlock <= frames; start += kBlock)
    {
        float* inputs[2] = {in[0].data() + start, in[1].data() + start};
        float* outputs[2] = {out[0].data() + start, out[1].data() + start};
        host.effect->processReplacing(host.effect, inputs, outputs, kBlock);
    }
    for (int c = 0; c < 2; ++c)
    {
        float peak = 0.0f;
        for (int i = latency + 48000 / 10; i < frames - kBlock; ++i)
            peak = std::max(peak, std::fabs(out[c][static_cast<std::size_t>(i)]));
        EXPECT_NEAR(peak, levels[c], 0.05f * levels[c]) << "channel " << c;
    }
}
} // namespace
