#pragma once

#include <cstdint>
#include <cstring>

// Whether every entry is +0.0, bit for bit: a stage whose input and state
// hold nothing else produces +0.0 and keeps its state, so it may skip the
// work. Checks in runs of 16 to stop early on signal.
inline bool isPositiveZero(const float* x, int count)
{
    constexpr int kRun = 16;
    const auto bitsOf = [x](int start, int end) {
        std::uint32_t bits = 0;
        for (int i = start; i < end; ++i)
        {
            std::uint32_t entry = 0;
            std::memcpy(&entry, x + i, sizeof entry);
            bits |= entry;
        }
        return bits;
    };
    int start = 0;
    // Whole runs have a fixed length, so that their loop vectorises.
    for (; start + kRun <= count; start += kRun)
        if (bitsOf(start, start + kRun) != 0)
            return false;
    return bitsOf(start, count) == 0;
}
