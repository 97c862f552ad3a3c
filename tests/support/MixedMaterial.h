#pragma once

#include <vector>

// A long test programme that cycles through the kinds of material a pitch
// shifter meets: noise, a chord of sines, a 50 Hz hum, silence and a train of
// clicks, each for one second, with a short fade between kinds. Deterministic
// for a given seed.
class MixedMaterial
{
public:
    static std::vector<float> make(int frames, double sampleRate, unsigned seed = 1);
};
