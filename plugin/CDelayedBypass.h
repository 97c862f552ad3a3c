#pragma once

#include "foundation/CTBuffer.h"

// What a bypassed processor lets through: its input delayed by the engine's
// latency, so that a bypassed track stays aligned with the host's
// latency-compensated mix. Each switch between the engine's output and the
// delayed input is a short linear crossfade.
class CDelayedBypass
{
public:
    // Sizes everything for blocks of up to maxFrames; false when memory runs
    // out. The crossfade position survives: a host's bypass outlasts a restart.
    bool prepare(int channels, int delayFrames, int maxFrames, double sampleRate);
    void release();

    // Blocks of at most this many frames; 0 while not prepared.
    int maxFrames() const { return maxBlock; }

    // Keeps the block's input until it is due, delayFrames later.
    void keepInput(const float* const* channels, int numChannels, int frames);

    // Mixes the engine's output in channels with the input kept for this
    // block, moving towards the delayed input while bypassed and back to the
    // engine otherwise. Call after keepInput with the same block.
    void mixOutput(float* const* channels, int numChannels, int frames, bool bypassed);

private:
    CTBuffer<float> history;
    int maxBlock = 0;
    int writePosition = 0;
    int blockStart = 0;
    float dryGain = 0.0f;
    float gainStep = 1.0f;
};
