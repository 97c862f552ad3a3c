#pragma once

#include <vector>

// A voice-like harmonic tone: 20 partials under a moving formant, a slow
// vibrato; base frequency and formant centre set the voice. Deterministic.
std::vector<float> voiceMaterial(int sampleRate, int frames, double baseHz = 160.0, double formantHz = 900.0);
