#pragma once

#include "engine/CLumoraRTPitcher.h"

#include <algorithm>
#include <vector>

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
