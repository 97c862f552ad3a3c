/*
 * Checks interleaveChannels and deinterleaveChannels across channel counts with and without whole
 * groups of four, and frame counts with and without whole quads. numbered() gives every sample a
 * value that encodes its frame and channel, so a misplaced sample fails with its exact position
 * named. Each destination has one extra slot preset to -1, which catches writes past the end. The
 * first test passes a second channel set and expects the sum, or passes nullptr and expects a
 * copy. The second test expects deinterleaving to restore the channels exactly.
 */
#include "engine/orchestrator/ChannelInterleave.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

// Every sample names its channel and frame, so that any misplaced one shows.
Channels numbered(int channels, int frames, float base)
{
    // Example: with base 0.5, frame 2 of channel 3 holds 0.5 + 2000 + 3 = 2003.5. Every value
    // stays distinct while the channel count is below 1000.
    Channels x(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames)));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            x[c][i] = base + static_cast<float>(1000 * i + c);
    return x;
}

std::vector<const float*> pointers(const Channels& x)
{
    std::vector<const float*> p;
    for (const auto& channel : x)
        p.push_back(channel.data());
    return p;
}

// Channel counts with and without whole groups of four, frame counts with and
// without whole quads.
const int kChannelCounts[] = {1, 2, 3, 4, 5, 8, 9};
const int kFrameCounts[] = {0, 1, 3, 4, 7, 513};

TEST(ChannelInterleave, EverySampleLandsAtItsFrameAndChannel)
{
    for (const int channels : kChannelCounts)
        for (const int frames : kFrameCounts)
            for (const bool summed : {false, true})
            {
                const Channels first = numbered(channels, frames, 0.0f);
                const Channels second = numbered(channels, frames, 0.5f);
                const std::vector<const float*> a = pointers(first), b = pointers(second);
                std::vector<float> interleaved(static_cast<std::size_t>(channels * frames) + 1, -1.0f);
                // A null second set asks for a plain copy. A non-null one asks for first plus
                // second, sample by sample.
                interleaveChannels(a.data(), summed ? b.data() : nullptr, channels, frames, interleaved.data());
                for (int i = 0; i < frames; ++i)
                    for (int c = 0; c < channels; ++c)
                        ASSERT_EQ(interleaved[i * channels + c], summed ? first[c][i] + second[c][i] : first[c][i])
                            << channels << " channels, " << frames << " frames, frame " << i << " channel " << c;
                EXPECT_EQ(interleaved.back(), -1.0f) << channels << " channels, " << frames << " frames";
            }
}

TEST(ChannelInterleave, DeinterleavingGivesBackTheChannels)
{
    for (const int channels : kChannelCounts)
        for (const int frames : kFrameCounts)
        {
            const Channels original = numbered(channels, frames, 0.0f);
            const std::vector<const float*> a = pointers(original);
            std::vector<float> interleaved(static_cast<std::size_t>(channels * frames));
            interleaveChannels(a.data(), nullptr, channels, frames, interleaved.data());
            // Each restored channel gets one trailing -1 slot, which must survive the
            // deinterleave.
            Channels back(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames) + 1, -1.0f));
            std::vector<float*> out;
            for (auto& channel : back)
                out.push_back(channel.data());
            deinterleaveChannels(interleaved.data(), channels, frames, out.data());
            for (int c = 0; c < channels; ++c)
            {
                // Compares everything except the sentinel against the original channel.
                EXPECT_EQ(std::vector<float>(back[c].begin(), back[c].end() - 1), original[c])
                    << channels << " channels, " << frames << " frames, channel " << c;
                EXPECT_EQ(back[c].back(), -1.0f) << channels << " channels, " << frames << " frames";
            }
        }
}
} // namespace
