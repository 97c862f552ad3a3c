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

    // The same for a tone whose phase (radians) at each sample of the block is
    // known up to a constant, as for a sweep: the tone, fitted with its own
    // amplitude and phase and a steady change of both, is taken out before the
    // residual is measured. The window's own leakage of the tone, which hides
    // everything below about 40 dB where 3 % spans only a few bins, then
    // cancels with it.
    static double trackedToneOverResidual(const float* x, const std::vector<double>& phase, double cyclesPerSample);
};
