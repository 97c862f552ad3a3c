#pragma once

#include <vector>

// Test signals computed in double precision and stored as float.
class SignalGenerator
{
public:
    // amplitude x sin(2 pi frequency i / sampleRate + phase) for i = 0 .. frames - 1.
    static std::vector<float> sine(double frequency, double amplitude, double sampleRate, int frames, double phase = 0.0);

    // White noise uniform in [-amplitude, amplitude), the same for the same seed.
    static std::vector<float> uniformNoise(int frames, unsigned seed, float amplitude);

    // Frame i of channel c at i x channels + c; every channel as long as the first.
    static std::vector<float> interleave(const std::vector<std::vector<float>>& channels);
};
