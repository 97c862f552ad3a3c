/*
 * Builds a deterministic voice-like test signal sample by sample: a wobbling, drifting pitch
 * drives a running phase, and 20 harmonics of it are weighted by a Gaussian bump around a moving
 * formant and by 1/k.
 */
#include "VoiceMaterial.h"

#include <cmath>
#include <cstddef>

std::vector<float> voiceMaterial(int sampleRate, int frames, double baseHz, double formantHz)
{
    std::vector<float> x(static_cast<std::size_t>(frames));
    double phase = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double>(i) / sampleRate;
        const double f0 = baseHz * (1.0 + 0.02 * std::sin(2.0 * M_PI * 5.0 * t)) * (1.0 + 0.25 * std::sin(2.0 * M_PI * 0.2 * t));
        // The phase is accumulated rather than computed as f0 * t, so the waveform stays
        // continuous while f0 changes.
        phase += 2.0 * M_PI * f0 / sampleRate;
        const double formant = formantHz + 400.0 * std::sin(2.0 * M_PI * 0.5 * t);
        double sample = 0.0;
        for (int k = 1; k <= 20; ++k)
        {
            const double d = (k * f0 - formant) / 500.0;
            sample += std::exp(-d * d) * std::sin(k * phase) / k;
        }
        x[i] = static_cast<float>(0.3 * sample);
    }
    return x;
}
