#pragma once

#include <vector>

// Sine tones and the frequency and amplitude of a tone in a signal, measured
// on a Hann-windowed transform whose peak is refined by a golden-section
// search: accurate to a small fraction of a bin on a few thousand samples.
class SineFit
{
public:
    static std::vector<float> tone(int count, double cyclesPerSample, double amplitude = 0.5, double phase = 0.0);

    // The frequency (cycles per sample) of the strongest tone within 10 %
    // of guess.
    static double frequency(const float* x, int count, double guess);

    // The amplitude of the component at cyclesPerSample.
    static double amplitude(const float* x, int count, double cyclesPerSample);

    // How far, in dB, everything of the Hann-windowed block that lies outside
    // 3 % of cyclesPerSample stays below the tone there.
    static double toneOverResidual(const float* x, int count, double cyclesPerSample);
};
