#pragma once

#include "engine/pitcher/CLumoraRTPitcher.h"

#include <algorithm>
#include <random>
#include <vector>

// Host block-size schedules: fixed sizes from one frame to more than any
// engine block, and count random sizes from 1 to largest.
inline std::vector<std::vector<int>> blockSchedules(unsigned seed, int count, int largest)
{
    std::mt19937 random(seed);
    std::vector<int> randomSizes;
    for (int i = 0; i < count; ++i)
        randomSizes.push_back(1 + static_cast<int>(random() % largest));
    return {{1}, {64}, {512}, {1000}, {2048}, {4700}, {8192}, {200000}, randomSizes};
}

// Streams per-channel signals through a pitcher in place, in blocks whose
// sizes repeat from `sizes`.
inline std::vector<std::vector<float>> runPitcher(CLumoraRTPitcher& pitcher, std::vector<std::vector<float>> signal,
                                                  const std::vector<int>& sizes)
{
    std::vector<float*> channels(signal.size());
    const std::size_t total = signal[0].size();
    std::size_t next = 0;
    for (std::size_t pos = 0; pos < total;)
    {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(sizes[next++ % sizes.size()]), total - pos));
        for (std::size_t c = 0; c < signal.size(); ++c)
            channels[c] = signal[c].data() + pos;
        pitcher.process(channels.data(), n, channels.data());
        pos += static_cast<std::size_t>(n);
    }
    return signal;
}
