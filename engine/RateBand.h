#pragma once

// The engine's frame sizes double with each octave of sample rate: band 1
// below 32000 Hz, then 2, 4 and 8, and 16 from 256000 Hz on.
constexpr int rateBand(float sampleRate)
{
    if (sampleRate < 32000.0f)
        return 1;
    if (sampleRate < 64000.0f)
        return 2;
    if (sampleRate < 128000.0f)
        return 4;
    if (sampleRate < 256000.0f)
        return 8;
    return 16;
}

// The PSOLA analysis's windows of a given length keep it up to 64000 Hz and
// then double an octave behind the frames: band 1 below 64000 Hz, then 2, 4
// and 8.
constexpr int windowRateBand(float sampleRate)
{
    const int band = rateBand(sampleRate);
    return band > 1 ? band / 2 : 1;
}
