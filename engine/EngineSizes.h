#pragma once

#include "engine/RateBand.h"

// The engine's sizes that follow from the sample rate, in one place. Each
// doubles with the rate band (RateBand.h); the figures in the comments are
// those at 44100 Hz.
struct EngineSizes
{
    explicit constexpr EngineSizes(float sampleRate)
        : block(1024 * rateBand(sampleRate)),
          frameSize(block / 2),
          delay(block),
          hop(block / 32),
          leadTail(block / 32 + 64),
          fftSize(2 * block),
          onsetBlock(block / 64)
    {
    }

    // The orchestrator's base block b: 2048.
    int block;
    // h = b/2, the band split's frame and the unit of the orchestrator's block
    // arithmetic: 1024.
    int frameSize;
    // 2h, the orchestrator's delay at pitch 1, where the output of a fresh
    // stream starts: 2048.
    int delay;
    // b/32, the output frames the vocoder and the PSOLA synthesis are made
    // for: 64.
    int hop;
    // h/16 + 64, the lead-in crossfade's store and its length after a reset:
    // 128.
    int leadTail;
    // 2b, the vocoder's FFT frame: 4096 (93 ms).
    int fftSize;
    // b/64, the blocks the onset detector measures energy in: 32 (0.73 ms).
    int onsetBlock;

    // Longest PSOLA grain segment (tail, transient copy, reach of a fade), the
    // same at every rate: 8192 samples, 186 ms.
    static constexpr int kMaxGrain = 8192;

    // The vocoder's peak picking in an FFT of fftLength bins keeps every peak
    // below the low range's end, fftLength/64: bin 64 of 4096, 689 Hz.
    static constexpr int lowRangeBins(int fftLength) { return fftLength / 64; }
    // Up to the middle limit, fftLength/8, a peak must stand above its
    // region's edges: bin 512 of 4096, 5.5 kHz.
    static constexpr int middleLimitBins(int fftLength) { return fftLength / 8; }
};
