#pragma once

#include "foundation/CTArray.h"

#include <cstdint>
#include <limits>

// Finds the hits in the engine's input, once per block, for every stage that
// treats them apart: the band split leaves the part of a frame ahead of a hit
// unwarped, the phase vocoder restarts its phases on it, the grains are cut
// where they put it in its place. Positions count input frames since the last
// reset; the bands lie on the same time line. All channels count as one:
// their energies add, so silent channels change nothing.
class COnsetDetector
{
public:
    // Blocks of `blockLength` samples of up to `channels` channels; the only
    // allocation.
    bool allocate(int blockLength, int channels);
    void reset();

    // The next `frames` frames of `channels` channels.
    void push(const float* const* in, int channels, int frames);

    // The first hit at or after `from` and before `to`, or -1. With
    // `withRise`, a rise still being judged counts too: a stage that must
    // act on the newest input cannot wait the few milliseconds a judgement takes.
    std::int64_t firstHit(std::int64_t from, std::int64_t to, bool withRise = false) const;

    // What is known of a hit found.
    struct Hit
    {
        std::int64_t at;
        // The signal's loudest pair of blocks while it was judged.
        float top;
        // It rises well above the sound before it, which therefore ends
        // where it starts; a hit over a held note or chord does not.
        bool standsOut;
        // Where a sound well above it began after it, -1 while none has.
        std::int64_t overtaken;
    };
    // The hit found at `at`, or null.
    const Hit* hit(std::int64_t at) const;

    int blockLength() const { return m_blockLength; }

private:
    // The hits of the last 64 x 16 blocks at least (a hit is judged over 16):
    // as far back as the upper band's grains read.
    static constexpr int kMaxHits = 64;

    // A block's energy, of its signal and of its slopes.
    struct Energy
    {
        float signal = 0.0f;
        float slope = 0.0f;
    };

    void measure(const float* const* block, int channels);
    void endBlock(Energy energy, std::int64_t loudFrom);
    void judge(Energy energy);
    void markOvertaken(float pair);

    int m_blockLength = 0;
    int m_channels = 0;
    std::int64_t m_position = 0;
    // A block that a call ended in, channel after channel, and its frames so far.
    CTArray<float> m_partial;
    int m_partialFill = 0;
    // The channels of the block being measured, their slopes, and each
    // channel's last sample before it.
    CTArray<const float*> m_rows;
    CTArray<float> m_slopes;
    CTArray<float> m_lastSample;
    // The slopes' energy of the last blocks, and the last block.
    CTArray<float> m_history;
    int m_historyNext = 0;
    Energy m_last;
    // The signal's loudest block of late, falling slowly, and its value
    // before the rise being judged.
    float m_level = 0.0f;
    float m_levelBefore = 0.0f;
    // The rise being judged: where it starts (-1: none), its blocks so far,
    // the slopes' energy that starts it over, their loudest pair of blocks
    // among the first ones and among all, and the signal's loudest pair.
    std::int64_t m_riseAt = -1;
    int m_riseBlocks = 0;
    float m_startOver = 0.0f;
    float m_riseEarly = 0.0f;
    float m_risePeak = 0.0f;
    float m_riseTop = 0.0f;
    // The hits found, oldest first from m_hitNext, in a ring.
    Hit m_hits[kMaxHits] = {};
    int m_hitNext = 0;
    int m_hitCount = 0;
    // At most the lowest top of the hits not yet overtaken: most pairs of
    // blocks stay below it, and need not be weighed against each hit.
    float m_lowestOpenTop = std::numeric_limits<float>::infinity();
};
